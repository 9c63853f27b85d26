// jet_read_once READER FILE: reads the Jet file's Category table once through the reader, as the window
// does, and says how it went; the tests kill it on the way. jet_read_once --unfiltered PROGRAM runs the
// program as the reader is run but without its filters, as a reader that got round them would be.
// jet_read_once --refused READER FILE reads as a program would in a container whose own filter refuses
// its processes a system-call filter.
#include "files/ChildProcess.h"
#include "files/JetReaderProcess.h"
#include "model/NumberedError.h"

#include <seccomp.h>

#include <sys/prctl.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace {
bool refuseFilters()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    const bool refused = filter && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(seccomp), 0) == 0 &&
                         seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(prctl), 1,
                                          SCMP_A0(SCMP_CMP_EQ, PR_SET_SECCOMP)) == 0 &&
                         seccomp_load(filter) == 0;
    seccomp_release(filter);
    return refused;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && argv[1] == std::string_view("--refused")) {
        if (!refuseFilters())
            return 2;
        ++argv;
    } else if (argc != 3) {
        return 2;
    }
    if (argv[1] == std::string_view("--unfiltered")) {
        const ChildProcess::Limits limits{256u << 20, 60, {}, 1 << 20, 16};
        ChildProcess::run(QString::fromLocal8Bit(argv[2]), {}, limits);
        return 0;
    }
    try {
        JetReaderProcess::read(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                               {QStringLiteral("100"), QStringLiteral("Category")},
                               [](QByteArrayView) { return true; });
    } catch (const NumberedError &error) {
        std::printf("%d %s\n", error.number(), qPrintable(error.description()));
        return 1;
    }
    return 0;
}
