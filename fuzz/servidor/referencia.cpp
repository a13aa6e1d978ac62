#include "fuzz/servidor/referencia.h"

// GCC under the sanitizers takes an empty boost::optional that Beast returns
// for one that may be read unset.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/rfc7230.hpp>

#include <limits>

namespace juiz {

namespace {

namespace http = boost::beast::http;
using boost::beast::error_code;
using boost::beast::string_view;

std::string texto(string_view s)
{
    return std::string(s.data(), s.size());
}

// Keeps what Beast reads, field by field in the order they came (its own
// message container groups fields of one name together).
class Leitor final : public http::basic_parser<true> {
public:
    explicit Leitor(LeituraDeReferencia& l) : l_(l) {}

private:
    void on_request_impl(http::verb, string_view metodo, string_view alvo, int versao, error_code&) override
    {
        l_.linhaLida = true;
        l_.metodo = texto(metodo);
        l_.alvo = texto(alvo);
        l_.versao = versao;
    }
    void on_response_impl(int, string_view, int, error_code&) override {}
    void on_field_impl(http::field, string_view nome, string_view valor, error_code&) override
    {
        l_.campos.emplace_back(texto(nome), texto(valor));
    }
    void on_header_impl(error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
    std::size_t on_body_impl(string_view s, error_code&) override
    {
        l_.corpo.append(s.data(), s.size());
        return s.size();
    }
    void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, string_view s, error_code&) override
    {
        l_.corpo.append(s.data(), s.size());
        return s.size();
    }
    void on_finish_impl(error_code&) override {}

    LeituraDeReferencia& l_;
};

}  // namespace

LeituraDeReferencia lerComReferencia(std::string_view bytes, std::uint64_t corpoMaximo)
{
    LeituraDeReferencia l;
    Leitor leitor(l);
    // Our own bound on heads is judged apart: Beast's must not come first.
    leitor.header_limit(std::numeric_limits<std::uint32_t>::max());
    leitor.body_limit(corpoMaximo);
    // Not eager until the head is taken, so that where it ends is seen.
    leitor.eager(false);
    std::size_t usados = 0;
    for (;;) {
        error_code erro;
        const std::size_t n = leitor.put(boost::asio::const_buffer(bytes.data() + usados, bytes.size() - usados), erro);
        usados += n;
        if (leitor.is_header_done() && !l.cabecaLida) {
            l.cabecaLida = true;
            l.chunked = leitor.chunked();
            l.manter = leitor.keep_alive();
            leitor.eager(true);
        }
        if (erro == http::error::need_more) {
            if (n == 0)
                return l;
            continue;
        }
        if (erro) {
            l.fim = LeituraDeReferencia::Fim::recusado;
            l.erro = erro.message();
            return l;
        }
        if (leitor.is_done()) {
            l.fim = LeituraDeReferencia::Fim::inteiro;
            l.bytes = usados;
            return l;
        }
        if (n == 0)
            return l;
    }
}

bool listaDeTokensDaReferencia(std::string_view valor)
{
    return http::validate_list(http::opt_token_list{string_view(valor.data(), valor.size())});
}

}  // namespace juiz
