#pragma once

// What a screen reader gets from the windows, read back through Qt's
// accessibility interfaces: shared by the tests of every window.
#include <QAccessible>
#include <QObject>
#include <QString>
#include <QStringList>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <vector>

// Reads the whole tree below `i` as a screen reader walking it does: each
// object's name, description, state and relations.
inline void percorrerArvore(QAccessibleInterface* i)
{
    (void)i->text(QAccessible::Name);
    (void)i->text(QAccessible::Description);
    (void)i->state();
    (void)i->relations();
    for (int k = 0; k < i->childCount(); ++k)
        percorrerArvore(i->child(k));
}

inline QString nomeAcessivel(QObject* objeto)
{
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(objeto);
    return i ? i->text(QAccessible::Name) : QStringLiteral("(no interface)");
}

// Every event the toolkit sends to assistive technologies, with the name and
// the description the object had as it was sent (a screen reader reads them then).
class Anuncios {
public:
    struct Anuncio {
        QObject* objeto;
        QAccessible::Event tipo;
        QString nome;
        QString descricao;
    };
    // Active as when a screen reader has asked for the tree: the platform's
    // own switch (QAccessible::setActive only tells observers).
    Anuncios()
    {
        atual = this;
        QAccessible::installUpdateHandler(&Anuncios::receber);
        if (QPlatformAccessibility* plataforma = QGuiApplicationPrivate::platformIntegration()->accessibility())
            plataforma->setActive(true);
    }
    ~Anuncios()
    {
        if (QPlatformAccessibility* plataforma = QGuiApplicationPrivate::platformIntegration()->accessibility())
            plataforma->setActive(false);
        QAccessible::installUpdateHandler(nullptr);
        atual = nullptr;
    }
    Anuncios(const Anuncios&) = delete;
    Anuncios& operator=(const Anuncios&) = delete;

    QStringList nomesMudados(QObject* objeto) const { return lidos(objeto, QAccessible::NameChanged, false); }
    QStringList descricoesMudadas(QObject* objeto) const
    {
        return lidos(objeto, QAccessible::DescriptionChanged, true);
    }
    // The names of the objects that took the focus, in turn.
    QStringList focos() const
    {
        QStringList nomes;
        for (const Anuncio& a : lista)
            if (a.tipo == QAccessible::Focus)
                nomes << a.nome;
        return nomes;
    }
    std::vector<Anuncio> lista;

private:
    QStringList lidos(QObject* objeto, QAccessible::Event tipo, bool descricao) const
    {
        QStringList textos;
        for (const Anuncio& a : lista)
            if (a.objeto == objeto && a.tipo == tipo)
                textos << (descricao ? a.descricao : a.nome);
        return textos;
    }
    static void receber(QAccessibleEvent* evento)
    {
        if (!atual)
            return;
        QAccessibleInterface* i = evento->accessibleInterface();
        atual->lista.push_back({evento->object(), evento->type(), i ? i->text(QAccessible::Name) : QString(),
                                i ? i->text(QAccessible::Description) : QString()});
    }
    static inline Anuncios* atual = nullptr;
};
