#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <utility>

// Environment variables set for one test and put back as they were when it ends.
class Ambiente final {
public:
    Ambiente() = default;
    Ambiente(const Ambiente&) = delete;
    Ambiente& operator=(const Ambiente&) = delete;
    ~Ambiente();

    // Without a value the variable is removed.
    void definir(const char* nome, const std::optional<QByteArray>& valor);

private:
    QList<std::pair<const char*, std::optional<QByteArray>>> anteriores_;
};
