#include "server/acervo/tabela_csv.h"

#include "server/acervo/ler_csv.h"
#include "server/base/caracteres.h"
#include "server/base/utf8.h"

#include <algorithm>

namespace servidor {

std::string_view apararCampo(std::string_view t)
{
    return aparar(apararFim(t, " \t\r"));
}

std::vector<std::string_view> cortarCampos(std::string_view linha)
{
    std::vector<std::string_view> campos;
    std::size_t inicio = 0;
    for (;;) {
        const auto fim = linha.find(';', inicio);
        campos.push_back(apararCampo(linha.substr(inicio, fim == std::string_view::npos ? fim : fim - inicio)));
        if (fim == std::string_view::npos)
            return campos;
        inicio = fim + 1;
    }
}

bool textoLimpo(std::string_view t)
{
    for (std::size_t i = 0; i < t.size();) {
        const auto b = static_cast<unsigned char>(t[i]);
        const std::size_t n = sequenciaUtf8(t, i);
        if (n == 0 || b < 0x20 || b == 0x7f || (n > 1 && controleC1(t, i)))
            return false;
        i += n;
    }
    return true;
}

std::size_t caracteres(std::string_view t)
{
    return std::size_t(
        std::count_if(t.begin(), t.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

TabelaCsv::TabelaCsv(std::istream& entrada, std::vector<std::string> obrigatorias, std::vector<std::string> opcionais)
    : entrada_(entrada)
{
    if (!std::getline(entrada_, texto_)) {
        if (entrada_.bad())
            throw ErroCsv(1, "erro de leitura do arquivo");
        throw ErroCsv(1, "arquivo vazio: falta o cabeçalho");
    }
    std::string_view linha = apararCampo(texto_);
    if (linha.starts_with("\xEF\xBB\xBF"))
        linha.remove_prefix(3);
    std::vector<std::string> nomes = std::move(obrigatorias);
    const std::size_t exigidas = nomes.size();
    nomes.insert(nomes.end(), opcionais.begin(), opcionais.end());
    posicao_.assign(nomes.size(), std::nullopt);
    const auto campos = cortarCampos(linha);
    campos_ = campos.size();
    for (std::size_t i = 0; i < campos.size(); ++i) {
        const auto it = std::find(nomes.begin(), nomes.end(), campos[i]);
        if (it == nomes.end())
            throw ErroCsv(1, "coluna desconhecida no cabeçalho: " + citarCampo(campos[i]));
        auto& p = posicao_[std::size_t(it - nomes.begin())];
        if (p)
            throw ErroCsv(1, "coluna repetida no cabeçalho: " + citarCampo(campos[i]));
        p = i;
    }
    for (std::size_t k = 0; k < exigidas; ++k)
        if (!posicao_[k])
            throw ErroCsv(1, "falta a coluna " + nomes[k] + " no cabeçalho");
}

bool TabelaCsv::proxima()
{
    while (std::getline(entrada_, texto_)) {
        ++numero_;
        if (apararCampo(texto_).empty())
            continue;
        valores_ = cortarCampos(texto_);
        erro_.reset();
        if (valores_.size() != campos_)
            erro_ = std::to_string(valores_.size()) + " campos em vez de " + std::to_string(campos_);
        return true;
    }
    // Without this a read error midway would pass for the end of the file.
    if (entrada_.bad())
        throw ErroCsv(numero_ + 1, "erro de leitura do arquivo");
    return false;
}

std::string_view TabelaCsv::campo(std::size_t coluna) const
{
    const auto& p = posicao_[coluna];
    return p && !erro_ ? valores_[*p] : std::string_view();
}

}  // namespace servidor
