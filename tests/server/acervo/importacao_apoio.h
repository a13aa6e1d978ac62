#pragma once

#include "server/acervo/importar_csv.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ios>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

// A stream that fails after a number of bytes, as a disk that stops
// answering; it hands out `pedaco` bytes at a time, so that the failure can
// come inside a line or between batches of them. Like a file, it says its
// size when asked.
class LeituraQueFalha final : public std::streambuf {
public:
    LeituraQueFalha(std::string texto, std::size_t ate, std::size_t pedaco)
        : texto_(std::move(texto)), ate_(ate), pedaco_(pedaco)
    {}

protected:
    int_type underflow() override
    {
        if (lido_ >= ate_)
            throw std::ios_base::failure("disco");
        const std::size_t n = std::min(pedaco_, ate_ - lido_);
        setg(texto_.data() + lido_, texto_.data() + lido_, texto_.data() + lido_ + n);
        lido_ += n;
        return traits_type::to_int_type(*gptr());
    }
    pos_type seekoff(off_type desvio, std::ios_base::seekdir de, std::ios_base::openmode modo) override
    {
        const auto aqui = off_type(lido_) - off_type(egptr() - gptr());
        const off_type base = de == std::ios_base::beg ? 0 : de == std::ios_base::cur ? aqui : off_type(texto_.size());
        return seekpos(pos_type(base + desvio), modo);
    }
    pos_type seekpos(pos_type posicao, std::ios_base::openmode) override
    {
        if (posicao < 0 || std::size_t(posicao) > texto_.size())
            return pos_type(off_type(-1));
        lido_ = std::size_t(posicao);
        setg(texto_.data() + lido_, texto_.data() + lido_, texto_.data() + lido_);
        return posicao;
    }

private:
    std::string texto_;
    std::size_t ate_;
    std::size_t pedaco_;
    std::size_t lido_ = 0;
};

// The same lines refused, in the same order, for the same reasons.
inline void conferirRejeitadas(const std::vector<servidor::Rejeicao>& r,
                               const std::vector<servidor::Rejeicao>& esperadas)
{
    ASSERT_EQ(r.size(), esperadas.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].linha, esperadas[i].linha) << i;
        EXPECT_EQ(r[i].motivo, esperadas[i].motivo) << i;
    }
}

// The root page of the index on the pools' codes, 0 when there is none: an
// import that builds the index anew moves it.
inline std::int64_t raizDoIndiceDosCodigos(servidor::Banco& b)
{
    servidor::Instrucao st = b.preparar("SELECT rootpage FROM sqlite_schema WHERE name = 'bolao_por_codigo'");
    return st.passo() ? st.inteiro(0) : 0;
}

// A store with two shops, into which a test imports a CSV text.
class ImportacaoComDuasLotericas : public testing::Test {
protected:
    void SetUp() override
    {
        b.loterica("210034", "Lotérica Central");
        b.loterica("210071", "Lotérica da Praça");
    }
    servidor::RelatorioImportacao importar(const std::string& texto)
    {
        std::istringstream csv(texto);
        return servidor::importarCsv(b.banco(), csv, "boloes.csv");
    }
    teste::BancoDeTeste b;
};
