#include "server/linha_comando.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace servidor {

namespace {

// A command that works on a store, its usage line and what it does.
struct Subcomando final {
    const char* nome;
    const char* uso;  // after the program's name
    const char* texto;
};

constexpr Subcomando subcomandos[] = {
    {"gerar-demo", "gerar-demo --banco F",
     "Grava em F o conjunto de demonstração (sempre o mesmo), substituindo o\n"
     "arquivo.\n"},
    {"importar", "importar --banco F [--substituir] boloes.csv",
     "Acrescenta ao concurso atual de F os bolões do arquivo (formato em\n"
     "README-csv.md); com codigo_bolao, importar de novo atualiza\n"
     "os bolões no lugar. Uma linha ruim é dita com o arquivo e o número da\n"
     "linha, e as outras entram.\n"
     "  --substituir  cada lotérica do arquivo fica só com os bolões que ele traz:\n"
     "                os que ele não traz são retirados. Uma linha ruim e nada\n"
     "                é gravado.\n"},
    {"concurso abrir", "concurso abrir --banco F NUMERO jogos.csv",
     "Abre o concurso NUMERO, maior que todos os do banco, com os 14 jogos do\n"
     "arquivo (ordem;time1;time2 e, se quiser, pct1;pctx;pct2; formato em\n"
     "README-jogos.md): ele passa a ser o atual, e o de antes\n"
     "passa a jogado, com seus bolões para os rankings. Sem F, cria o banco.\n"},
    {"concurso percentuais", "concurso percentuais --banco F percentuais.csv",
     "Atualiza os percentuais do público nos jogos do concurso atual que o\n"
     "arquivo traz (ordem;pct1;pctx;pct2).\n"},
    {"concurso resultado", "concurso resultado --banco F NUMERO RESULTADOS",
     "Grava os resultados do concurso NUMERO (o atual ou um jogado): 14\n"
     "caracteres, um por jogo na ordem, 1, X ou 2, ou - para um jogo anulado,\n"
     "que não conta para ninguém. Gravar de novo corrige. Os rankings contam os\n"
     "concursos jogados: o atual conta quando o próximo for aberto.\n"},
    {"lotericas importar", "lotericas importar --banco F lotericas.csv",
     "Inclui e atualiza as lotéricas do arquivo (codigo;nome;endereco;cidade;\n"
     "uf;telefone; formato em README-lotericas.md).\n"},
    {"lotericas remover", "lotericas remover --banco F CODIGO [--com-boloes]",
     "Remove a lotérica. Com bolões no concurso atual, é recusado.\n"
     "  --com-boloes  retira antes os bolões dela no concurso atual.\n"
     "Com bolões em concursos jogados, ela segue nos rankings, fora das buscas.\n"},
    {"boloes retirar", "boloes retirar --banco F LOTERICA [CODIGO_BOLAO]",
     "Retira do concurso atual o bolão CODIGO_BOLAO da lotérica, ou, sem ele,\n"
     "todos os bolões dela.\n"},
    {"chaves criar", "chaves criar --banco F LOTERICA",
     "Dá à lotérica a chave com que ela publica os seus bolões (a página e\n"
     "PUT /lotericas/LOTERICA/boloes de --publicacao): 256 bits do gerador do\n"
     "kernel, mostrados só aqui, sozinhos na saída padrão. O banco guarda só um\n"
     "hash dela. Recusado se a lotérica já tem chave.\n"},
    {"chaves trocar", "chaves trocar --banco F LOTERICA",
     "Dá à lotérica uma chave nova no lugar da atual, que deixa de abrir na hora.\n"},
    {"chaves revogar", "chaves revogar --banco F LOTERICA",
     "Invalida a chave da lotérica: ela não publica mais até ganhar outra.\n"},
    {"chaves listar", "chaves listar --banco F", "Diz quais lotéricas têm chave e desde quando (nunca a chave).\n"},
    {"copiar", "copiar --banco F DESTINO",
     "Grava em DESTINO (um arquivo, ou uma pasta) uma cópia consistente de F,\n"
     "mesmo com F servido e gravado: um só estado, verificado, posto no lugar\n"
     "de uma vez. É como levar o banco aos outros servidores.\n"},
};

const Subcomando* acharSubcomando(const std::string& nome)
{
    for (const Subcomando& s : subcomandos)
        if (nome == s.nome)
            return &s;
    return nullptr;
}

struct Leitura final {
    std::vector<std::pair<std::string, std::string>> opcoes;
    std::vector<std::string> soltos;
    bool ajuda = false;
    bool versao = false;
    std::vector<std::string> bandeiras;  // options without a value, as given
};

bool temValor(const std::string& nome)
{
    return nome == "--endereco" || nome == "--porta" || nome == "--banco" || nome == "--publicacao"
           || nome == "--publicacao-via";
}

bool ehBandeira(const std::string& nome)
{
    return nome == "--demo-se-faltar" || nome == "--substituir" || nome == "--com-boloes";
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
        } else if (ehBandeira(a)) {
            l.bandeiras.push_back(a);
        } else if (a.starts_with("--") && a.size() > 2 && a[2] >= 'a' && a[2] <= 'z') {
            // A results text may begin with "--" (two annulled matches): an
            // option's name begins with a letter.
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

std::optional<int> lerNumero(const std::string& t)
{
    int n = 0;
    const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (t.empty() || erro != std::errc() || fim != t.data() + t.size() || n < 1)
        return std::nullopt;
    return n;
}

// The command named by the first loose words: one word or two.
std::string nomeDoSubcomando(const std::vector<std::string>& soltos)
{
    if (soltos.empty())
        return {};
    if (soltos.size() > 1 && acharSubcomando(soltos[0] + " " + soltos[1]))
        return soltos[0] + " " + soltos[1];
    return soltos[0];
}

bool ehGrupo(const std::string& palavra)
{
    return palavra == "concurso" || palavra == "lotericas" || palavra == "boloes" || palavra == "chaves";
}

// The command's own arguments, after its name, with the store: `argumentos`
// of them, the last `opcionais` of which may be left out.
OuErro<std::vector<std::string>> argumentosDe(const Subcomando& s, const Leitura& l, const std::string& banco,
                                              std::size_t argumentos, std::size_t opcionais = 0)
{
    const std::size_t palavras = std::string_view(s.nome).find(' ') == std::string_view::npos ? 1 : 2;
    const std::vector<std::string> resto(l.soltos.begin() + std::ptrdiff_t(palavras), l.soltos.end());
    if (banco.empty() || resto.size() > argumentos || resto.size() + opcionais < argumentos)
        return Erro{std::string("uso: quinvara-servidor ") + s.uso};
    return resto;
}

OuErro<Comando> comandoDoBanco(const Subcomando& s, const Leitura& l, const std::string& banco)
{
    const std::string nome = s.nome;
    // Each takes the store and its own flag, nothing of the server's.
    const std::string propria = nome == "importar" ? "--substituir" : nome == "lotericas remover" ? "--com-boloes" : "";
    const auto bandeiraAlheia = std::find_if(l.bandeiras.begin(), l.bandeiras.end(),
                                             [&](const std::string& b) { return b != propria; });
    if (bandeiraAlheia != l.bandeiras.end())
        return Erro{nome + " não aceita " + *bandeiraAlheia};
    const auto opcaoAlheia = std::find_if(l.opcoes.begin(), l.opcoes.end(),
                                          [](const auto& o) { return o.first != "--banco"; });
    if (opcaoAlheia != l.opcoes.end())
        return Erro{nome + " não aceita " + opcaoAlheia->first};
    const bool bandeira = !l.bandeiras.empty();
    const auto numero = [&](const std::string& t) -> OuErro<int> {
        if (const auto n = lerNumero(t))
            return *n;
        return Erro{"número de concurso inválido: " + t};
    };
    const std::size_t quantos = nome == "gerar-demo" || nome == "chaves listar" ? 0
                                : nome == "concurso abrir" || nome == "concurso resultado" || nome == "boloes retirar"
                                    ? 2
                                    : 1;
    const auto lidos = argumentosDe(s, l, banco, quantos, nome == "boloes retirar" ? 1 : 0);
    if (const Erro* e = std::get_if<Erro>(&lidos))
        return *e;
    const auto& a = std::get<std::vector<std::string>>(lidos);
    if (nome == "gerar-demo")
        return ComandoGerarDemo{banco};
    if (nome == "importar")
        return ComandoImportar{banco, a[0], bandeira};
    if (nome == "concurso abrir" || nome == "concurso resultado") {
        const auto n = numero(a[0]);
        if (const Erro* e = std::get_if<Erro>(&n))
            return *e;
        if (nome == "concurso abrir")
            return ComandoAbrirConcurso{banco, std::get<int>(n), a[1]};
        return ComandoResultado{banco, std::get<int>(n), a[1]};
    }
    if (nome == "concurso percentuais")
        return ComandoPercentuais{banco, a[0]};
    if (nome == "lotericas importar")
        return ComandoImportarLotericas{banco, a[0]};
    if (nome == "lotericas remover")
        return ComandoRemoverLoterica{banco, a[0], bandeira};
    if (nome == "boloes retirar")
        return ComandoRetirarBoloes{banco, a[0], a.size() > 1 ? std::optional<std::string>(a[1]) : std::nullopt};
    if (nome.starts_with("chaves ")) {
        if (!a.empty() && a[0].empty())
            return Erro{std::string("uso: quinvara-servidor ") + s.uso};
        return comandoChaves(nome.substr(7), banco, a.empty() ? std::string() : a[0]);
    }
    return ComandoCopiar{banco, a[0]};
}

}  // namespace

OuErro<Comando> lerLinhaDeComando(std::span<const std::string> argumentos)
{
    const auto lida = separar(argumentos);
    if (const Erro* e = std::get_if<Erro>(&lida))
        return *e;
    const Leitura& l = std::get<Leitura>(lida);
    const std::string sub = nomeDoSubcomando(l.soltos);
    if (l.ajuda)
        return ComandoAjuda{acharSubcomando(sub) ? sub : std::string()};
    if (l.versao)
        return ComandoVersao{};

    std::string banco;
    for (const auto& [nome, valor] : l.opcoes)
        if (nome == "--banco")
            banco = valor;
    if (const Subcomando* s = acharSubcomando(sub)) {
        if (std::count_if(l.opcoes.begin(), l.opcoes.end(), [](const auto& o) { return o.first == "--banco"; }) > 1)
            return Erro{sub + ": --banco uma vez só"};
        return comandoDoBanco(*s, l, banco);
    }
    if (!l.soltos.empty()) {
        if (ehGrupo(sub))
            return Erro{l.soltos.size() > 1 ? "comando desconhecido: " + sub + " " + l.soltos[1]
                                            : "falta o que fazer depois de " + sub};
        return Erro{"comando desconhecido: " + sub};
    }

    ComandoServir servir;
    std::optional<std::string> publicacao, publicacaoVia;
    for (const auto& [nome, valor] : l.opcoes) {
        if (nome == "--banco") {
            servir.banco = valor;
        } else if (nome == "--publicacao") {
            publicacao = valor;
        } else if (nome == "--publicacao-via") {
            publicacaoVia = valor;
        } else if (nome == "--endereco") {
            servir.endereco = valor;
        } else {
            const auto porta = lerPorta(valor);
            if (const Erro* e = std::get_if<Erro>(&porta))
                return *e;
            servir.porta = std::get<int>(porta);
        }
    }
    for (const std::string& b : l.bandeiras) {
        if (b != "--demo-se-faltar")
            return Erro{b + " vale só para um comando (veja --help)"};
        servir.demoSeFaltar = true;
    }
    if (servir.demoSeFaltar && !servir.banco)
        return Erro{"--demo-se-faltar pede --banco"};
    auto p = lerOpcoesPublicacao(publicacao, publicacaoVia, servir.banco.has_value());
    if (const Erro* e = std::get_if<Erro>(&p))
        return *e;
    servir.publicacao = std::get<std::optional<OpcoesPublicacao>>(p);
    return servir;
}

std::string textoDeAjuda(const std::string& comando)
{
    if (const Subcomando* s = acharSubcomando(comando); s && comando.starts_with("chaves "))
        return std::string("uso: quinvara-servidor ") + s->uso + "\n\n" + s->texto + "\n" + ajudaDasChaves();
    if (const Subcomando* s = acharSubcomando(comando))
        return std::string("uso: quinvara-servidor ") + s->uso + "\n\n" + s->texto
               + "\nPode ser feito com o servidor no ar: ele relê F sozinho. A última linha da\n"
                 "saída padrão diz o que mudou; um erro vai para a saída de erros, com o\n"
                 "arquivo e a linha, e então nada é gravado (saída 1).\n";
    std::string t = "uso:\n"
                    "  quinvara-servidor [--endereco A] [--porta N] [--banco F [--demo-se-faltar]]\n"
                    "                    [--publicacao A:P [--publicacao-via IP]]\n";
    for (const Subcomando& s : subcomandos)
        t += std::string("  quinvara-servidor ") + s.uso + "\n";
    t += "  quinvara-servidor [COMANDO] --help | --version\n"
         "\n"
         "Servidor de referência do Quinvara: atende os seis pedidos do cliente.\n"
         "  --endereco A      endereço onde escutar (padrão 127.0.0.1)\n"
         "  --porta N         porta (padrão 455; 0 escolhe uma livre)\n"
         "  --banco F         banco SQLite a servir; sem ele, o conjunto de demonstração\n"
         "                    é gerado em memória\n"
         "  --demo-se-faltar  se F não existe, grava nele antes o conjunto de demonstração\n"
         "  --publicacao A:P  escuta também em A:P as lotéricas que publicam os próprios\n"
         "                    bolões (a página em /, e PUT, GET e DELETE de\n"
         "                    /lotericas/LOTERICA/boloes com a chave da lotérica); só no\n"
         "                    loopback, a não ser com --publicacao-via\n"
         "  --publicacao-via IP  o endereço do nginx que põe TLS na frente da publicação,\n"
         "                    quando noutra máquina: o único, além do loopback, de onde\n"
         "                    se publica\n"
         "Iniciado pelo systemd com um socket (quinvara-servidor.socket), escuta nele e\n"
         "não abre o seu; com quinvara-servidor-publicacao.socket, publica também nele.\n"
         "\n"
         "A temporada, sem SQL (cada comando diz mais com --help):\n"
         "  concurso abrir        abre o próximo concurso com os seus 14 jogos\n"
         "  concurso percentuais  atualiza os percentuais do público no concurso atual\n"
         "  concurso resultado    grava ou corrige os resultados de um concurso\n"
         "  lotericas importar    inclui e atualiza lotéricas\n"
         "  lotericas remover     remove uma lotérica (--com-boloes: e seus bolões atuais)\n"
         "  importar              acrescenta bolões ao concurso atual (--substituir: a\n"
         "                        lista de cada lotérica do arquivo passa a ser a dele)\n"
         "  boloes retirar        retira um bolão, ou todos os de uma lotérica\n"
         "  copiar                grava uma cópia consistente do banco, para os outros\n"
         "                        servidores\n"
         "  chaves criar          dá a uma lotérica a chave com que ela publica; trocar,\n"
         "                        revogar e listar as chaves do banco\n"
         "  gerar-demo            grava o conjunto de demonstração, substituindo F\n"
         "Todos podem ser feitos com o servidor no ar; um arquivo com erro não grava\n"
         "nada e diz o arquivo, a linha e o motivo.\n"
         "\n"
         "Os formatos dos arquivos (README-csv.md, o do CSV, e os demais README-*.md)\n"
         "estão em /usr/share/doc/quinvara-servidor/; numa instalação a partir do\n"
         "código, em /usr/local/share/doc/quinvara-servidor/ (ou sob o seu prefixo).\n"
         "\n"
         "Recarregar: o servidor relê F sozinho, em cerca de um segundo, quando o arquivo\n"
         "muda (depois de um desses comandos, ou de um arquivo novo posto no lugar), e\n"
         "ao receber SIGHUP (kill -HUP PID, ou systemctl reload quinvara-servidor).\n"
         "Enquanto lê, segue atendendo com os dados de antes; se a leitura falha, segue\n"
         "com eles e diz por quê na saída de erros.\n"
         "Parar: SIGTERM ou SIGINT (Ctrl+C). Deixa de aceitar conexões, termina os\n"
         "pedidos em curso (por até 5 s) e sai com 0.\n";
    return t;
}

std::string textoDeVersao()
{
    return "quinvara-servidor " QUINVARA_VERSAO "\n";
}

}  // namespace servidor
