#pragma once

#include <span>
#include <string_view>

namespace servidor::nomes {

struct Cidade final {
    std::string_view nome;
    std::string_view uf;
    std::string_view ddd;
};

std::span<const std::string_view> clubes();
std::span<const Cidade> cidades();
std::span<const std::string_view> lotericas();  // after "Lotérica "
std::span<const std::string_view> logradouros();
std::span<const std::string_view> bairros();

}  // namespace servidor::nomes
