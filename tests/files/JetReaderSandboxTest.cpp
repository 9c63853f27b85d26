#include "files/JetReaderProcess.h"
#include "model/NumberedError.h"
#include "store/OpenListing.h"
#include "support/JetListingWriter.h"
#include "support/ListingFixture.h"
#include "support/PeakMemory.h"
#include "support/Processes.h"
#include "support/SandboxSupport.h"

#include <QProcess>
#include <QRegularExpression>

#include <gmock/gmock.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stop_token>
#include <string_view>
#include <thread>
#include <vector>

namespace {
const QString damaged = QStringLiteral("Error Number:  3049 - The database '%1' is damaged and cannot be read.");
const QString notValid = QStringLiteral("'%1' is not a valid Sorvix database.  Please try again.");
const auto anyFrames = [](QByteArrayView) { return true; };

// Stand-in readers, each under the name of what it does, in a folder with the sandbox library beside them
// as the real reader has it, and "other", the file they aim at.
class JetReaderSandboxTest : public ListingFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("readers")));
        const QString library = QFileInfo(QStringLiteral(SORVIX_JET_READER))
                                    .dir()
                                    .filePath(QString::fromLatin1(JetReaderProcess::sandboxLibrary));
        ASSERT_TRUE(QFile::link(library, readerPath(QString::fromLatin1(JetReaderProcess::sandboxLibrary))));
        writeBytes(other, "another listing");
        otherPermissions = QFileInfo(other).permissions();
        writeBytes(listing, JetListingWriter::jet3(JetListingWriter::generated(2, 3)));
        folderBefore = everythingIn(folder.path());
    }

    QString readerPath(const QString &name) const { return pathOf(QStringLiteral("readers/") + name); }

    // Opens the listing with the stand-in that does `act`, as Open does, and gives what the person is told.
    std::string openWith(const QString &act, const QString &standIn = QStringLiteral(SORVIX_STANDIN_READER))
    {
        const QString reader = readerPath(act);
        QFile::link(standIn, reader);
        desktop.listingFiles().setJetReader(reader);
        desktop.chooseFile(listing);
        desktop.answerMessage();
        const std::size_t before = desktop.prompts().size();
        openListing(state);
        QFile::remove(reader);
        return desktop.prompts().size() > before ? desktop.prompts().back().text.toStdString() : std::string();
    }

    static QStringList everythingIn(const QString &path)
    {
        QStringList entries;
        QDirIterator all(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
        while (all.hasNext())
            entries << all.next();
        entries.sort();
        return entries;
    }

    void expectNothingChanged()
    {
        EXPECT_EQ(bytesOf(listing), JetListingWriter::jet3(JetListingWriter::generated(2, 3)));
        EXPECT_EQ(bytesOf(other), "another listing");
        EXPECT_EQ(QFileInfo(other).permissions(), otherPermissions);
        EXPECT_EQ(everythingIn(folder.path()), folderBefore);
        EXPECT_TRUE(childrenOf(::getpid()).empty());
    }

    const QString listing = pathOf(QStringLiteral("listing.MDB"));
    const QString other = readerPath(QStringLiteral("other"));
    QFileDevice::Permissions otherPermissions;
    QStringList folderBefore;
};
} // namespace

// A reader taken over by its file can do nothing but read it and answer: every other act kills it, and the
// file is damaged as far as the person is told. A stand-in that only reads its file shows what one that got
// through would give: a file that holds no listing.
TEST_F(JetReaderSandboxTest, EveryActOutsideReadingKillsTheReader)
{
    SKIP_WITHOUT_READER_SANDBOX();
    for (const char *act : {"open", "socket", "ptrace", "peek", "kill", "fork", "unlink", "rename", "chmod",
                            "ftruncate", "truncate", "setsid", "exec", "mprotect"}) {
        SCOPED_TRACE(act);
        EXPECT_EQ(openWith(QString::fromLatin1(act)), QString(damaged).arg(listing).toStdString());
        expectNothingChanged();
    }
    EXPECT_EQ(openWith(QStringLiteral("input")), QString(notValid).arg(listing).toStdString());
    expectNothingChanged();
}

namespace {
// What the program warns of while it lives: here only that a system refused Landlock to the reader.
class Warnings
{
public:
    Warnings() { previous = qInstallMessageHandler(&Warnings::take); }
    ~Warnings()
    {
        qInstallMessageHandler(previous);
        taken.clear();
    }
    static std::vector<std::string> taken;

private:
    static void take(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtWarningMsg && text.startsWith(QStringLiteral("The Jet reader ran held")))
            taken.push_back(text.toStdString());
    }
    QtMessageHandler previous;
};
std::vector<std::string> Warnings::taken;
} // namespace

// A reader linked statically never loads the sandbox library, so only what its starter set up holds it: it
// cannot clear its parent-death signal, exec once more, or open a file that is not one of its libraries. On a
// system that refuses Landlock, which the program then warns of, only its filter holds it, and that lets it
// open files for reading.
TEST_F(JetReaderSandboxTest, AStaticReaderIsHeldByWhatItsStarterSetUp)
{
    SKIP_WITHOUT_READER_SANDBOX();
    const QString standIn = QStringLiteral(SORVIX_STATIC_STANDIN);
    const Warnings warnings;
    for (const char *act : {"pdeathsig", "exec", "open"}) {
        SCOPED_TRACE(act);
        const std::string told = openWith(QString::fromLatin1(act), standIn);
        const bool refused = act != std::string_view("open") || Warnings::taken.empty();
        EXPECT_EQ(told, QString(refused ? damaged : notValid).arg(listing).toStdString())
            << testing::PrintToString(Warnings::taken);
        expectNothingChanged();
    }
    EXPECT_EQ(openWith(QStringLiteral("answer"), standIn), QString(notValid).arg(listing).toStdString());
    expectNothingChanged();
}

// A reader that got round its filters, cleared its parent-death signal and started a child of its own still
// ends with the program that started it, whether that program is killed or told to end.
TEST_F(JetReaderSandboxTest, AReaderAndWhatItStartedEndWithTheProgramThatStartedIt)
{
    const QString keep = readerPath(QStringLiteral("keep"));
    ASSERT_TRUE(QFile::link(QStringLiteral(SORVIX_STATIC_STANDIN), keep));
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal);
        QProcess program;
        program.start(QStringLiteral(SORVIX_JET_READ_ONCE), {QStringLiteral("--unfiltered"), keep});
        ASSERT_TRUE(program.waitForStarted());
        const auto pid = static_cast<pid_t>(program.processId());
        // Its keeper, the reader and the reader's child, where the system lets the reader have one.
        std::vector<pid_t> started;
        for (int i = 0; i < 300 && started.size() < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            started = descendantsOf(pid);
        }
        ASSERT_GE(started.size(), 2u);
        ::kill(pid, signal);
        ASSERT_TRUE(program.waitForFinished());
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        for (const pid_t process : started) {
            for (int i = 0; i < 200 && isRunning(process); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_FALSE(isRunning(process)) << process;
        }
    }
}

// Whatever a reader writes, the window keeps no more of it than the listing needs: a table written again and
// again, each time up to the rows' limit; thousands of columns the listing does not use; a text of 60 MiB. Each
// read runs in a test program started afresh, whose peak so far is its own start.
TEST_F(JetReaderSandboxTest, WhatAReaderWritesCostsNoMoreThanTheListingNeeds)
{
    SKIP_WITHOUT_READER_SANDBOX();
    const QByteArray peakRead = qgetenv("SORVIX_PEAK_READ");
    if (!peakRead.isEmpty()) {
        const long before = peakResidentKiB();
        const std::string said = openWith(QString::fromLatin1(peakRead));
        std::fprintf(stderr, "opened %d nodes, peak grew %ld KiB: %s\n", state.tvListing.count(),
                     peakResidentKiB() - before, said.c_str());
        return;
    }
    const struct
    {
        const char *act;
        int nodes;
        const char *said;
    } cases[] = {
        {"repeat", 1, "is damaged and cannot be read."},
        {"columns", 1000, ""},
        {"text", 1, "A text is longer than the 4096 characters a field holds."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.act);
        QProcess opener;
        startAfresh(opener, QStringLiteral("SORVIX_PEAK_READ"), QString::fromLatin1(c.act));
        ASSERT_TRUE(opener.waitForFinished(60000));
        const QRegularExpressionMatch figures =
            QRegularExpression(QStringLiteral("opened (\\d+) nodes, peak grew (\\d+) KiB: (.*)\n"))
                .match(QString::fromLocal8Bit(opener.readAllStandardError()));
        ASSERT_TRUE(figures.hasMatch());
        EXPECT_EQ(figures.captured(1).toInt(), c.nodes);
        EXPECT_TRUE(figures.captured(3).endsWith(QString::fromUtf8(c.said))) << figures.captured(3).toStdString();
        EXPECT_LT(figures.captured(2).toLong(), 64 << 10);
    }
}

// Whatever else the reader does wrong, the open ends within the reader's limits with a message that says
// what happened, and no reader is left.
TEST_F(JetReaderSandboxTest, AReaderThatMisbehavesGivesAMessageInTime)
{
    SKIP_WITHOUT_READER_SANDBOX();
    for (const char *setting : {"MDBOPTS", "MDB_JET3_CHARSET", "MDBICONV"})
        qputenv(setting, "set");
    // A reader that spins is cut off after its 3 seconds of work. A read the person can cancel has no wall clock
    // of its own, so on a busy machine those 3 seconds take longer: the bound only says that it never hangs.
    const QString cutOff = QStringLiteral("Error Number:  3035 - Reading '%1' was cut off after ");
    const struct
    {
        const char *act;
        QString message;
    } cases[] = {
        {"crash", damaged}, {"fail", damaged}, {"flood", damaged},        {"garbage", damaged},
        {"short", damaged}, {"spin", cutOff},  {"environment", notValid},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.act);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THAT(openWith(QString::fromLatin1(c.act)),
                    testing::StartsWith(QString(c.message).arg(listing).toStdString()));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
        expectNothingChanged();
    }
    for (const char *setting : {"MDBOPTS", "MDB_JET3_CHARSET", "MDBICONV"})
        qunsetenv(setting);
}

TEST_F(JetReaderSandboxTest, AReaderThatCannotStartOrBeSandboxedSaysSo)
{
    const QString missing = readerPath(QStringLiteral("no such reader"));
    desktop.listingFiles().setJetReader(missing);
    desktop.chooseFile(listing);
    desktop.answerMessage();
    openListing(state);
    EXPECT_EQ(
        desktop.prompts().back(),
        message(QStringLiteral("Error Number:  3000 - The Jet reader '%1' could not be started.").arg(missing), 48));

    // A reader without its sandbox library beside it reads nothing.
    const QString alone = pathOf(QStringLiteral("input"));
    QFile::link(QStringLiteral(SORVIX_STANDIN_READER), alone);
    desktop.listingFiles().setJetReader(alone);
    desktop.chooseFile(listing);
    desktop.answerMessage();
    openListing(state);
    EXPECT_EQ(desktop.prompts().back(),
              message(QStringLiteral("Error Number:  3000 - The Jet reader's sandbox could not be set up on this "
                                     "system, so '%1' was not read.")
                          .arg(listing),
                      48));
    QFile::remove(alone);

    // A step the system refuses is named, whether the reader's starter or the reader itself found it refused.
    const QString refused = QStringLiteral("The Jet reader's sandbox could not be set up on this system (%1), so "
                                           "'%2' was not read.");
    // The reader itself only gets that far where its starter could set up its part; elsewhere the system
    // already refuses what a container's filter is made to refuse here.
    const bool filtersAllowed = SandboxSupport::whyNoSystemCallFilter().empty();
    if (filtersAllowed) {
        EXPECT_EQ(openWith(QStringLiteral("unsealed"), QStringLiteral(SORVIX_STATIC_STANDIN)),
                  QStringLiteral("Error Number:  3000 - ")
                      .append(refused.arg(QStringLiteral("descriptor limit: Invalid argument"), listing))
                      .toStdString());
    }
    QStringList arguments{QStringLiteral(SORVIX_JET_READER), listing};
    if (filtersAllowed)
        arguments.prepend(QStringLiteral("--refused"));
    QProcess program;
    program.start(QStringLiteral(SORVIX_JET_READ_ONCE), arguments);
    ASSERT_TRUE(program.waitForFinished());
    EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardOutput()),
              QStringLiteral("3000 ")
                  .append(refused.arg(QStringLiteral("system-call filter: Operation not permitted"), listing))
                  .append(u'\n'));
    expectNothingChanged();
}

// A file that never ends (a named pipe held open here, as a stalled disk would): its read is cut off at the
// deadline and says so, a read asked to stop ends at once as cancelled, and when the program that reads it is
// killed, its reader goes with it.
TEST_F(JetReaderSandboxTest, AReadOfAStalledFileIsCutOffOrStoppedAndEndsWithItsProgram)
{
    SKIP_WITHOUT_READER_SANDBOX();
    const QString slow = pathOf(QStringLiteral("slow.MDB"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(slow).constData(), 0600), 0);
    QFile writer(slow);
    ASSERT_TRUE(writer.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    writer.write(JetListingWriter::jet3(JetListingWriter::generated(2, 3)).left(100));
    const auto start = std::chrono::steady_clock::now();
    try {
        JetReaderProcess::read(QStringLiteral(SORVIX_JET_READER), slow, {QStringLiteral("100")}, anyFrames);
        ADD_FAILURE() << "a stalled read gave an answer";
    } catch (const NumberedError &error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("Reading '%1' was cut off after 5 seconds; it is not a file this program can read "
                                 "in time.")
                      .arg(slow));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(7));
    EXPECT_TRUE(childrenOf(::getpid()).empty());

    std::stop_source stop;
    std::thread person([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.request_stop();
    });
    const auto asked = std::chrono::steady_clock::now();
    try {
        JetReaderProcess::read(QStringLiteral(SORVIX_JET_READER), slow, {QStringLiteral("100")}, anyFrames,
                               stop.get_token());
        ADD_FAILURE() << "a stopped read gave an answer";
    } catch (const NumberedError &error) {
        EXPECT_EQ(error.number(), ErrorNumber::CancelSelected);
    }
    person.join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    EXPECT_TRUE(childrenOf(::getpid()).empty());

    QProcess program;
    program.start(QStringLiteral(SORVIX_JET_READ_ONCE), {QStringLiteral(SORVIX_JET_READER), slow});
    ASSERT_TRUE(program.waitForStarted());
    std::vector<pid_t> readers;
    for (int i = 0; i < 300 && readers.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        readers = childrenOf(static_cast<pid_t>(program.processId()));
    }
    ASSERT_EQ(readers.size(), 1u);
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished());
    for (int i = 0; i < 200 && isRunning(readers[0]); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(isRunning(readers[0]));
}
