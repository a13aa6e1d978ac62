// The result line, field by field, in the forms a player reads.

#include "server/protocolo/respostas.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

using namespace servidor;

namespace {

TEST(LinhaDeResultado, CamposNoSingularNoPluralEsgotadoEErros)
{
    teste::BancoDeTeste b;
    b.loterica("10", "Lotérica Pé Quente", "São Paulo", "SP");
    const auto esgotado = b.bolao("10", {{0, "1X2"}, {1, "1X"}, {2, "12"}}, 123456, 10, 0);
    const auto umaCota = b.bolao("10", {{0, "1X2"}, {1, "1X2"}, {2, "X2"}}, 505, 1500, 1);
    const auto muitas = b.bolao("10", {}, 100, 2000, 1500);
    const Acervo a = b.acervo();
    const auto indice = [&](std::int64_t id) {
        for (std::uint32_t i = 0; i < a.boloes.size(); ++i)
            if (a.boloes[i].id == id)
                return i;
        throw std::logic_error("bolão ausente");
    };
    struct Caso {
        std::int64_t bolao;
        int erros;
        std::string linha;
    };
    const Caso casos[] = {
        {esgotado, 0,
         "Lotérica Pé Quente - São Paulo/SP | 1 triplo, 2 duplos | R$ 1.234,56 a cota | esgotado | bolão "
             + std::to_string(esgotado) + ";10"},
        {umaCota, 1,
         "Lotérica Pé Quente - São Paulo/SP | 2 triplos, 1 duplo | R$ 5,05 a cota | 1 cota à venda | 1 erro | bolão "
             + std::to_string(umaCota) + ";10"},
        {muitas, 3,
         "Lotérica Pé Quente - São Paulo/SP | 0 triplos, 0 duplos | R$ 1,00 a cota | 1.500 cotas à venda | 3 erros"
         " | bolão "
             + std::to_string(muitas) + ";10"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha);
        EXPECT_EQ(linhaDeResultado(a, {indice(c.bolao), c.erros}), c.linha);
        EXPECT_EQ(respostaResultados(a, {{{indice(c.bolao), c.erros}}, 1}, estreitarPesquisa), c.linha + "\r\n");
    }
}

}  // namespace
