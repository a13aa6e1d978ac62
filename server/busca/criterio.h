#pragma once

namespace servidor {

// The two rankings: right single picks ("Por Secos") or right matches ("Pontos Totais").
enum class Criterio { secos, pontos };

}  // namespace servidor
