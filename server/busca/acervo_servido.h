#pragma once

#include "server/busca/acervo.h"

#include <atomic>
#include <memory>

namespace servidor {

// The pools being served. A request takes the set once and answers from it
// to the end; a reload puts a whole new set in its place in one step, and
// the old one goes when its last request is done.
class AcervoServido final {
public:
    explicit AcervoServido(std::shared_ptr<const Acervo> inicial) : atual_(std::move(inicial)) {}

    std::shared_ptr<const Acervo> atual() const { return atual_.load(std::memory_order_acquire); }
    void trocar(std::shared_ptr<const Acervo> novo) { atual_.store(std::move(novo), std::memory_order_release); }

private:
    std::atomic<std::shared_ptr<const Acervo>> atual_;
};

}  // namespace servidor
