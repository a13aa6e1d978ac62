// Runs a command under the system-call settings of a systemd unit, as systemd
// would apply them, for tests that cannot start the unit itself:
//   restringir [--permitir nome,...] [--negar nome,...] [--familias AF_UNIX,...]
//              [--notificacoes ARQUIVO] -- comando...
// --permitir: every other call fails with EPERM (SystemCallFilter=...);
// --familias: socket() of any other address family fails with EAFNOSUPPORT
// (RestrictAddressFamilies=); --negar: these calls fail with EPERM
// (SystemCallFilter=~..., SystemCallErrorNumber=EPERM); --notificacoes: a
// child outside the filter receives what the command sends to $NOTIFY_SOCKET
// and appends it to ARQUIVO, one message a line. The command is exec'd in this
// process, so $LISTEN_PID from systemd-socket-activate still names it.
#include <seccomp.h>

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void sair(const std::string& motivo)
{
    std::fprintf(stderr, "restringir: %s\n", motivo.c_str());
    std::exit(125);
}

std::vector<std::string> itens(const std::string& lista)
{
    std::vector<std::string> r;
    std::stringstream s(lista);
    for (std::string item; std::getline(s, item, ',');)
        if (!item.empty())
            r.push_back(item);
    return r;
}

int familia(const std::string& nome)
{
    static const std::map<std::string, int> conhecidas{{"AF_UNIX", AF_UNIX},
                                                       {"AF_INET", AF_INET},
                                                       {"AF_INET6", AF_INET6},
                                                       {"AF_NETLINK", AF_NETLINK},
                                                       {"AF_PACKET", AF_PACKET}};
    const auto f = conhecidas.find(nome);
    if (f == conhecidas.end())
        sair("família desconhecida: " + nome);
    return f->second;
}

// A datagram socket at a fresh path, read by a child until the command ends.
void receberNotificacoes(const std::string& arquivo)
{
    const std::string caminho = arquivo + ".sock";
    const int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    if (s < 0 || caminho.size() >= sizeof endereco.sun_path)
        sair("socket de notificação");
    std::memcpy(endereco.sun_path, caminho.c_str(), caminho.size() + 1);
    ::unlink(caminho.c_str());
    if (::bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0)
        sair("bind " + caminho + ": " + std::strerror(errno));
    const pid_t pai = ::getpid();
    const pid_t filho = ::fork();
    if (filho < 0)
        sair("fork");
    if (filho == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != pai)
            std::_Exit(0);
        const int saida = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        char mensagem[4096];
        for (;;) {
            const ssize_t n = ::recv(s, mensagem, sizeof mensagem, 0);
            if (n > 0) {
                std::string linha(mensagem, std::size_t(n));
                for (char& c : linha)
                    c = c == '\n' ? ' ' : c;
                linha += '\n';
                if (::write(saida, linha.data(), linha.size()) < 0)
                    std::_Exit(1);
            } else if (n < 0 && errno != EINTR) {
                std::_Exit(1);
            }
        }
    }
    ::close(s);
    ::setenv("NOTIFY_SOCKET", caminho.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> familias;
    std::vector<std::string> negadas;
    std::vector<std::string> permitidas;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string opcao = argv[i];
        if (i + 1 >= argc)
            sair("falta o valor de " + opcao);
        const std::string valor = argv[++i];
        if (opcao == "--familias") {
            for (const std::string& f : itens(valor))
                familias.push_back(familia(f));
        } else if (opcao == "--permitir") {
            permitidas = itens(valor);
        } else if (opcao == "--negar") {
            negadas = itens(valor);
        } else if (opcao == "--notificacoes") {
            receberNotificacoes(valor);
        } else {
            sair("opção desconhecida: " + opcao);
        }
    }
    if (i + 1 >= argc)
        sair("uso: restringir [--familias L] [--negar L] [--notificacoes ARQUIVO] -- comando...");

    scmp_filter_ctx filtro = ::seccomp_init(permitidas.empty() ? SCMP_ACT_ALLOW : SCMP_ACT_ERRNO(EPERM));
    if (!filtro)
        sair("seccomp_init");
    // As systemd: a call both allowed and denied is denied.
    const auto regras = [&](const std::vector<std::string>& nomes, std::uint32_t acao, bool pularNegadas) {
        for (const std::string& nome : nomes) {
            bool negada = false;
            for (const std::string& n : negadas)
                negada = negada || n == nome;
            const int numero = ::seccomp_syscall_resolve_name(nome.c_str());
            // A call this architecture does not have cannot be made either.
            // socket() is ruled by family below.
            if (numero == __NR_SCMP_ERROR || (pularNegadas && negada) || (!familias.empty() && nome == "socket"))
                continue;
            const int r = ::seccomp_rule_add(filtro, acao, numero, 0);
            if (r != 0 && r != -EEXIST)
                sair("regra para " + nome);
        }
    };
    if (!permitidas.empty())
        regras(permitidas, SCMP_ACT_ALLOW, true);
    else
        regras(negadas, SCMP_ACT_ERRNO(EPERM), false);
    if (!familias.empty()) {
        for (int f = 0; f < AF_MAX; ++f) {
            bool permitida = false;
            for (int p : familias)
                permitida = permitida || p == f;
            if (permitida && permitidas.empty())
                continue;
            const std::uint32_t acao = permitida ? SCMP_ACT_ALLOW : SCMP_ACT_ERRNO(EAFNOSUPPORT);
            if (::seccomp_rule_add(filtro, acao, SCMP_SYS(socket), 1, SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(f))) != 0)
                sair("regra de família");
        }
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::seccomp_load(filtro) != 0)
        sair("o filtro não pôde ser posto");
    ::seccomp_release(filtro);
    ::execvp(argv[i + 1], argv + i + 1);
    sair(std::string("exec ") + argv[i + 1] + ": " + std::strerror(errno));
}
