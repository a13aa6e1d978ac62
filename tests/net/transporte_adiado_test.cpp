// The program's transport as main() makes it: TransporteCurl loaded from its
// module on a worker thread. This executable does not link libcurl, so that
// whatever libcurl it holds came from the module.
#include "net/transporte_adiado.h"

#include "net/texto_requisicao.h"
#include "tests/common/falsos.h"
#include "tests/common/servidor_bruto.h"
#include "tests/net/modulo_falso.h"

#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace {

const QString falha = u"falha ao conectar"_s;

OpcoesTransporte opcoesCurtas()
{
    OpcoesTransporte opcoes;
    opcoes.conexao = std::chrono::seconds(5);
    opcoes.ocioso = std::chrono::seconds(10);
    return opcoes;
}

bool libcurlCarregada()
{
    void* curl = ::dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD);
    if (curl)
        ::dlclose(curl);
    return curl != nullptr;
}

// The warnings the loader gives, while a test runs.
class Avisos {
public:
    Avisos() { anterior_ = qInstallMessageHandler(&Avisos::guardar); }
    ~Avisos() { qInstallMessageHandler(anterior_); }
    static inline QStringList textos;

private:
    static void guardar(QtMsgType tipo, const QMessageLogContext&, const QString& texto)
    {
        if (tipo == QtWarningMsg)
            textos << texto;
    }
    QtMessageHandler anterior_;
};

TEST(TransporteAdiado, PedidoSaiPeloLibcurlDoModulo)
{
    ASSERT_FALSE(libcurlCarregada()) << "libcurl was loaded before the module";
    ServidorBruto servidor;
    servidor.responder(200, "A\r\n45\r\n\r\n");
    // Started at once, as the program does, or left to the first request.
    for (const bool iniciarAntes : {true, false}) {
        SCOPED_TRACE(iniciarAntes ? "loading started before the request" : "loading left to the request");
        MensageiroFalso mensageiro;
        const int antes = servidor.quantidade();
        TransporteAdiado transporte(mensageiro, {QStringLiteral(MODULO_CURL)}, opcoesCurtas());
        if (iniciarAntes)
            transporte.iniciar();
        for (int vez = 0; vez < 2; ++vez)
            EXPECT_EQ(transporte.enviarRequisicao(servidor.base() + u"/menupc&versao= 2.3"_s, {}, u"GET"_s, {}),
                      u"A\r\n45\r\n\r\n"_s);
        EXPECT_TRUE(mensageiro.mensagens.isEmpty());
        ASSERT_EQ(servidor.quantidade(), antes + 2);
        const ServidorBruto::Pedido pedido = servidor.pedidos().last();
        EXPECT_EQ(pedido.linha, "GET /menupc&versao=%202.3 HTTP/1.1");
        EXPECT_EQ(pedido.cabecalho("User-Agent"), userAgentFixo.toUtf8());
        // libcurl's own default header: the request went out through it.
        EXPECT_EQ(pedido.cabecalho("Accept"), "*/*");
    }
    EXPECT_TRUE(libcurlCarregada());
}

TEST(TransporteAdiado, SemModuloCadaPedidoFalhaSemNadaEnviar)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString texto = pasta.filePath(u"quinvara-curl.so"_s);
    {
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an ELF file\n");
    }
    struct Caso {
        const char* nome;
        QStringList modulos;
    };
    const Caso casos[] = {
        {"no such file", {pasta.filePath(u"lib/quinvara/quinvara-curl.so"_s)}},
        {"a file that is not a module", {texto}},
        {"a module without the entry", {QStringLiteral(MODULO_VAZIO)}},
        {"no place at all", {}},
    };
    ServidorBruto servidor;
    servidor.responder(200, "A\r\n\r\n");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MensageiroFalso mensageiro;
        Avisos avisos;
        Avisos::textos.clear();
        TransporteAdiado transporte(mensageiro, c.modulos, opcoesCurtas());
        transporte.iniciar();
        EXPECT_EQ(transporte.enviarRequisicao(servidor.base() + u"/menupc"_s, {}, u"GET"_s, {}), QString());
        EXPECT_EQ(transporte.enviarRequisicao(servidor.base() + u"/menupc"_s, {}, u"GET"_s, {}), QString());
        // Each request is a failed exchange, told once; the installation's fault is said once, on stderr.
        EXPECT_EQ(mensageiro.mensagens, (QStringList{falha, falha}));
        ASSERT_EQ(Avisos::textos.size(), 1);
        EXPECT_TRUE(Avisos::textos[0].startsWith(u"quinvara: "_s)) << Avisos::textos[0].toStdString();
        if (!c.modulos.isEmpty()) {
            EXPECT_TRUE(Avisos::textos[0].contains(c.modulos.last())) << Avisos::textos[0].toStdString();
        }
    }
    EXPECT_EQ(servidor.quantidade(), 0);
}

// libcurl's global set-up runs on the loading thread only where libcurl
// says it is thread-safe; otherwise on the thread of the first request, once
// the loading thread has ended. A set-up that fails is told as a missing
// module is: every request "falha ao conectar", one warning naming why.
TEST(TransporteAdiado, IniciacaoDoLibcurlSoOndeEleDeixa)
{
    void* modulo = ::dlopen(MODULO_FALSO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(modulo, nullptr) << ::dlerror();
    const auto configurar = reinterpret_cast<ConfigurarModuloFalso>(::dlsym(modulo, nomeConfigurarModuloFalso));
    const auto chamadas = reinterpret_cast<ChamadasDoModuloFalso>(::dlsym(modulo, nomeChamadasModuloFalso));
    ASSERT_TRUE(configurar && chamadas);
    const QString resposta = QString::fromLatin1(respostaModuloFalso);

    struct Caso {
        const char* nome;
        bool seguro;
        bool falhar;
        int iniciacoes;
        bool naThreadDoPedido;  // where the set-up ran
    };
    const Caso casos[] = {
        {"a thread-safe set-up runs on the loading thread", true, false, 1, false},
        {"one that is not waits for the first request", false, false, 2, true},
        {"a thread-safe set-up that fails", true, true, 1, false},
        {"a waiting set-up that fails", false, true, 2, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        configurar(c.seguro, c.falhar);
        MensageiroFalso mensageiro;
        Avisos avisos;
        Avisos::textos.clear();
        {
            TransporteAdiado transporte(mensageiro, {QStringLiteral(MODULO_FALSO)}, opcoesCurtas());
            transporte.iniciar();
            for (int vez = 0; vez < 2; ++vez)
                EXPECT_EQ(transporte.enviarRequisicao(u"http://127.0.0.1:9/x"_s, {}, u"GET"_s, {}),
                          c.falhar ? QString() : resposta);
        }
        const ChamadasModuloFalso& feito = *chamadas();
        EXPECT_EQ(feito.iniciacoes, c.iniciacoes);
        EXPECT_TRUE(feito.soSeSeguroNaPrimeira);
        EXPECT_EQ(feito.threadDaIniciacao == std::this_thread::get_id(), c.naThreadDoPedido);
        EXPECT_NE(feito.threadDaIniciacao, std::thread::id());
        if (c.falhar) {
            EXPECT_EQ(feito.transportes, 0);
            EXPECT_EQ(mensageiro.mensagens, (QStringList{falha, falha}));
            ASSERT_EQ(Avisos::textos.size(), 1);
            EXPECT_TRUE(Avisos::textos[0].startsWith(u"quinvara: "_s + QStringLiteral(MODULO_FALSO)))
                << Avisos::textos[0].toStdString();
            EXPECT_TRUE(Avisos::textos[0].endsWith(QString::fromLatin1(erroModuloFalso)))
                << Avisos::textos[0].toStdString();
        } else {
            EXPECT_EQ(feito.transportes, 1);
            EXPECT_EQ(feito.threadDoTransporte, feito.threadDaIniciacao);
            EXPECT_TRUE(mensageiro.mensagens.isEmpty());
            EXPECT_TRUE(Avisos::textos.isEmpty());
        }
    }
}

// The installed place is tried first; the build folder's comes next.
TEST(TransporteAdiado, ProcuraNosLugaresPelaOrdem)
{
    ServidorBruto servidor;
    servidor.responder(200, "B\r\n\r\n");
    MensageiroFalso mensageiro;
    TransporteAdiado transporte(
        mensageiro, {u"/nenhum/lugar/quinvara-curl.so"_s, QStringLiteral(MODULO_VAZIO), QStringLiteral(MODULO_CURL)},
        opcoesCurtas());
    transporte.iniciar();
    EXPECT_EQ(transporte.enviarRequisicao(servidor.base() + u"/x"_s, {}, u"GET"_s, {}), u"B\r\n\r\n"_s);
    EXPECT_TRUE(mensageiro.mensagens.isEmpty());

    const QStringList lugares = modulosTransporteCurl(u"/opt/q/bin"_s);
    ASSERT_EQ(lugares.size(), 2);
    EXPECT_TRUE(lugares[0].startsWith(u"/opt/q/bin/../"_s)) << lugares[0].toStdString();
    EXPECT_TRUE(lugares[0].endsWith(u"/quinvara/quinvara-curl.so"_s)) << lugares[0].toStdString();
    EXPECT_EQ(lugares[1], u"/opt/q/bin/lib/quinvara/quinvara-curl.so"_s);
}

// A program that ends before its first request (a second instance) leaves
// while the module may still be loading: a loading thread left running would
// end the whole process here.
TEST(TransporteAdiado, FimAntesDoPrimeiroPedido)
{
    for (int vez = 0; vez < 3; ++vez) {
        MensageiroFalso mensageiro;
        TransporteAdiado transporte(mensageiro, {QStringLiteral(MODULO_CURL)}, opcoesCurtas());
        transporte.iniciar();
        EXPECT_TRUE(mensageiro.mensagens.isEmpty());
    }
}

}  // namespace
