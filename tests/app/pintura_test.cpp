// What is on the screen at the moments that matter: while a search holds the
// window on its request, and while the "sem resultados" box is open.
#include "tests/app/janela_teste.h"
#include "tests/app/vista_apoio.h"

#include "app/programa.h"

#include "common/lista_texto.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

class PinturaNaJanela : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepararAplicacao();  // the faces and sizes the program gives itself
        t.servidor.responderCom([this](const ServidorBruto::Pedido& p) {
            ServidorBruto::Resposta r;
            if (p.linha.startsWith("GET /menupc")) {
                r.corpo = concursoDeTeste();
                return r;
            }
            // The interface thread waits for this answer: what the surface
            // holds now is what the player sees while the request blocks.
            {
                const std::lock_guard trava(mutex);
                naChegada = copiarSuperficie(superficie.load());
            }
            r.corpo = resposta;
            return r;
        });
        ASSERT_TRUE(t.iniciarComoEsta());
        ASSERT_TRUE(mostrarEEsperar(&j()));
        superficie = superficiePintada(&j());
        ASSERT_NE(superficie.load(), nullptr) << "no painted surface to read";
    }
    Form1& j() { return *t.janela; }

    // Where the count label stands on the window's surface.
    QRect areaDoLabel7()
    {
        const QRect r(j().Label7->mapTo(&j(), QPoint(0, 0)), j().Label7->size());
        return r & superficie.load()->rect();
    }

    JanelaTeste t;
    QByteArray resposta;
    std::atomic<const QImage*> superficie{nullptr};
    std::mutex mutex;
    QImage naChegada;
};

struct Pesquisa {
    const char* nome;
    std::function<void(Form1&)> pesquisar;
};

const Pesquisa pesquisas[] = {
    {"pool search", [](Form1& j) { QTest::mouseClick(j.Command1, Qt::LeftButton); }},
    {"shop search",
     [](Form1& j) {
         j.Text2->clear();
         QTest::keyClicks(j.Text2, u"Loteria"_s);
         QTest::mouseClick(j.Command2, Qt::LeftButton);
     }},
};

TEST_F(PinturaNaJanela, ProcurandoEstaPintadoEnquantoOPedidoEspera)
{
    resposta = "bolao;1\r\n";
    for (const Pesquisa& p : pesquisas) {
        SCOPED_TRACE(p.nome);
        {
            const std::lock_guard trava(mutex);
            naChegada = QImage();
        }
        const QImage antes = copiarSuperficie(superficie.load()).copy(areaDoLabel7());

        p.pesquisar(j());
        QImage pintado;
        {
            const std::lock_guard trava(mutex);
            pintado = naChegada;
        }
        ASSERT_FALSE(pintado.isNull()) << "the request never reached the server";
        ASSERT_EQ(j().Label7->text(), u"1 resultado"_s);

        // The label as the program paints "procurando..." when it is given the time.
        j().Label7->setText(u"procurando..."_s);
        j().Label7->repaint();
        const QImage procurando = copiarSuperficie(superficie.load()).copy(areaDoLabel7());
        ASSERT_NE(procurando, antes) << "the test cannot tell \"procurando...\" from what stood there";

        EXPECT_TRUE(pintado.copy(areaDoLabel7()) == procurando)
            << p.nome << ": \"procurando...\" was not painted in Label7 before the request blocked the window";
        // Put the label back as the search left it, for the next case.
        j().Label7->setText(u"1 resultado"_s);
        j().Label7->repaint();
    }
}

TEST_F(PinturaNaJanela, RotuloSoMudaDepoisDeFecharSemResultados)
{
    for (const QByteArray& nada : {QByteArray("sem resultados"), QByteArray()}) {
        for (const Pesquisa& p : pesquisas) {
            SCOPED_TRACE(std::string(p.nome) + (nada.isEmpty() ? ", empty answer" : ", \"sem resultados\""));
            resposta = nada;
            t.mensageiro.mensagens.clear();
            std::optional<QString> duranteACaixa;
            t.mensageiro.aoInformar = [&](const QString& texto) {
                if (texto == u"sem resultados"_s)
                    duranteACaixa = j().Label7->text();
            };
            p.pesquisar(j());
            ASSERT_EQ(t.mensageiro.mensagens, QStringList{u"sem resultados"_s});
            ASSERT_TRUE(duranteACaixa.has_value());
            EXPECT_EQ(*duranteACaixa, u"procurando..."_s)
                << "the count label changed before the \"sem resultados\" box was closed";
            EXPECT_EQ(j().Label7->text(), u"sem resultados"_s);
            // Ready for the next case: a label that is not the one the search ends with.
            j().Label7->setText(u"1 resultado"_s);
        }
    }
    t.mensageiro.aoInformar = nullptr;
}

}  // namespace
