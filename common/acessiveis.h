#pragma once

// What a screen reader is told of the program's own widgets: a colour box and
// a label used as a button are buttons (not unnamed fillers or texts), whose
// actions are what the mouse does on them. Called by those widgets as they
// are made; installs itself once.
void instalarAcessiveis();
