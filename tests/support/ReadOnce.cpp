// jet_read_once READER FILE: reads the Jet file's Category table once through the reader, as the window
// does, and says how it went; the tests kill it on the way. jet_read_once --unfiltered PROGRAM runs the
// program as the reader is run but without its filters, as a reader that got round them would be.
#include "files/ChildProcess.h"
#include "files/JetReaderProcess.h"
#include "model/NumberedError.h"

#include <cstdio>
#include <string_view>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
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
