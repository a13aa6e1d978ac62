#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace servidor {

// The line of a file that wrote or kept each pool, by id. The pools it adds
// take the ids after the store's last one, in a row: those are kept by
// place, four bytes each; with `densoDesde`, so are the store's own from
// that id on, for a file about as large as the store. The others (and
// lines past 2³²) by id.
class LinhasDosBoloes final {
public:
    explicit LinhasDosBoloes(std::int64_t primeiroNovo, std::optional<std::int64_t> densoDesde = {})
        : base_(std::min(primeiroNovo, densoDesde.value_or(primeiroNovo))),
          porLugar_(std::size_t(primeiroNovo - base_), 0)
    {}

    // `linha` 0: the pool is written, but no line can name it again.
    void anotar(std::int64_t id, std::int64_t linha)
    {
        const std::int64_t lugar = id - base_;
        if (lugar >= 0 && linha <= std::numeric_limits<std::uint32_t>::max()) {
            if (lugar < std::int64_t(porLugar_.size())) {
                porLugar_[std::size_t(lugar)] = std::uint32_t(linha);
                return;
            }
            if (lugar == std::int64_t(porLugar_.size())) {
                porLugar_.push_back(std::uint32_t(linha));
                return;
            }
        }
        outros_.emplace(id, linha);
    }

    // 0 when the file has not written or kept the pool.
    std::int64_t linha(std::int64_t id) const
    {
        const std::int64_t lugar = id - base_;
        if (lugar >= 0 && lugar < std::int64_t(porLugar_.size()) && porLugar_[std::size_t(lugar)] != 0)
            return porLugar_[std::size_t(lugar)];
        const auto it = outros_.find(id);
        return it == outros_.end() ? 0 : it->second;
    }

private:
    std::int64_t base_;
    std::vector<std::uint32_t> porLugar_;
    std::unordered_map<std::int64_t, std::int64_t> outros_;
};

}  // namespace servidor
