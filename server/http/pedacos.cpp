#include "server/http/pedacos.h"

#include "server/base/formato.h"
#include "server/http/cabeca.h"

#include <algorithm>

namespace servidor {

namespace {

bool controle(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7F;
}

constexpr unsigned digitosMaximos = 16;  // leading zeros included

}  // namespace

LeitorDePedacos::Passo LeitorDePedacos::continuar(std::string_view dados)
{
    Passo p;
    while (p.consumidos < dados.size()) {
        if (estado_ == Estado::dados) {
            const auto n = std::size_t(std::min<std::uint64_t>(faltam_, dados.size() - p.consumidos));
            p.consumidos += n;
            faltam_ -= n;
            if (faltam_ == 0)
                estado_ = Estado::crDosDados;
            continue;
        }
        const char c = dados[p.consumidos++];
        if (auto r = byte(c)) {
            p.recusa = std::move(r);
            return p;
        }
        if (terminou_) {
            p.fim = true;
            return p;
        }
    }
    return p;
}

std::optional<Recusa> LeitorDePedacos::fimDaLinhaDoTamanho()
{
    if (digitos_ == 0)
        return Recusa{400, "tamanho de pedaço ilegível"};
    if (tamanho_ == 0) {
        estado_ = Estado::trailer;
        return std::nullopt;
    }
    total_ += tamanho_;
    faltam_ = tamanho_;
    estado_ = Estado::dados;
    return std::nullopt;
}

std::optional<Recusa> LeitorDePedacos::byte(char c)
{
    if (estado_ == Estado::tamanho || estado_ == Estado::depoisDoTamanho || estado_ == Estado::extensao) {
        if (++linha_ > extensaoMaxima)
            return Recusa{400, "extensão de pedaço longa demais"};
    }
    switch (estado_) {
    case Estado::tamanho:
        if (const int v = valorHexa(c); v >= 0) {
            if (++digitos_ > digitosMaximos)
                return Recusa{400, "tamanho de pedaço ilegível"};
            tamanho_ = tamanho_ * 16 + unsigned(v);
            // Refused as soon as it is certain, before its data comes.
            if (tamanho_ > corpoMaximo_ - total_)
                return Recusa{413, "corpo longo demais"};
            return std::nullopt;
        }
        estado_ = Estado::depoisDoTamanho;
        [[fallthrough]];
    case Estado::depoisDoTamanho:
        if (c == ' ' || c == '\t')
            return std::nullopt;
        if (c == ';') {
            estado_ = Estado::extensao;
            return std::nullopt;
        }
        if (c == '\r') {
            estado_ = Estado::fimDoTamanho;
            return std::nullopt;
        }
        if (c == '\n')
            return fimDaLinhaDoTamanho();
        return Recusa{400, "tamanho de pedaço ilegível"};
    case Estado::extensao:
        if (c == '\r')
            estado_ = Estado::fimDoTamanho;
        else if (c == '\n')
            return fimDaLinhaDoTamanho();
        else if (controle(c))
            return Recusa{400, "byte de controle numa extensão de pedaço"};
        return std::nullopt;
    case Estado::fimDoTamanho:
        if (c != '\n')
            return Recusa{400, "fim de linha sem LF"};
        return fimDaLinhaDoTamanho();
    case Estado::dados:
        return std::nullopt;  // taken in bulk by continuar()
    case Estado::crDosDados:
        if (c == '\r') {
            estado_ = Estado::lfDosDados;
            return std::nullopt;
        }
        if (c != '\n')
            return Recusa{400, "pedaço maior do que o seu tamanho"};
        [[fallthrough]];
    case Estado::lfDosDados:
        if (c != '\n')
            return Recusa{400, "fim de linha sem LF"};
        estado_ = Estado::tamanho;
        tamanho_ = 0;
        digitos_ = 0;
        linha_ = 0;
        return std::nullopt;
    case Estado::trailer:
        if (++trailerLido_ > trailerMaximo)
            return Recusa{431, "trailer longo demais"};
        if (c != '\n') {
            trailer_ += c;
            return std::nullopt;
        }
        if (!trailer_.empty() && trailer_.back() == '\r')
            trailer_.pop_back();
        if (trailer_.empty()) {
            terminou_ = true;  // the blank line: the body is over
            return std::nullopt;
        }
        if (trailer_.find('\r') != std::string::npos)
            return Recusa{400, "CR solto no meio de uma linha"};
        if (auto r = conferirCampo(trailer_))
            return r;
        trailer_.clear();
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace servidor
