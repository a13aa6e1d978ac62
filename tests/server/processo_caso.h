#pragma once

// The fixture of the tests of the real quinvara-servidor as a process: a
// demo store on disk, the server started on it, and the answers it should give.

#include "server/protocolo/atender.h"
#include "server/demo/demo.h"
#include "server/http/escuta.h"
#include "server/acervo/recarga.h"
#include "tests/server/apoio.h"
#include "tests/server/processo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>

namespace processo {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string concurso = "/menupc&versao=%202.3&phone=C&timer=1";
const std::string ranking = "/controle.php?rankings2=user=-77&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1";

// Every pool of the current contest, as many lines as an answer holds.
inline std::string buscaGrande()
{
    std::string mat;
    for (int j = 0; j < 14; ++j)
        mat += "CRLF";
    return "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=0&ap=0&mat=" + mat + "&user=-77&timer=1";
}

inline std::string detalhesDe(const std::string& codigo)
{
    return "/loteca.php?PegarLoterica=linha%3B" + codigo + "&versao=%202.3&phone=C&user=-77&timer=1";
}

class Processo : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::signal(SIGPIPE, SIG_IGN);
        pasta_ = fs::temp_directory_path() / ("quinvara-processo-" + std::to_string(::getpid()));
        fs::create_directories(pasta_);
        banco_ = (pasta_ / "demo.db").string();
        servidor::gerarDemoEmArquivo(banco_);
    }
    static void TearDownTestSuite() { fs::remove_all(pasta_); }

    // The answers of the store being served, worked out without the network.
    static std::string esperado(const std::string& alvo)
    {
        static const auto acervo = servidor::carregarDoArquivo(banco_);
        return servidor::atender(*acervo, alvo).corpo;
    }

    static std::unique_ptr<teste::Processo> servir(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"--banco", banco_, "--porta", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto p = std::make_unique<teste::Processo>(teste::Processo::Opcoes{.argumentos = args});
        return p;
    }

    static inline fs::path pasta_;
    static inline std::string banco_;
};

class ProcessoHttp : public Processo {};
class ProcessoSaida : public Processo {};
class ProcessoParada : public Processo {};
class ProcessoSystemd : public Processo {};
class ProcessoRecarga : public Processo {};

inline std::string pedidoComCabecalho(const std::string& alvo, const std::string& cabecalho)
{
    return "GET " + alvo + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + cabecalho + "\r\n\r\n";
}

}  // namespace processo
