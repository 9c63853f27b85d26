#pragma once

#include "files/SqliteApi.h"

// SQLite's own calls, able to fail as a failing engine fails: every call that gives a result code is counted,
// and the one at a chosen count fails with a chosen code; the safety settings of a database being read can be
// refused, as an engine without them would refuse them.
namespace FaultySqlite {
const SqliteApi &api();

// From now on the call with that number fails with that result (0: none fails). A disk error by default;
// SQLITE_CANTOPEN is what a folder or file without permission gives, which root cannot be made to meet.
void failAtCall(int call, int result = SQLITE_IOERR);
// Calls since the last failAtCall.
int callCount();
void refuseSafetySettings(bool refuse);
// Nothing fails, nothing is refused.
void reset();
} // namespace FaultySqlite
