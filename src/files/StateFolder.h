#pragma once

#include <QString>

// The desktop's place for state that outlives a program: $XDG_STATE_HOME/sorvix, by default
// ~/.local/state/sorvix.
QString stateFolder();
