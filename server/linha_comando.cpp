#include "server/linha_comando.h"

#include <charconv>
#include <vector>

namespace servidor {

namespace {

struct Leitura final {
    std::vector<std::pair<std::string, std::string>> opcoes;
    std::vector<std::string> soltos;
    bool ajuda = false;
    bool versao = false;
    bool demoSeFaltar = false;
};

bool temValor(const std::string& nome)
{
    return nome == "--endereco" || nome == "--porta" || nome == "--banco";
}

OuErro<Leitura> separar(std::span<const std::string> args)
{
    Leitura l;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            l.ajuda = true;
        } else if (a == "--version") {
            l.versao = true;
        } else if (a == "--demo-se-faltar") {
            l.demoSeFaltar = true;
        } else if (a.starts_with("--")) {
            const auto igual = a.find('=');
            const std::string nome = a.substr(0, igual);
            if (!temValor(nome))
                return Erro{"opção desconhecida: " + nome};
            if (igual != std::string::npos)
                l.opcoes.emplace_back(nome, a.substr(igual + 1));
            else if (i + 1 < args.size())
                l.opcoes.emplace_back(nome, args[++i]);
            else
                return Erro{"falta o valor de " + nome};
        } else {
            l.soltos.push_back(a);
        }
    }
    return l;
}

OuErro<int> lerPorta(const std::string& t)
{
    int porta = -1;
    const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), porta);
    if (erro != std::errc() || fim != t.data() + t.size() || porta < 0 || porta > 65535)
        return Erro{"porta inválida: " + t};
    return porta;
}

}  // namespace

OuErro<Comando> lerLinhaDeComando(std::span<const std::string> argumentos)
{
    const auto lida = separar(argumentos);
    if (const Erro* e = std::get_if<Erro>(&lida))
        return *e;
    const Leitura& l = std::get<Leitura>(lida);
    if (l.ajuda)
        return ComandoAjuda{};
    if (l.versao)
        return ComandoVersao{};

    std::optional<std::string> banco;
    ComandoServir servir;
    for (const auto& [nome, valor] : l.opcoes) {
        if (nome == "--banco") {
            banco = valor;
        } else if (nome == "--endereco") {
            servir.endereco = valor;
        } else {
            const auto porta = lerPorta(valor);
            if (const Erro* e = std::get_if<Erro>(&porta))
                return *e;
            servir.porta = std::get<int>(porta);
        }
    }
    const std::string sub = l.soltos.empty() ? std::string() : l.soltos.front();
    const bool soServir = sub != "gerar-demo" && sub != "importar";
    if (!soServir && (l.opcoes.size() != 1 || l.demoSeFaltar))
        return Erro{sub + " aceita só --banco"};
    if (sub == "gerar-demo") {
        if (!banco || l.soltos.size() != 1)
            return Erro{"uso: quinvara-servidor gerar-demo --banco F"};
        return ComandoGerarDemo{*banco};
    }
    if (sub == "importar") {
        if (!banco || l.soltos.size() != 2)
            return Erro{"uso: quinvara-servidor importar --banco F arquivo.csv"};
        return ComandoImportar{*banco, l.soltos[1]};
    }
    if (!l.soltos.empty())
        return Erro{"comando desconhecido: " + sub};
    if (l.demoSeFaltar && !banco)
        return Erro{"--demo-se-faltar pede --banco"};
    servir.banco = banco;
    servir.demoSeFaltar = l.demoSeFaltar;
    return servir;
}

std::string textoDeAjuda()
{
    return "uso:\n"
           "  quinvara-servidor [--endereco A] [--porta N] [--banco F [--demo-se-faltar]]\n"
           "  quinvara-servidor gerar-demo --banco F\n"
           "  quinvara-servidor importar --banco F arquivo.csv\n"
           "  quinvara-servidor --help | --version\n"
           "\n"
           "Servidor de referência do Quinvara: atende os seis pedidos do cliente.\n"
           "  --endereco A      endereço onde escutar (padrão 127.0.0.1)\n"
           "  --porta N         porta (padrão 455; 0 escolhe uma livre)\n"
           "  --banco F         banco SQLite a servir; sem ele, o conjunto de demonstração\n"
           "                    é gerado em memória\n"
           "  --demo-se-faltar  se F não existe, grava nele antes o conjunto de demonstração\n"
           "Iniciado pelo systemd com um socket (quinvara-servidor.socket), escuta nele e\n"
           "não abre o seu.\n"
           "\n"
           "gerar-demo  grava em F o conjunto de demonstração (sempre o mesmo),\n"
           "            substituindo o arquivo\n"
           "importar    acrescenta ao concurso atual de F os bolões do arquivo CSV; pode\n"
           "            ser feito com o servidor no ar\n"
           "\n"
           "Os formatos dos arquivos (README-csv.md, o do CSV, e os demais README-*.md)\n"
           "estão em /usr/share/doc/quinvara-servidor/; numa instalação a partir do\n"
           "código, em /usr/local/share/doc/quinvara-servidor/ (ou sob o seu prefixo).\n"
           "\n"
           "Recarregar: o servidor relê F sozinho, em cerca de um segundo, quando o arquivo\n"
           "muda (depois de um importar, ou de um gerar-demo por cima), e ao receber\n"
           "SIGHUP (kill -HUP PID, ou systemctl reload quinvara-servidor). Enquanto lê,\n"
           "segue atendendo com os bolões de antes; se a leitura falha, segue com eles e\n"
           "diz por quê na saída de erros.\n"
           "Parar: SIGTERM ou SIGINT (Ctrl+C). Deixa de aceitar conexões, termina os\n"
           "pedidos em curso (por até 5 s) e sai com 0.\n";
}

std::string textoDeVersao()
{
    return "quinvara-servidor " QUINVARA_VERSAO "\n";
}

}  // namespace servidor
