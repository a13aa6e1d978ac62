#pragma once

// Two demo stores told apart by every answer, one of them served from a
// file that the tests replace, rewrite or damage under a reload.

#include "server/protocolo/atender.h"
#include "server/acervo/banco.h"
#include "server/demo/demo.h"
#include "server/http/escuta.h"
#include "server/acervo/recarga.h"
#include "server/http/servidor_http.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace dois_bancos {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline const std::vector<std::string>& alvos()
{
    static const std::vector<std::string> a = [] {
        std::string vazio;
        for (int j = 0; j < 14; ++j)
            vazio += "CRLF";
        return std::vector<std::string>{
            "/menupc&versao=%202.3&phone=C&timer=1",
            "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=1&ap=0&mat=1,X,2,CRLF" + vazio.substr(4)
                + "&user=-77&timer=1",
            "/PesquisarJogosPeloCdigo=sorte&user=-77&versao=%202.3&phone=C&timer=1",
            "/controle.php?rankings=user=-77&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1",
        };
    }();
    return a;
}

// Two stores told apart by every answer: the small demo from two seeds.
class ComDoisBancos : public testing::Test {
protected:
    void SetUp() override
    {
        pasta_ = fs::temp_directory_path()
                 / ("quinvara-recarga-" + std::to_string(::getpid()) + "-"
                    + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(pasta_);
        servido_ = (pasta_ / "servido.db").string();
        for (const auto& [nome, semente] : {std::pair{"a.db", 1u}, std::pair{"b.db", 2u}}) {
            servidor::Banco b((pasta_ / nome).string(), servidor::Banco::Modo::criar);
            servidor::gerarDemo(b, servidor::TamanhoDemo{40, 3000, 2, 300}, semente);
        }
        for (const char* nome : {"a.db", "b.db"}) {
            const auto acervo = servidor::carregarDoArquivo((pasta_ / nome).string());
            auto& respostas = nome[0] == 'a' ? respostasA_ : respostasB_;
            for (const std::string& alvo : alvos())
                respostas.push_back(servidor::atender(*acervo, alvo).corpo);
        }
        for (std::size_t i = 0; i < alvos().size(); ++i)
            ASSERT_NE(respostasA_[i], respostasB_[i]) << alvos()[i];
        colocar("a.db");
    }
    void TearDown() override { fs::remove_all(pasta_); }

    // Another file in the served one's place, in one step, as gerar-demo does.
    void colocar(const char* nome)
    {
        fs::copy_file(pasta_ / nome, servido_ + ".novo", fs::copy_options::overwrite_existing);
        fs::rename(servido_ + ".novo", servido_);
    }

    std::unique_ptr<servidor::Recarga> recarga(std::chrono::milliseconds intervalo = 1h)
    {
        return std::make_unique<servidor::Recarga>(
            servido_,
            [this](std::string t) {
                const std::lock_guard guarda(travaAvisos_);
                avisos_.push_back(std::move(t));
            },
            intervalo);
    }

    std::vector<std::string> avisos()
    {
        const std::lock_guard guarda(travaAvisos_);
        return avisos_;
    }

    // 'a', 'b', or '?' for an answer from neither.
    char deQual(std::size_t i, const teste::RespostaBruta& r) const
    {
        if (r.status != 200)
            return '?';
        return r.corpo == respostasA_[i] ? 'a' : r.corpo == respostasB_[i] ? 'b' : '?';
    }

    char perguntar(int porta, std::size_t i) const
    {
        teste::Conexao c(porta);
        c.enviar(teste::pedidoGet(alvos()[i]));
        const auto r = c.receber();
        return r ? deQual(i, *r) : '?';
    }

    fs::path pasta_;
    std::string servido_;
    std::vector<std::string> respostasA_, respostasB_;
    std::mutex travaAvisos_;
    std::vector<std::string> avisos_;
};

// The HTTP layer on a free port of 127.0.0.1, serving what the reload holds.
struct Servindo final {
    explicit Servindo(const servidor::AcervoServido& servido) : loteca(servido), http(loteca)
    {
        auto e = servidor::abrirEscuta("127.0.0.1", 0);
        porta = std::get<servidor::Escuta>(e).porta;
        http.iniciar(std::get<servidor::Escuta>(e).fd);
    }
    ~Servindo() { http.parar(); }
    servidor::AtendenteLoteca loteca;
    servidor::ServidorHttp http;
    int porta = -1;
};

}  // namespace dois_bancos
