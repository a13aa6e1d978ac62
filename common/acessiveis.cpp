/*
 * Gives a screen reader a button interface for two widget classes, through a factory that Qt calls
 * with an object's class name. The factory pairs each action name with a lambda that calls the
 * widget's own acionar, so an assistive press comes out as that widget's signals. The interface
 * then lists those names and runs the one asked for.
 */
#include "common/acessiveis.h"

#include "common/caixa_cor.h"
#include "common/botao_de_rotulo.h"

#include <QAccessibleWidget>
#include <QLabel>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A button whose actions are named and run by `acoes`; the press first.
class BotaoAcessivel final : public QAccessibleWidget {
public:
    struct Acao {
        QString nome;
        std::function<void()> executar;
    };
    BotaoAcessivel(QWidget* widget, QList<Acao> acoes)
        : QAccessibleWidget(widget, QAccessible::Button), acoes_(std::move(acoes))
    {}

    QString text(QAccessible::Text t) const override
    {
        // A label's button read by the label's text when it has no name of its own.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            if (const auto* botao = qobject_cast<const BotaoDeRotulo*>(widget()))
                return botao->rotulo()->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList nomes;
        for (const Acao& acao : acoes_)
            nomes << acao.nome;
        // The widget's own actions come before those of the base class, such as taking the focus,
        // so the press stays first.
        return nomes + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& nome) override
    {
        // Searched before the base class, so a name found in both runs the action given here.
        for (const Acao& acao : acoes_) {
            if (acao.nome == nome) {
                acao.executar();
                return;
            }
        }
        QAccessibleWidget::doAction(nome);
    }

private:
    QList<Acao> acoes_;
};

QAccessibleInterface* fabrica(const QString& classe, QObject* objeto)
{
    // The exact class name is what makes the static_cast below valid.
    if (classe == u"CaixaCor"_s) {
        auto* caixa = static_cast<CaixaCor*>(objeto);
        // The three buttons of the mouse, by the words of the window's legend.
        return new BotaoAcessivel(caixa, {{QAccessibleActionInterface::pressAction(), [caixa] { caixa->acionar(1); }},
                                          {u"botão direito"_s, [caixa] { caixa->acionar(2); }},
                                          {u"botão do centro"_s, [caixa] { caixa->acionar(4); }}});
    }
    if (classe == u"BotaoDeRotulo"_s) {
        auto* botao = static_cast<BotaoDeRotulo*>(objeto);
        return new BotaoAcessivel(botao, {{QAccessibleActionInterface::pressAction(), [botao] { botao->acionar(); }}});
    }
    // Null leaves the object to Qt, which goes on to other factories and base classes.
    return nullptr;
}

}  // namespace

void instalarAcessiveis()
{
    // The static's initialiser runs on the first call alone; later widgets only pass over it.
    static const bool instalada = [] {
        QAccessible::installFactory(fabrica);
        return true;
    }();
    (void)instalada;
}
