// jet_read_once READER FILE: reads the Jet file's Category table once through the reader, as the window
// does, and says how it went; the tests kill it on the way.
#include "files/JetReaderProcess.h"
#include "model/NumberedError.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    try {
        JetReaderProcess::read(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                               {QStringLiteral("100"), QStringLiteral("Category")});
    } catch (const NumberedError &error) {
        std::printf("%d %s\n", error.number(), qPrintable(error.description()));
        return 1;
    }
    return 0;
}
