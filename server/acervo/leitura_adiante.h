#pragma once

#include "server/acervo/ler_csv.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace servidor {

// Reads and checks the CSV's lines on a thread of its own, a few batches
// ahead of the one that writes them: reading and parsing are a fifth of an
// import, and SQLite's writing can take no other thread. The batches come
// in the file's order, and so does an error of the reader (ErroCsv).
class LeituraAdiante final {
public:
    // `conferir` runs on the reader's thread for each line, before the line is handed over.
    LeituraAdiante(LeitorCsv& leitor, std::function<void(LinhaLida&)> conferir);
    ~LeituraAdiante();
    LeituraAdiante(const LeituraAdiante&) = delete;
    LeituraAdiante& operator=(const LeituraAdiante&) = delete;

    // The next lines, none at the end of the file; rethrows what stopped the reader.
    std::vector<LinhaLida> proximas();

private:
    void ler();
    // False when told to stop.
    bool entregar(std::vector<LinhaLida>&& lote);

    LeitorCsv& leitor_;
    std::function<void(LinhaLida&)> conferir_;
    std::mutex trava_;
    std::condition_variable mudou_;
    std::deque<std::vector<LinhaLida>> prontos_;
    std::exception_ptr erro_;
    bool fim_ = false;
    bool parar_ = false;
    std::thread linha_;
};

}  // namespace servidor
