// What stands in for the index on the pools' codes while a large import
// writes: every pool put in is found again, through places taken by others
// and after the table has grown, and pools that share a hash are each
// offered to the caller in turn until one is taken.

#include "server/acervo/codigos_em_memoria.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using servidor::CodigosEmMemoria;

namespace {

// Every id under `hash` that procurar offers before it stops, asking for `quero`.
std::vector<std::int64_t> oferecidos(const CodigosEmMemoria& c, std::uint32_t hash, std::int64_t quero,
                                     std::optional<std::int64_t>& achado)
{
    std::vector<std::int64_t> v;
    achado = c.procurar(hash, [&](std::int64_t id) {
        v.push_back(id);
        return id == quero;
    });
    return v;
}

TEST(CodigosEmMemoria, MesmoHashOfereceCadaUmAteOCerto)
{
    CodigosEmMemoria c(100);
    // Three pools under one hash, one under another whose place is the
    // same, and one under a hash beside it.
    c.acrescentar(7, 100);
    c.acrescentar(7, 105);
    c.acrescentar(7 + (1u << 20), 101);
    c.acrescentar(8, 102);
    c.acrescentar(7, 110);
    const struct {
        std::uint32_t hash;
        std::int64_t quero;
        std::optional<std::int64_t> achado;
        std::vector<std::int64_t> oferecidos;
    } casos[] = {
        {7, 100, 100, {100}},
        {7, 105, 105, {100, 105}},
        {7, 110, 110, {100, 105, 110}},
        {7, 999, std::nullopt, {100, 105, 110}},  // not there: each with the hash offered, none taken
        {7 + (1u << 20), 101, 101, {101}},
        {8, 102, 102, {102}},
        {9, 102, std::nullopt, {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::to_string(caso.hash) + " / " + std::to_string(caso.quero));
        std::optional<std::int64_t> achado;
        EXPECT_EQ(oferecidos(c, caso.hash, caso.quero, achado), caso.oferecidos);
        EXPECT_EQ(achado, caso.achado);
    }
    EXPECT_EQ(c.tamanho(), 5u);
}

// Through many growths, with hashes that crowd a few places: each pool is
// found under its own hash and under no other.
TEST(CodigosEmMemoria, CrescendoNadaSePerde)
{
    constexpr std::int64_t primeiro = 5'000'000'000;
    CodigosEmMemoria c(primeiro);
    std::map<std::int64_t, std::uint32_t> postos;
    for (std::int64_t i = 0; i < 50'000; ++i) {
        // Eight pools at a time share the low bits, which choose the place;
        // the high ones set them apart.
        const std::uint32_t hash = ((std::uint32_t(i / 8) * 2654435761u) & 0xffff) | std::uint32_t(i % 8) << 24;
        c.acrescentar(hash, primeiro + i * 3);
        postos[primeiro + i * 3] = hash;
    }
    EXPECT_EQ(c.tamanho(), postos.size());
    for (const auto& [id, hash] : postos) {
        ASSERT_EQ(c.procurar(hash, [&](std::int64_t x) { return x == id; }), id);
        ASSERT_EQ(c.procurar(hash ^ 0x80000000u, [&](std::int64_t x) { return x == id; }), std::nullopt) << id;
    }
}

TEST(CodigosEmMemoria, SoCabemIdsAPartirDoPrimeiroEAte2Elevado32)
{
    const CodigosEmMemoria c(1000);
    const struct {
        std::int64_t id;
        bool cabe;
    } casos[] = {
        {999, false}, {1000, true}, {1000 + 0xfffffffeLL, true}, {1000 + 0xffffffffLL, false}, {-5, false},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(c.cabe(caso.id), caso.cabe) << caso.id;
}

}  // namespace
