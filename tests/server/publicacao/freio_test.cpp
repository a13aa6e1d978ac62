// The brake on wrong keys, on a clock the test moves.

#include "server/publicacao/enderecos.h"
#include "server/publicacao/freio.h"

#include <gtest/gtest.h>

using namespace servidor;
using namespace std::chrono_literals;

namespace {

class RelogioDeTeste final {
public:
    Freio::Instante agora() const { return agora_; }
    void andar(std::chrono::steady_clock::duration d) { agora_ += d; }
    Freio::Relogio relogio()
    {
        return [this] { return agora_; };
    }

private:
    Freio::Instante agora_ = Freio::Instante(std::chrono::hours(1000));
};

class FreioDeTeste : public testing::Test {
protected:
    Freio novo(RegrasDoFreio r = {}) { return Freio(r, relogio.relogio()); }
    RelogioDeTeste relogio;
};

// Failures past the free ones make the address wait, doubling each time up
// to the maximum; the wait runs from the last failure.
TEST_F(FreioDeTeste, OEnderecoQueErraEsperaCadaVezMais)
{
    RegrasDoFreio r;
    r.falhasLivresPorEndereco = 3;
    r.falhasLivresPorLoterica = 1000;
    r.esperaMaximaDoEndereco = 20s;
    Freio f = novo(r);
    const std::pair<int, std::chrono::seconds> esperadas[] = {
        {1, 0s}, {2, 0s}, {3, 0s}, {4, 1s}, {5, 2s}, {6, 4s}, {7, 8s}, {8, 16s}, {9, 20s}, {10, 20s}, {40, 20s},
    };
    int falhas = 0;
    for (const auto& [n, espera] : esperadas) {
        while (falhas < n) {
            f.falhou("192.0.2.7", "210034");
            ++falhas;
        }
        EXPECT_EQ(f.espera("192.0.2.7", "210034"), espera) << n << " falhas";
        // The same address waits for any shop; another address does not.
        EXPECT_EQ(f.espera("192.0.2.7", "210071"), espera) << n << " falhas";
        EXPECT_EQ(f.espera("192.0.2.8", "210071"), 0s) << n << " falhas";
    }
    relogio.andar(19s);
    EXPECT_EQ(f.espera("192.0.2.7", "210034"), 1s) << "arredondada para cima";
    relogio.andar(1s);
    EXPECT_EQ(f.espera("192.0.2.7", "210034"), 0s);
}

TEST_F(FreioDeTeste, UmaChaveCertaApagaAsFalhasDoEndereco)
{
    Freio f = novo();
    for (int i = 0; i < 8; ++i)
        f.falhou("192.0.2.7", "210034");
    ASSERT_GT(f.espera("192.0.2.7", "210034"), 0s);
    f.acertou("192.0.2.7", "210034");
    EXPECT_EQ(f.espera("192.0.2.7", "210034"), 0s);
}

TEST_F(FreioDeTeste, FalhasAntigasSaoEsquecidas)
{
    RegrasDoFreio r;
    r.memoria = 10min;
    Freio f = novo(r);
    for (int i = 0; i < 6; ++i)
        f.falhou("192.0.2.7", "210034");
    EXPECT_EQ(f.espera("192.0.2.7", "210034"), 1s);
    relogio.andar(10min + 1s);
    f.falhou("192.0.2.7", "210034");
    EXPECT_EQ(f.espera("192.0.2.7", "210034"), 0s) << "as seis de antes ainda contam";
    EXPECT_EQ(f.entradas(), 3u);
}

// Many addresses fail against one shop, once each: each of them waits for
// the shop's sake, from its own failure on; an address that has not failed
// there, the shop's own, is never held back, and a clerk who mistyped once
// waits at most the shop's maximum whatever the attack goes on doing.
TEST_F(FreioDeTeste, ALotericaAtacadaNaoFicaTrancadaParaQuemNaoErrou)
{
    RegrasDoFreio r;
    r.falhasLivresPorLoterica = 10;
    r.esperaMaximaDaLoterica = 60s;
    Freio f = novo(r);
    for (int i = 0; i < 200; ++i)
        f.falhou("198.51.100." + std::to_string(i), "210034");
    EXPECT_EQ(f.espera("198.51.100.5", "210034"), 60s) << "um atacante";
    EXPECT_EQ(f.espera("198.51.100.5", "210071"), 0s) << "o atacante, noutra lotérica";
    EXPECT_EQ(f.espera("203.0.113.1", "210034"), 0s) << "a própria lotérica";

    f.falhou("203.0.113.1", "210034");
    EXPECT_EQ(f.espera("203.0.113.1", "210034"), 60s);
    for (int s = 0; s < 59; ++s) {
        relogio.andar(1s);
        f.falhou("198.51.100." + std::to_string(s), "210034");
    }
    EXPECT_EQ(f.espera("203.0.113.1", "210034"), 1s) << "o ataque esticou a espera";
    relogio.andar(1s);
    EXPECT_EQ(f.espera("203.0.113.1", "210034"), 0s) << "o ataque esticou a espera";
}

TEST_F(FreioDeTeste, AsTabelasTemTamanhoMaximo)
{
    RegrasDoFreio r;
    r.entradasMaximas = 50;
    Freio f = novo(r);
    for (int i = 0; i < 1000; ++i)
        f.falhou("2001:db8:" + std::to_string(i) + "::1", "210034");
    // 50 addresses, one shop, 50 pairs.
    EXPECT_EQ(f.entradas(), 101u);
    // The newest are kept, the oldest gone.
    for (int i = 0; i < 6; ++i)
        f.falhou("2001:db8:999::1", "210071");
    EXPECT_GT(f.espera("2001:db8:999::1", "210071"), 0s);
}

TEST(EnderecosDaPublicacao, ComoContamEOQueEhLoopback)
{
    struct Caso final {
        std::string endereco;
        std::string chave;
        bool loopback;
        bool numerico;
    };
    const Caso casos[] = {
        {"192.0.2.7", "192.0.2.7", false, true},
        {"127.0.0.1", "127.0.0.1", true, true},
        {"127.255.0.9", "127.255.0.9", true, true},
        {"128.0.0.1", "128.0.0.1", false, true},
        {"::1", "::/64", true, true},
        {"::ffff:127.0.0.1", "127.0.0.1", true, true},
        {"::ffff:192.0.2.7", "192.0.2.7", false, true},
        // One subscriber's /64 is one address.
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64", false, true},
        {"2001:db8:1:2::5", "2001:db8:1:2::/64", false, true},
        {"2001:db8:1:3::5", "2001:db8:1:3::/64", false, true},
        {"localhost", "localhost", false, false},
        {"127.0.0.1 ", "127.0.0.1 ", false, false},
        {"", "", false, false},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(chaveDoEndereco(c.endereco), c.chave) << c.endereco;
        EXPECT_EQ(ehLoopback(c.endereco), c.loopback) << c.endereco;
        EXPECT_EQ(ehNumerico(c.endereco), c.numerico) << c.endereco;
    }
    // The socket's own bytes, as the transport may give them.
    EXPECT_EQ(textoDoEndereco(std::string("\x7f\x00\x00\x01", 4)), "127.0.0.1");
    EXPECT_EQ(textoDoEndereco(std::string(15, '\0') + '\x01'), "::1");
    EXPECT_EQ(textoDoEndereco("192.0.2.7"), "192.0.2.7");
}

}  // namespace
