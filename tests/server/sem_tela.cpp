#include <cstdlib>

namespace {

// The shared test main makes a QApplication. ctest gives it the offscreen
// platform; a direct run of this executable, without a display, would not.
const bool semTela = [] { return ::setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0; }();

}  // namespace
