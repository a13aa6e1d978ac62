#include "net/transporte_adiado.h"

#include "net/modulo_curl.h"

#include <QFile>
#include <QtGlobal>

#include <unistd.h>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

TransporteAdiado::TransporteAdiado(Mensageiro& mensageiro, QStringList modulos, OpcoesTransporte opcoes)
    : mensageiro_(mensageiro), modulos_(std::move(modulos)), opcoes_(opcoes)
{
}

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
        void* entrada = modulo ? ::dlsym(modulo, nomeFabricaTransporteCurl) : nullptr;
        if (entrada) {
            curl_.reset(reinterpret_cast<FabricaTransporteCurl>(entrada)(mensageiro_, opcoes_));
            return;
        }
        const char* erro = ::dlerror();
        motivo = erro ? QByteArray(erro) : arquivo + ": not a transport module";
    }
    // An installation without its module: the one place this is said.
    qWarning("quinvara: %s", motivo.constData());
}

void TransporteAdiado::esperar()
{
    iniciar();
    if (carga_.joinable())
        carga_.join();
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
