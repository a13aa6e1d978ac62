#include "app/programa.h"

#include "app/form1.h"
#include "app/pasta_execucao.h"
#include "app/traducoes.h"
#include "common/fontes.h"
#include "net/instalacao.h"
#include "net/pedidos.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

using namespace Qt::StringLiterals;

ServicosDoPrograma::ServicosDoPrograma()
    : transporte_(mensageiro_, modulosTransporteCurl(QCoreApplication::applicationDirPath()))
{
    transporte_.iniciar();
}

Servicos ServicosDoPrograma::servicos()
{
    Servicos s;
    s.mensageiro = &mensageiro_;
    s.transporte = &transporte_;
    s.relogio = &relogio_;
    s.seletorCor = &seletor_;
    s.instancia = &instancia_;
    s.enderecoServidor = pedidos::enderecoServidor();
    s.pastaExecutavel = QCoreApplication::applicationDirPath();
    s.pastaConfiguracao = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    s.idMaquina = lerIdMaquina();
    s.separadorDecimal = separadorDecimalDoSistema();
    // Ending at once: no close handler runs and nothing is saved.
    s.encerrar = [](int codigo) { std::_Exit(codigo); };
    return s;
}

void prepararAplicacao()
{
    instalarTraducoesQt();
    registrarSubstitutosDeFonte();
    QApplication::setFont(fonteSans(8));
}

namespace {

// Sets the icon right after the main window's first expose has been painted.
// A window shown before it (a message box of a failed start-up) gets the icon
// as it is shown, and a main window that is never exposed (kept on a hidden
// desktop) after a second.
class IconeAposPrimeiroQuadro final : public QObject {
public:
    explicit IconeAposPrimeiroQuadro(QWidget& janela) : QObject(&janela), janela_(janela)
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { colocar(); });
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (feito_)
            return false;
        if (evento->type() == QEvent::Show && objeto->isWidgetType() && objeto != &janela_
            && static_cast<QWidget*>(objeto)->isWindow()) {
            colocar();
        } else if (evento->type() == QEvent::Expose && objeto == janela_.windowHandle()
                   && janela_.windowHandle()->isExposed()) {
            feito_ = true;
            // Queued: runs once this expose has been painted.
            QMetaObject::invokeMethod(
                this, [this] { colocar(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void colocar()
    {
        if (colocado_)
            return;
        colocado_ = feito_ = true;
        qApp->removeEventFilter(this);
        QApplication::setWindowIcon(QIcon(u":/quinvara.png"_s));
        deleteLater();
    }

    QWidget& janela_;
    bool feito_ = false;  // nothing more to watch
    bool colocado_ = false;
};

}  // namespace

void colocarIconeAposPrimeiroQuadro(QWidget& janela)
{
    new IconeAposPrimeiroQuadro(janela);
}

int executar(int argc, char** argv, const std::function<void(Servicos&)>& ajustar,
             const std::function<void(Form1&)>& mostrada)
{
    prepararPastaDeExecucao();
    QApplication aplicacao(argc, argv);
    ServicosDoPrograma programa;
    prepararAplicacao();
    Servicos servicos = programa.servicos();
    if (ajustar)
        ajustar(servicos);
    Form1 janela(std::move(servicos));
    colocarIconeAposPrimeiroQuadro(janela);
    if (!janela.carregar())
        return 1;
    janela.show();
    if (mostrada)
        mostrada(janela);
    return QApplication::exec();
}
