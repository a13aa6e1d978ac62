#include "net/hora.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

namespace {

struct CasoHora {
    float segundos;
    QString comVirgula;  // under ','; the same with '.' in its place under '.'
};

class TextoHora : public ::testing::TestWithParam<CasoHora> {};

TEST_P(TextoHora, GeralDeSeteDigitos)
{
    const CasoHora& caso = GetParam();
    EXPECT_EQ(textoHora(caso.segundos, u','), caso.comVirgula);
    EXPECT_EQ(textoHora(caso.segundos, u'.'), QString(caso.comVirgula).replace(u',', u'.'));
}

INSTANTIATE_TEST_SUITE_P(Casos, TextoHora,
                         ::testing::Values(CasoHora{45296.52f, u"45296,52"_s}, CasoHora{45296.0f, u"45296"_s},
                                           CasoHora{0.0f, u"0"_s}, CasoHora{0.5f, u"0,5"_s},
                                           CasoHora{0.001f, u"0,001"_s}, CasoHora{0.1f, u"0,1"_s},
                                           CasoHora{1.25f, u"1,25"_s}, CasoHora{59.9f, u"59,9"_s},
                                           CasoHora{86399.99f, u"86399,99"_s}, CasoHora{86399.999f, u"86400"_s},
                                           CasoHora{12345.678f, u"12345,68"_s}, CasoHora{1234567.0f, u"1234567"_s},
                                           CasoHora{3600.1f, u"3600,1"_s}));

TEST(SegundosDesde, MilissegundosComoFracao)
{
    const std::pair<QTime, float> casos[] = {
        {QTime(0, 0), 0.0f},
        {QTime(12, 34, 56, 520), 45296.52f},
        {QTime(23, 59, 59, 990), 86399.99f},
        {QTime(0, 0, 0, 1), 0.001f},
        {QTime(1, 0), 3600.0f},
    };
    for (const auto& [hora, segundos] : casos) {
        SCOPED_TRACE(hora.toString(u"HH:mm:ss.zzz"_s).toStdString());
        EXPECT_EQ(segundosDesde(hora), segundos);
    }
    EXPECT_EQ(textoHora(segundosDesde(QTime(12, 34, 56, 520)), u','), u"45296,52"_s);
}

TEST(RelogioSistema, LeAHoraLocal)
{
    const float antes = segundosDesde(QTime::currentTime());
    const float agora = RelogioSistema().segundosDesdeMeiaNoite();
    const float depois = segundosDesde(QTime::currentTime());
    if (depois < antes)
        GTEST_SKIP() << "midnight passed during the test";
    EXPECT_GE(agora, antes);
    EXPECT_LE(agora, depois);
}

// Qt reads the regional settings from the locale variables with its own data,
// so this holds even where the locale itself is not installed.
TEST(SeparadorDoSistema, SegueAsVariaveisDeLocalidade)
{
    const std::pair<QString, QString> casos[] = {
        {u"pt_BR.UTF-8"_s, u","_s},
        {u"de_DE.UTF-8"_s, u","_s},
        {u"en_US.UTF-8"_s, u"."_s},
        {u"C"_s, u"."_s},
    };
    for (const auto& [localidade, separador] : casos) {
        SCOPED_TRACE(localidade.toStdString());
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        for (const QString& variavel : {u"LC_ALL"_s, u"LC_NUMERIC"_s, u"LANG"_s})
            ambiente.insert(variavel, localidade);
        QProcess processo;
        processo.setProcessEnvironment(ambiente);
        processo.start(QString::fromUtf8(SEPARADOR_SISTEMA), {});
        ASSERT_TRUE(processo.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(processo.readAllStandardOutput()), separador);
    }
}

}  // namespace
