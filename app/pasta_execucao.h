#pragma once

// Where XDG_RUNTIME_DIR is unset (after su or runuser, over ssh), Qt warns
// about it on every start and makes a folder of its own, before any of the
// program's code runs. The program's own private folder in the temporary
// folder, checked as the single-instance lock checks it, stands in for it:
// call before the QApplication is made.
void prepararPastaDeExecucao();
