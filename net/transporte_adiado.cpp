#include "net/transporte_adiado.h"

#include "net/modulo_curl.h"

#include <QFile>
#include <QtGlobal>

#include <unistd.h>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

TransporteAdiado::TransporteAdiado(Mensageiro& mensageiro, QStringList modulos, OpcoesTransporte opcoes)
    : mensageiro_(mensageiro), modulos_(std::move(modulos)), opcoes_(opcoes)
{}

TransporteAdiado::~TransporteAdiado()
{
    if (carga_.joinable())
        carga_.join();
}

void TransporteAdiado::iniciar()
{
    if (iniciado_)
        return;
    iniciado_ = true;
    carga_ = std::thread([this] { carregar(); });
}

// On the worker thread. The module stays loaded to the end: libcurl's global
// state is never torn down.
void TransporteAdiado::carregar()
{
    QByteArray motivo = "no place given for the transport module";
    for (const QString& caminho : modulos_) {
        const QByteArray arquivo = QFile::encodeName(caminho);
        if (::access(arquivo.constData(), F_OK) != 0) {
            motivo = arquivo + ": not found";
            continue;
        }
        void* modulo = ::dlopen(arquivo.constData(), RTLD_NOW | RTLD_LOCAL);
        void* iniciar = modulo ? ::dlsym(modulo, nomeIniciarCurl) : nullptr;
        void* fabrica = iniciar ? ::dlsym(modulo, nomeFabricaTransporteCurl) : nullptr;
        if (fabrica) {
            arquivo_ = arquivo;
            iniciarCurl_ = reinterpret_cast<IniciarCurl>(iniciar);
            fabrica_ = reinterpret_cast<FabricaTransporteCurl>(fabrica);
            concluir(true);
            return;
        }
        const char* erro = ::dlerror();
        motivo = erro ? QByteArray(erro) : arquivo + ": not a transport module";
    }
    avisar(motivo);
}

// libcurl's global set-up, then the transport. A set-up that may not run
// beside other threads is left for the thread that waits for the transport.
void TransporteAdiado::concluir(bool noCarregador)
{
    const IniciacaoCurl iniciacao = iniciarCurl_(noCarregador);
    if (iniciacao.estado == IniciacaoCurl::adiada)
        return;
    iniciarCurl_ = nullptr;
    if (iniciacao.estado == IniciacaoCurl::feita)
        curl_.reset(fabrica_(mensageiro_, opcoes_));
    else
        avisar(arquivo_ + ": libcurl's set-up failed: " + (iniciacao.erro ? iniciacao.erro : "no reason given"));
}

// An installation whose transport cannot work: the one place this is said.
void TransporteAdiado::avisar(const QByteArray& motivo)
{
    qWarning("quinvara: %s", motivo.constData());
}

void TransporteAdiado::esperar()
{
    iniciar();
    if (carga_.joinable())
        carga_.join();
    if (iniciarCurl_)
        concluir(false);
}

QString TransporteAdiado::enviarRequisicao(const QString& url, const QString& corpo, const QString& metodo,
                                           const QString& cabecalhos)
{
    esperar();
    if (!curl_) {
        mensageiro_.informar(u"falha ao conectar"_s);
        return {};
    }
    return curl_->enviarRequisicao(url, corpo, metodo, cabecalhos);
}

QStringList modulosTransporteCurl(const QString& pastaExecutavel)
{
    return {pastaExecutavel + u"/"_s + QStringLiteral(QUINVARA_MODULO_INSTALADO),
            pastaExecutavel + u"/"_s + QStringLiteral(QUINVARA_MODULO_CONSTRUIDO)};
}
