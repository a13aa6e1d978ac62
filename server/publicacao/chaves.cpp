#include "server/publicacao/chaves.h"

#include "server/acervo/esquema.h"
#include "server/acervo/ler_csv.h"

#include <sodium.h>

#include <ctime>
#include <stdexcept>

namespace servidor {

namespace {

void iniciarSodium()
{
    // Safe to call from any thread, any number of times.
    if (::sodium_init() < 0)
        throw std::runtime_error("libsodium não pôde começar (sem acesso ao gerador de números do kernel)");
}

// Stands in for the hash of a shop without a key, so that checking one
// costs what checking any other does. No key hashes to it that anyone can find.
const std::string hashDeNenhuma(64, '0');

bool lotericaExiste(Banco& banco, const std::string& loterica)
{
    return banco.preparar("SELECT 1 FROM loterica WHERE codigo = ?1").ligar(1, loterica).passo();
}

bool lotericaRemovida(Banco& banco, const std::string& loterica)
{
    return banco.preparar("SELECT 1 FROM loterica WHERE codigo = ?1 AND removida = 1").ligar(1, loterica).passo();
}

bool temChave(Banco& banco, const std::string& loterica)
{
    return banco.preparar("SELECT 1 FROM chave_publicacao WHERE loterica = ?1").ligar(1, loterica).passo();
}

bool guardaChaves(Banco& banco)
{
    return banco.preparar("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'chave_publicacao'").passo();
}

void gravarHash(Banco& banco, const std::string& loterica, const std::string& chave)
{
    banco
        .preparar("INSERT INTO chave_publicacao (loterica, hash, criada) VALUES (?1, ?2, ?3) "
                  "ON CONFLICT (loterica) DO UPDATE SET hash = excluded.hash, criada = excluded.criada")
        .ligar(1, loterica)
        .ligar(2, hashDaChave(chave))
        .ligar(3, std::int64_t(std::time(nullptr)))
        .executar();
}

enum class SeJaTem { recusar, trocar };

std::string gravarNova(Banco& banco, const std::string& loterica, SeJaTem seJaTem)
{
    atualizarEsquema(banco);
    Transacao t(banco, Transacao::Tipo::escrita);
    if (!lotericaExiste(banco, loterica))
        throw ErroBanco("lotérica desconhecida: " + citarCampo(loterica));
    if (lotericaRemovida(banco, loterica))
        throw ErroBanco("lotérica removida: " + citarCampo(loterica));
    const bool tem = temChave(banco, loterica);
    if (tem && seJaTem == SeJaTem::recusar)
        throw ErroBanco("a lotérica " + citarCampo(loterica)
                        + " já tem chave; para dar-lhe outra e invalidar a atual, use chaves trocar");
    if (!tem && seJaTem == SeJaTem::trocar)
        throw ErroBanco("a lotérica " + citarCampo(loterica) + " não tem chave a trocar; use chaves criar");
    std::string chave = novaChave();
    gravarHash(banco, loterica, chave);
    t.confirmar();
    return chave;
}

}  // namespace

std::string novaChave()
{
    iniciarSodium();
    unsigned char bytes[bytesDaChave];
    ::randombytes_buf(bytes, sizeof bytes);
    char texto[caracteresDaChave + 1];
    ::sodium_bin2base64(texto, sizeof texto, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    ::sodium_memzero(bytes, sizeof bytes);
    std::string chave(texto, caracteresDaChave);
    ::sodium_memzero(texto, sizeof texto);
    return chave;
}

std::string hashDaChave(std::string_view chave)
{
    iniciarSodium();
    unsigned char h[crypto_generichash_BYTES];
    ::crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(chave.data()), chave.size(), nullptr, 0);
    char hexa[2 * sizeof h + 1];
    ::sodium_bin2hex(hexa, sizeof hexa, h, sizeof h);
    return std::string(hexa, 2 * sizeof h);
}

std::string criarChave(Banco& banco, const std::string& loterica)
{
    return gravarNova(banco, loterica, SeJaTem::recusar);
}

std::string trocarChave(Banco& banco, const std::string& loterica)
{
    return gravarNova(banco, loterica, SeJaTem::trocar);
}

void revogarChave(Banco& banco, const std::string& loterica)
{
    atualizarEsquema(banco);
    Transacao t(banco, Transacao::Tipo::escrita);
    banco.preparar("DELETE FROM chave_publicacao WHERE loterica = ?1").ligar(1, loterica).executar();
    if (banco.mudancas() == 0)
        throw ErroBanco(lotericaExiste(banco, loterica) ? "a lotérica " + citarCampo(loterica) + " não tem chave"
                                                        : "lotérica desconhecida: " + citarCampo(loterica));
    t.confirmar();
}

std::vector<ChaveGuardada> listarChaves(Banco& banco)
{
    verificarEsquema(banco);
    std::vector<ChaveGuardada> chaves;
    if (!guardaChaves(banco))
        return chaves;
    Instrucao st = banco.preparar("SELECT loterica, criada FROM chave_publicacao ORDER BY loterica");
    while (st.passo())
        chaves.push_back({st.texto(0), st.inteiro(1)});
    return chaves;
}

bool conferirChave(Banco& banco, const std::string& loterica, std::string_view chave)
{
    const std::string dada = hashDaChave(chave);
    std::string guardada = hashDeNenhuma;
    bool achada = false;
    if (guardaChaves(banco)) {
        // A removed shop keeps its key only for the day it is imported again.
        Instrucao st = banco.preparar("SELECT k.hash FROM chave_publicacao k JOIN loterica l ON l.codigo = k.loterica "
                                      "WHERE k.loterica = ?1 AND l.removida = 0");
        st.ligar(1, loterica);
        if (st.passo() && st.vista(0).size() == dada.size()) {
            guardada = st.texto(0);
            achada = true;
        }
    }
    const bool iguais = ::sodium_memcmp(dada.data(), guardada.data(), dada.size()) == 0;
    return achada && iguais;
}

}  // namespace servidor
