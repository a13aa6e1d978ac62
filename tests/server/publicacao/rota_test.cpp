// What each target of the publishing listener names.

#include "server/publicacao/rota.h"

#include <gtest/gtest.h>

using namespace servidor;

namespace {

TEST(RotasDaPublicacao, CadaAlvoEOQueEleNomeia)
{
    using T = Rota::Tipo;
    struct Caso final {
        std::string alvo;
        T tipo;
        // The shop code expected after percent decoding: L%C3%A1%20B in the target is "Lá B" here.
        std::string loterica;
    };
    // A refused target must give nenhuma and no shop. The code is judged after decoding: %2F is a
    // slash, %00 and %0A are control characters, as is %C2%85 in UTF-8, and %FF is not UTF-8 at
    // all. Length is tested at its edge, 64 letters taken and 65 refused.
    const Caso casos[] = {
        {"/", T::pagina, ""},
        {"/?de=onde", T::pagina, ""},
        {"/publicar.js", T::script, ""},
        {"/publicar.css", T::estilo, ""},
        {"/lotericas/210034/boloes", T::boloes, "210034"},
        {"/lotericas/210034/boloes?x=1", T::boloes, "210034"},
        {"/lotericas/L%C3%A1%20B/boloes", T::boloes, "Lá B"},
        {"/lotericas/%41/boloes", T::boloes, "A"},
        {"/lotericas/" + std::string(64, 'a') + "/boloes", T::boloes, std::string(64, 'a')},
        {"/lotericas/" + std::string(65, 'a') + "/boloes", T::nenhuma, ""},
        {"/lotericas//boloes", T::nenhuma, ""},
        {"/lotericas/boloes", T::nenhuma, ""},
        {"/lotericas/a/b/boloes", T::nenhuma, ""},
        {"/lotericas/a%2Fb/boloes", T::nenhuma, ""},
        {"/lotericas/a%00b/boloes", T::nenhuma, ""},
        {"/lotericas/a%0Ab/boloes", T::nenhuma, ""},
        {"/lotericas/a%C2%85b/boloes", T::nenhuma, ""},
        {"/lotericas/a%FFb/boloes", T::nenhuma, ""},
        {"/lotericas/a%4/boloes", T::nenhuma, ""},
        {"/lotericas/a%/boloes", T::nenhuma, ""},
        {"/lotericas/a%zz/boloes", T::nenhuma, ""},
        {"/lotericas/210034/boloes/", T::nenhuma, ""},
        {"/lotericas/210034", T::nenhuma, ""},
        {"/index.html", T::nenhuma, ""},
        {"/publicar.js/", T::nenhuma, ""},
        {"", T::nenhuma, ""},
        {"/menupc", T::nenhuma, ""},
    };
    for (const Caso& c : casos) {
        const Rota r = lerRota(c.alvo);
        // Cast to int so that a failure prints a plain number, with the target beside it.
        EXPECT_EQ(int(r.tipo), int(c.tipo)) << c.alvo;
        EXPECT_EQ(r.loterica, c.loterica) << c.alvo;
    }
}

}  // namespace
