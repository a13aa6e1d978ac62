#include "app/traducoes.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

QTranslator* instalarTraducoesQt()
{
    auto* traducao = new QTranslator(QCoreApplication::instance());
    // By name, not by the system's locale: the program speaks Portuguese.
    if (traducao->load(u"qtbase_pt_BR"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(traducao))
        return traducao;
    delete traducao;
    return nullptr;
}
