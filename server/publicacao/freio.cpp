#include "server/publicacao/freio.h"

#include "server/publicacao/enderecos.h"

#include <algorithm>

namespace servidor {

namespace {

std::string par(std::string_view endereco, std::string_view loterica)
{
    std::string t = chaveDoEndereco(endereco);
    t += '\0';
    t += loterica;
    return t;
}

std::chrono::seconds arredondarParaCima(std::chrono::steady_clock::duration d)
{
    const auto s = std::chrono::ceil<std::chrono::seconds>(d);
    return std::max(s, std::chrono::seconds(1));
}

}  // namespace

Freio::Conta* Freio::Tabela::achar(const std::string& chave, Instante agora, std::chrono::seconds memoria)
{
    esquecer(agora, memoria);
    const auto it = indice_.find(chave);
    return it == indice_.end() ? nullptr : &it->second->second;
}

void Freio::Tabela::somar(const std::string& chave, Instante agora, std::chrono::seconds memoria, std::size_t maximo)
{
    esquecer(agora, memoria);
    auto it = indice_.find(chave);
    if (it == indice_.end()) {
        while (!ordem_.empty() && indice_.size() >= maximo) {
            indice_.erase(ordem_.front().first);
            ordem_.pop_front();
        }
        ordem_.emplace_back(chave, Conta{});
        it = indice_.emplace(chave, std::prev(ordem_.end())).first;
    } else {
        ordem_.splice(ordem_.end(), ordem_, it->second);
    }
    Conta& c = it->second->second;
    ++c.falhas;
    c.ultima = agora;
}

void Freio::Tabela::apagar(const std::string& chave)
{
    if (const auto it = indice_.find(chave); it != indice_.end()) {
        ordem_.erase(it->second);
        indice_.erase(it);
    }
}

void Freio::Tabela::esquecer(Instante agora, std::chrono::seconds memoria)
{
    while (!ordem_.empty() && agora - ordem_.front().second.ultima > memoria) {
        indice_.erase(ordem_.front().first);
        ordem_.pop_front();
    }
}

Freio::Freio(RegrasDoFreio regras, Relogio relogio) : regras_(regras), relogio_(std::move(relogio)) {}

std::chrono::seconds Freio::esperaDe(unsigned falhas, unsigned livres, std::chrono::seconds maxima) const
{
    if (falhas <= livres)
        return std::chrono::seconds(0);
    // Doubling past 2^20 s is past any maximum: the shift stays small.
    const unsigned dobras = std::min(falhas - livres - 1, 20u);
    return std::min(maxima, regras_.primeiraEspera * (std::int64_t(1) << dobras));
}

std::chrono::seconds Freio::espera(std::string_view endereco, std::string_view loterica)
{
    const Instante agora = relogio_();
    const std::lock_guard trava(trava_);
    auto ate = agora;
    if (const Conta* e = porEndereco_.achar(chaveDoEndereco(endereco), agora, regras_.memoria))
        ate = std::max(ate, e->ultima
                                + esperaDe(e->falhas, regras_.falhasLivresPorEndereco, regras_.esperaMaximaDoEndereco));
    // The shop's count sets the wait; it runs from this address's own last
    // failure there, so that other addresses failing cannot stretch it.
    if (const Conta* p = porPar_.achar(par(endereco, loterica), agora, regras_.memoria)) {
        if (const Conta* l = porLoterica_.achar(std::string(loterica), agora, regras_.memoria))
            ate = std::max(
                ate, p->ultima + esperaDe(l->falhas, regras_.falhasLivresPorLoterica, regras_.esperaMaximaDaLoterica));
    }
    return ate > agora ? arredondarParaCima(ate - agora) : std::chrono::seconds(0);
}

void Freio::falhou(std::string_view endereco, std::string_view loterica)
{
    const Instante agora = relogio_();
    const std::lock_guard trava(trava_);
    porEndereco_.somar(chaveDoEndereco(endereco), agora, regras_.memoria, regras_.entradasMaximas);
    porLoterica_.somar(std::string(loterica), agora, regras_.memoria, regras_.entradasMaximas);
    porPar_.somar(par(endereco, loterica), agora, regras_.memoria, regras_.entradasMaximas);
}

void Freio::acertou(std::string_view endereco, std::string_view loterica)
{
    const std::lock_guard trava(trava_);
    porEndereco_.apagar(chaveDoEndereco(endereco));
    porPar_.apagar(par(endereco, loterica));
}

std::size_t Freio::entradas() const
{
    const std::lock_guard trava(trava_);
    return porEndereco_.tamanho() + porLoterica_.tamanho() + porPar_.tamanho();
}

}  // namespace servidor
