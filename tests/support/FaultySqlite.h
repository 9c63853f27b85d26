#pragma once

#include "files/SqliteApi.h"

#include <functional>

// SQLite's own calls, able to fail as a failing engine fails: every call that gives a result code is counted,
// and the one at a chosen count fails with a chosen code; the safety settings of a database being read can be
// refused, as an engine without them would refuse them.
namespace FaultySqlite {
const SqliteApi &api();

// From now on the call with that number fails with that result (0: none fails). A disk error by default;
// SQLITE_CANTOPEN is what a folder or file without permission gives, which root cannot be made to meet.
void failAtCall(int call, int result = SQLITE_IOERR);
// From now on nothing fails, and the action runs just before the call with that number: what another program
// does to the file at that moment of a read.
void beforeCall(int call, std::function<void()> action);
// Calls since the last failAtCall or beforeCall.
int callCount();
void refuseSafetySettings(bool refuse);
// Nothing fails, nothing is refused.
void reset();
} // namespace FaultySqlite
