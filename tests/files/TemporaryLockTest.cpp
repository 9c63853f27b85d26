// A save's temporary file is written by a process of its own that is stopped at each of its system calls; at
// every stop another save's clean-up tries to take the temporary, as it could at that very moment.
#include "files/ListingFiles.h"
#include "model/NumberedError.h"
#include "store/ListingTreeRows.h"
#include "support/SizedListing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <seccomp.h>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// What the writer's file system refuses, as one without unnamed files or without /proc does.
enum class Refused
{
    Nothing,
    UnnamedFiles,
    ProcLinks
};

void refuse(Refused what)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (what == Refused::UnnamedFiles) {
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EOPNOTSUPP), SCMP_SYS(open), 1,
                         SCMP_A1(SCMP_CMP_MASKED_EQ, O_TMPFILE, O_TMPFILE));
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EOPNOTSUPP), SCMP_SYS(openat), 1,
                         SCMP_A2(SCMP_CMP_MASKED_EQ, O_TMPFILE, O_TMPFILE));
    } else {
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOENT), SCMP_SYS(linkat), 0);
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || seccomp_load(filter) != 0)
        ::_exit(3);
    seccomp_release(filter);
}

// Another save's clean-up: it removes the temporary whenever it can lock it, holding the lock for a number of
// the writer's system calls first, and gives up after a number of removals.
struct CleanUp
{
    void step()
    {
        if (!held.isOpen() && taken < takes) {
            FileHandle file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
            if (file.isOpen() && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
                held = std::move(file);
                heldFor = 0;
                ++taken;
            }
        }
        if (held.isOpen() && heldFor++ >= holdFor) {
            ::unlink(name.constData());
            held = FileHandle();
        }
    }

    QByteArray name;
    int holdFor = 0;
    int takes = 2;
    int taken = 0;
    int heldFor = 0;
    FileHandle held;
};

// Writes the listing in a traced child, giving the clean-up its moment at every system call; the child's exit
// status, with what it said on failure.
int writeTraced(const QString &path, const ListingRows &rows, Refused refused, CleanUp &cleanUp, QString &said)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::close(report[0]);
        ::umask(027);
        if (refused != Refused::Nothing)
            refuse(refused);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        try {
            const FileHandle written = ListingFiles().write(path, rows);
            ::_exit(written.isOpen() ? 0 : 2);
        } catch (const NumberedError &error) {
            const QByteArray text = error.description().toUtf8();
            (void)!::write(report[1], text.constData(), static_cast<size_t>(text.size()));
            ::_exit(1);
        }
    }
    ::close(report[1]);
    int status = 0;
    ::waitpid(writer, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, writer, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int signal = 0;
    while (::ptrace(PTRACE_SYSCALL, writer, nullptr, signal) == 0 && ::waitpid(writer, &status, 0) == writer &&
           WIFSTOPPED(status)) {
        signal = WSTOPSIG(status) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(status);
        if (signal == 0)
            cleanUp.step();
    }
    cleanUp.held = FileHandle();
    char text[512];
    const ssize_t size = ::read(report[0], text, sizeof text);
    said = QString::fromUtf8(text, size > 0 ? size : 0);
    ::close(report[0]);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
} // namespace

// Where the file system makes a file without a name, the temporary is locked before it has one and no clean-up
// ever takes it; elsewhere it is made again after each clean-up that took it, and the save never hears of it.
TEST(TemporaryLockTest, NoCleanUpOfAnotherSaveMakesTheWriteOfATemporaryFail)
{
    struct Case
    {
        const char *name;
        Refused refused;
        int holdFor;
        int taken;
    };
    const Case cases[] = {
        {"unnamed file, then linked", Refused::Nothing, 0, 0},
        {"no unnamed files, quick clean-up", Refused::UnnamedFiles, 0, 2},
        {"no unnamed files, clean-up holding the lock", Refused::UnnamedFiles, 3, 2},
        {"no /proc to link from", Refused::ProcLinks, 3, 2},
    };
    NodeCollection tree;
    fillSizedListing(tree, QStringLiteral("writer"), 300);
    const ListingRows rows = ListingTreeRows::rowsOf(tree);
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral(".list.MDB.sorvix-0123456789abcdef.tmp"));
        CleanUp cleanUp;
        cleanUp.name = QFile::encodeName(path);
        cleanUp.holdFor = test.holdFor;
        QString said;
        EXPECT_EQ(writeTraced(path, rows, test.refused, cleanUp, said), 0) << said.toStdString();
        EXPECT_EQ(cleanUp.taken, test.taken);

        // A file the engine reads back whole, made as any new file is, alone in its folder.
        struct stat made
        {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &made), 0);
        EXPECT_TRUE(S_ISREG(made.st_mode));
        EXPECT_EQ(made.st_mode & 07777, 0640u);
        EXPECT_EQ(made.st_nlink, 1u);
        const std::optional<ListingRows> read = ListingFiles().read(path);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->title, rows.title);
        EXPECT_EQ(read->items.size(), rows.items.size());
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    }
}
