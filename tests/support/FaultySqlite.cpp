/*
 * Fills a table of SQLite's entry points in which chosen calls pass through a counter before they
 * reach the engine. One plan, shared by all the wrappers and kept in this file, decides by call
 * number whether an action runs first and whether the call fails with a set code. A failed call
 * never reaches SQLite. Tests change the plan between calls, while the table itself is built once.
 */
#include "support/FaultySqlite.h"

#include <cstdarg>
#include <utility>

namespace {
struct Plan
{
    int calls = 0;
    int failAt = 0;
    int result = SQLITE_IOERR;
    bool refuseSettings = false;
    int actAt = 0;
    std::function<void()> action;
};
Plan plan;

// Calls are numbered from 1, so 0 in actAt or failAt matches none.
bool failsNow()
{
    if (++plan.calls == plan.actAt)
        plan.action();
    return plan.calls == plan.failAt;
}

template<auto Real>
struct Counted;
template<typename... Args, int (*Real)(Args...)>
struct Counted<Real>
{
    static int call(Args... args) { return failsNow() ? plan.result : Real(args...); }
};

// Every setting the program makes takes a value and where to put what the setting then is.
int dbConfig(sqlite3 *db, int op, ...)
{
    // Settings bypass the counter, so they do not shift the call numbers.
    va_list arguments;
    va_start(arguments, op);
    const int value = va_arg(arguments, int);
    int *now = va_arg(arguments, int *);
    va_end(arguments);
    return plan.refuseSettings ? SQLITE_ERROR : sqlite3_db_config(db, op, value, now);
}

SqliteApi makeApi()
{
    SqliteApi api;
#define SORVIX_SQLITE_REAL(name) api.name = &::sqlite3_##name;
    // This comes first, because the assignments below replace some of the entries it fills.
    SORVIX_SQLITE_CALLS(SORVIX_SQLITE_REAL)
#undef SORVIX_SQLITE_REAL
    api.bind_int = &Counted<&::sqlite3_bind_int>::call;
    api.bind_text64 = &Counted<&::sqlite3_bind_text64>::call;
    api.close = &Counted<&::sqlite3_close>::call;
    api.exec = &Counted<&::sqlite3_exec>::call;
    api.open_v2 = &Counted<&::sqlite3_open_v2>::call;
    api.prepare_v2 = &Counted<&::sqlite3_prepare_v2>::call;
    api.reset = &Counted<&::sqlite3_reset>::call;
    api.step = &Counted<&::sqlite3_step>::call;
    api.vfs_register = &Counted<&::sqlite3_vfs_register>::call;
    api.db_config = &dbConfig;
    return api;
}
} // namespace

namespace FaultySqlite {
const SqliteApi &api()
{
    static const SqliteApi faulty = makeApi();
    return faulty;
}

// Unlike beforeCall, which replaces the whole plan, this keeps refused settings and a planned
// action.
void failAtCall(int call, int result)
{
    plan.calls = 0;
    plan.failAt = call;
    plan.result = result;
}

void beforeCall(int call, std::function<void()> action)
{
    plan = Plan{};
    plan.actAt = call;
    plan.action = std::move(action);
}

int callCount()
{
    return plan.calls;
}

void refuseSafetySettings(bool refuse)
{
    plan.refuseSettings = refuse;
}

void reset()
{
    plan = Plan{};
}
} // namespace FaultySqlite
