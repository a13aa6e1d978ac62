#pragma once

// The rules that every CSV of the store follows, whatever its columns:
// UTF-8, fields separated by ";", a header naming the columns in any order,
// LF or CR LF, a byte-order mark accepted, blank lines skipped, spaces and
// tabs around a field ignored. README-csv.md gives them to the operator.

#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace servidor {

// A file that cannot be read as a whole: no header, a bad header, a read error.
class ErroCsv final : public std::runtime_error {
public:
    ErroCsv(std::int64_t linha, const std::string& motivo) : std::runtime_error(motivo), linha_(linha) {}
    std::int64_t linha() const { return linha_; }

private:
    std::int64_t linha_;
};

// Without the spaces and tabs around it, and the CR of a CR LF.
std::string_view apararCampo(std::string_view t);
// The fields of a line, each trimmed.
std::vector<std::string_view> cortarCampos(std::string_view linha);
// Valid UTF-8 with no control character (C0, DEL or C1).
bool textoLimpo(std::string_view t);
// Characters, not bytes, of a text that is valid UTF-8.
std::size_t caracteres(std::string_view t);

// A CSV of named columns, read line by line.
class TabelaCsv final {
public:
    // Reads the header; throws ErroCsv (line 1) when it is missing, names a
    // column twice, names one that is not listed or leaves out one of `obrigatorias`.
    TabelaCsv(std::istream& entrada, std::vector<std::string> obrigatorias, std::vector<std::string> opcionais = {});

    // Column k: obrigatorias first, then opcionais. An optional one may be absent.
    bool tem(std::size_t coluna) const { return posicao_[coluna].has_value(); }

    // Moves to the next line that is not blank; false at the end of the file.
    // Throws ErroCsv when the file stops being readable.
    bool proxima();
    std::int64_t numero() const { return numero_; }  // counted from 1, the header included
    // Why the line cannot be read, when it has not as many fields as the header.
    const std::optional<std::string>& erro() const { return erro_; }
    // The field of column k in this line, trimmed; valid until the next line.
    std::string_view campo(std::size_t coluna) const;

private:
    std::istream& entrada_;
    std::vector<std::optional<std::size_t>> posicao_;
    std::size_t campos_ = 0;
    std::int64_t numero_ = 1;
    std::string texto_;
    std::vector<std::string_view> valores_;
    std::optional<std::string> erro_;
};

}  // namespace servidor
