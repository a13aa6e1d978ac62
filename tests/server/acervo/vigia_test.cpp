// The watch over the served store, under load: whatever sequence of writes,
// truncations, files put in its place and asked reloads the store goes
// through, what is served is its final content soon after the last change.

#include "tests/server/acervo/dois_bancos.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

namespace {

using namespace dois_bancos;
using Relogio = std::chrono::steady_clock;

constexpr int sequencias = 50;
constexpr auto prazo = 2s;

class VigiaSobCarga : public ComDoisBancos {
protected:
    // Written over in place, as cp does: the same file, emptied first.
    void copiarPorCima(const char* nome)
    {
        std::ifstream de(pasta_ / nome, std::ios::binary);
        std::ofstream para(servido_, std::ios::binary | std::ios::trunc);
        para << de.rdbuf();
    }
    void truncar() { std::ofstream(servido_, std::ios::trunc); }
    // A copy in place that takes its time, as under load: its first half,
    // and the rest after a while, written over without emptying the file.
    void metadeDe(const char* nome) { std::ofstream(servido_, std::ios::binary | std::ios::trunc) << metade(nome, 0); }
    void restoDe(const char* nome)
    {
        std::ofstream para(servido_, std::ios::binary | std::ios::in | std::ios::out);
        para.seekp(std::streamoff(metade(nome, 0).size()));
        para << metade(nome, 1);
    }
    std::string metade(const char* nome, int qual) const
    {
        std::ifstream de(pasta_ / nome, std::ios::binary);
        const std::string t((std::istreambuf_iterator<char>(de)), std::istreambuf_iterator<char>());
        return qual == 0 ? t.substr(0, t.size() / 2) : t.substr(t.size() / 2);
    }

    bool servindo(const servidor::Recarga& r, const std::vector<std::string>& respostas) const
    {
        const auto acervo = r.servido().atual();
        for (std::size_t i = 0; i < alvos().size(); ++i)
            if (servidor::atender(*acervo, alvos()[i]).corpo != respostas[i])
                return false;
        return true;
    }
};

TEST_F(VigiaSobCarga, CinquentaSequenciasDeEscritasTerminamNoConteudoFinal)
{
    auto r = recarga(200ms);
    Servindo s(r->servido());

    // Load: clients asking all along, and two threads that keep two cores busy.
    std::atomic<bool> parar = false;
    std::atomic<long> respondidos = 0;
    std::vector<std::jthread> carga;
    // Stopped on every way out, a failed assertion's too.
    const std::unique_ptr<std::atomic<bool>, void (*)(std::atomic<bool>*)> aoSair(&parar, [](std::atomic<bool>* p) {
        *p = true;
    });
    for (int n = 0; n < 6; ++n)
        carga.emplace_back([&, n] {
            while (!parar) {
                try {
                    teste::Conexao c(s.porta);
                    c.enviar(teste::pedidoGet(alvos()[std::size_t(n) % alvos().size()]));
                    if (c.receber())
                        ++respondidos;
                } catch (const std::exception&) {}
            }
        });
    for (int n = 0; n < 2; ++n)
        carga.emplace_back([&] {
            volatile unsigned long x = 0;
            while (!parar)
                x = x + 1;
        });

    std::mt19937 sorte(20261226);
    const std::vector<std::pair<const char*, std::function<void(const char*)>>> passos = {
        {"truncar", [&](const char*) { truncar(); }},
        {"copiar por cima", [&](const char* nome) { copiarPorCima(nome); }},
        {"pôr no lugar", [&](const char* nome) { colocar(nome); }},
        {"meia cópia", [&](const char* nome) { metadeDe(nome); }},
        {"SIGHUP", [&](const char*) { r->pedir(); }},
    };
    std::vector<double> demoras;
    for (int vez = 0; vez < sequencias; ++vez) {
        const char* final = vez % 2 == 0 ? "b.db" : "a.db";
        const auto& respostas = vez % 2 == 0 ? respostasB_ : respostasA_;
        std::string feito;
        for (int k = int(sorte() % 4) + 1; k > 0; --k) {
            const auto& [nome, passo] = passos[sorte() % passos.size()];
            passo(sorte() % 2 ? "a.db" : "b.db");
            feito += std::string(nome) + ", ";
            std::this_thread::sleep_for(std::chrono::milliseconds(sorte() % 30));
        }
        // The last change, right after a reload was asked for now and then.
        if (sorte() % 3 == 0) {
            r->pedir();
            feito += "SIGHUP, ";
        }
        switch (sorte() % 3) {
        case 0:
            copiarPorCima(final);
            break;
        case 1:
            colocar(final);
            break;
        default:
            metadeDe(final);
            std::this_thread::sleep_for(std::chrono::milliseconds(sorte() % 400));
            restoDe(final);
            feito += "meia cópia e o resto, ";
        }
        const auto ultima = Relogio::now();
        bool chegou = false;
        while (!(chegou = servindo(*r, respostas)) && Relogio::now() - ultima < prazo)
            std::this_thread::sleep_for(5ms);
        demoras.push_back(std::chrono::duration<double>(Relogio::now() - ultima).count());
        const auto contar = [&] {
            return "sequência " + std::to_string(vez) + " (" + feito + "e " + final
                   + "); por último: " + avisos().back();
        };
        ASSERT_TRUE(chegou) << contar() << ": não servida em " << prazo.count() << " s";
        // And kept: no load of an earlier state still running puts it back.
        // Once one more look has ended, whatever ran (a look, a load, one
        // asked for) has ended too.
        ASSERT_TRUE(r->esperarVistorias(r->vistorias() + 1, 30s)) << contar() << ": o vigia parou";
        ASSERT_TRUE(servindo(*r, respostas)) << contar() << ": servida e depois trocada";
    }
    parar = true;
    carga.clear();
    std::sort(demoras.begin(), demoras.end());
    std::printf("%d sequências: conteúdo final servido em até %.0f ms (mediana %.0f ms), %ld respostas\n", sequencias,
                demoras.back() * 1000, demoras[demoras.size() / 2] * 1000, respondidos.load());
    EXPECT_GT(respondidos, 0);
}

}  // namespace
