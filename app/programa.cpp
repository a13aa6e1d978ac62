#include "app/programa.h"

#include "app/form1.h"
#include "common/fontes.h"
#include "net/instalacao.h"
#include "net/pedidos.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>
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
    s.idMaquina = lerIdMaquina();
    s.separadorDecimal = separadorDecimalDoSistema();
    // Ending at once: no close handler runs and nothing is saved.
    s.encerrar = [](int codigo) { std::_Exit(codigo); };
    return s;
}

void prepararAplicacao()
{
    registrarSubstitutosDeFonte();
    QApplication::setFont(fonteSans(8));
}

namespace {

// Sets the icon right after the first expose has been painted, or after a
// second if the window is never exposed (kept on a hidden desktop).
class IconeAposPrimeiroQuadro final : public QObject {
public:
    explicit IconeAposPrimeiroQuadro(QWindow* janela) : QObject(janela)
    {
        janela->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { colocar(); });
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Expose && static_cast<QWindow*>(objeto)->isExposed()) {
            objeto->removeEventFilter(this);
            // Queued: runs once this expose has been painted.
            QMetaObject::invokeMethod(this, [this] { colocar(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void colocar()
    {
        if (feito_)
            return;
        feito_ = true;
        QApplication::setWindowIcon(QIcon(u":/quinvara.png"_s));
        deleteLater();
    }

    bool feito_ = false;
};

}  // namespace

void colocarIconeAposPrimeiroQuadro(QWidget& janela)
{
    janela.winId();  // the native window exists from here on
    new IconeAposPrimeiroQuadro(janela.windowHandle());
}

int executar(int argc, char** argv, const std::function<void(Servicos&)>& ajustar,
             const std::function<void(Form1&)>& mostrada)
{
    QApplication aplicacao(argc, argv);
    ServicosDoPrograma programa;
    prepararAplicacao();
    Servicos servicos = programa.servicos();
    if (ajustar)
        ajustar(servicos);
    Form1 janela(std::move(servicos));
    if (!janela.carregar())
        return 1;
    janela.show();
    colocarIconeAposPrimeiroQuadro(janela);
    if (mostrada)
        mostrada(janela);
    return QApplication::exec();
}
