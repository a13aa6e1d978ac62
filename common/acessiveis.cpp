#include "common/acessiveis.h"

#include "common/caixa_cor.h"
#include "common/rotulo_botao.h"

#include <QAccessibleWidget>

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
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // A label read by its text when it has no name of its own.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            if (const auto* rotulo = qobject_cast<const QLabel*>(widget()))
                return rotulo->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList nomes;
        for (const Acao& acao : acoes_)
            nomes << acao.nome;
        return nomes + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& nome) override
    {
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
    if (classe == u"CaixaCor"_s) {
        auto* caixa = static_cast<CaixaCor*>(objeto);
        // The three buttons of the mouse, by the words of the window's legend.
        return new BotaoAcessivel(caixa, {{QAccessibleActionInterface::pressAction(), [caixa] { caixa->acionar(1); }},
                                          {u"botão direito"_s, [caixa] { caixa->acionar(2); }},
                                          {u"botão do centro"_s, [caixa] { caixa->acionar(4); }}});
    }
    if (classe == u"RotuloBotao"_s) {
        auto* rotulo = static_cast<RotuloBotao*>(objeto);
        return new BotaoAcessivel(rotulo, {{QAccessibleActionInterface::pressAction(), [rotulo] { rotulo->acionar(); }}});
    }
    return nullptr;
}

}  // namespace

void instalarAcessiveis()
{
    static const bool instalada = [] {
        QAccessible::installFactory(fabrica);
        return true;
    }();
    (void)instalada;
}
