// A listing that another program rewrites while the window has it open is never saved over unasked.
#include "files/Files.h"
#include "listing/ListingCommands.h"
#include "model/NumberedError.h"
#include "store/ListingTreeRows.h"
#include "store/OpenListing.h"
#include "store/SaveListing.h"
#include "support/ListingFixture.h"
#include "support/SizedListing.h"

#include <QDir>

#include <seccomp.h>

#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Prompts = std::vector<ScriptedDesktop::Prompt>;
using Kind = ScriptedDesktop::PromptKind;

namespace {
QByteArray listingNamed(const QString &title)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("made.MDB"));
    NodeCollection tree;
    Listing::addTopLevelNode(tree).setText(title);
    Listing::newCategoryNode(tree, title + QStringLiteral(" category"));
    ListingFiles().write(path, ListingTreeRows::rowsOf(tree));
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes into the file as it is, keeping its inode: what an editor or a restore in place does.
void rewriteInPlace(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
    ::close(fd);
}

// Writes a new file beside it and renames it over, as sync clients do.
void renameOver(const QString &path, const QByteArray &bytes)
{
    const QString beside = path + QStringLiteral(".sync");
    QFile file(beside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ASSERT_EQ(std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()), 0);
}

class ListingVersionTest : public ListingFixture
{
protected:
    void SetUp() override
    {
        path = pathOf(QStringLiteral("family.MDB"));
        writeBytes(path, listingNamed(QStringLiteral("Ours")));
        openListingFile(state, path);
        ASSERT_EQ(state.dbName, path);
        categoryNode(QStringLiteral("Added here"));
        state.bSaved = false;
    }

    // The listing has a file of its own: Save writes it there without a dialog.
    void save() { saveListing(state); }

    QString title() { return desktop.listingFiles().read(path)->title; }

    ScriptedDesktop::Prompt changedQuestion() const
    {
        return {Kind::Message,
                QStringLiteral("'family.MDB' was changed by another program since you opened it."),
                304,
                QStringLiteral("Sorvix Edit..."),
                {"Save Anyway", "Save As...", "Cancel"}};
    }
    ScriptedDesktop::Prompt saveDialog(const QString &title) const { return {Kind::SaveFile, title, 0, {}}; }

    QString path;
};
} // namespace

// Saves of the window's own, and a file that is gone, are written without a question.
TEST_F(ListingVersionTest, TheWindowsOwnSavesAndARemovedFileAskNothing)
{
    save();
    categoryNode(QStringLiteral("Added again"));
    save();
    EXPECT_EQ(desktop.prompts(), Prompts());
    EXPECT_EQ(desktop.listingFiles().read(path)->categories.size(), 3u);

    ASSERT_TRUE(QFile::remove(path));
    save();
    EXPECT_EQ(desktop.prompts(), Prompts());
    EXPECT_TRUE(state.bSaved);
    EXPECT_EQ(desktop.listingFiles().read(path)->categories.size(), 3u);
}

// However the other program changed the file, Save asks; Cancel leaves its version byte for byte, Save Anyway
// writes the window's, and Save As writes the window's elsewhere and leaves the other version.
TEST_F(ListingVersionTest, SaveOverAnotherProgramsVersionAsksFirst)
{
    const QByteArray theirs = listingNamed(QStringLiteral("Theirs"));
    const struct
    {
        const char *name;
        std::function<void(const QString &)> change;
    } changes[] = {
        {"rewritten in place", [&](const QString &at) { rewriteInPlace(at, theirs); }},
        {"renamed over", [&](const QString &at) { renameOver(at, theirs); }},
        // The same size and the same time to the nanosecond: only the count of changes in its header differs.
        {"one change more, at the same time",
         [](const QString &at) {
             struct stat before
             {};
             ASSERT_EQ(::stat(QFile::encodeName(at).constData(), &before), 0);
             QByteArray bytes = bytesOf(at);
             bytes[27] = char(bytes[27] + 1);
             rewriteInPlace(at, bytes);
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(at).constData(), times, 0), 0);
         }},
        {"swapped for a link to another file",
         [&](const QString &at) {
             writeBytes(at + QStringLiteral(".other"), theirs);
             ASSERT_TRUE(QFile::remove(at));
             ASSERT_TRUE(QFile::link(at + QStringLiteral(".other"), at));
         }},
    };
    const QString elsewhere = pathOf(QStringLiteral("mine.MDB"));
    for (const auto &change : changes) {
        SCOPED_TRACE(change.name);
        for (const MessageAnswer answer : {MessageAnswer::Cancel, MessageAnswer::No, MessageAnswer::Yes}) {
            QFile::remove(path);
            QFile::remove(path + QStringLiteral(".other"));
            QFile::remove(elsewhere);
            writeBytes(path, listingNamed(QStringLiteral("Ours")));
            openListingFile(state, path);
            categoryNode(QStringLiteral("Added here"));
            state.bSaved = false;
            change.change(path);
            const QString changed = QFileInfo(path).isSymLink() ? path + QStringLiteral(".other") : path;
            const QByteArray before = bytesOf(changed);
            const std::size_t asked = desktop.prompts().size();

            desktop.answerMessage(answer);
            if (answer == MessageAnswer::No)
                desktop.chooseFile(elsewhere);
            save();

            Prompts expected = {changedQuestion()};
            if (answer == MessageAnswer::No)
                expected.push_back(saveDialog(QStringLiteral("Sorvix:  Save Listing As...")));
            EXPECT_EQ(Prompts(desktop.prompts().begin() + std::ptrdiff_t(asked), desktop.prompts().end()), expected);
            if (answer == MessageAnswer::Yes) {
                EXPECT_EQ(desktop.listingFiles().read(changed)->title, QStringLiteral("Ours"));
                EXPECT_EQ(desktop.listingFiles().read(changed)->categories.size(), 2u);
                EXPECT_TRUE(state.bSaved);
            } else {
                EXPECT_EQ(bytesOf(changed), before);
                EXPECT_EQ(state.bSaved, answer == MessageAnswer::No);
                EXPECT_EQ(state.dbName, answer == MessageAnswer::No ? elsewhere : path);
            }
            EXPECT_EQ(QFile::exists(elsewhere), answer == MessageAnswer::No);
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")),
                      QStringList());
        }
    }
}

namespace {
// The file's place taken, step by step: a writer in a traced child replaces the listing it read, and at one of
// its system calls another program rewrites the listing, in place or by renaming over it. Says whether the
// writer replaced the file.
bool replaceTraced(const QString &path, const FileIdentity &read, const ListingRows &rows, bool canSwap, int rewriteAt,
                   const std::function<void()> &rewrite, int &calls)
{
    const pid_t writer = ::fork();
    if (writer == 0) {
        // As a network share that cannot swap two files refuses it.
        if (!canSwap) {
            scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
            seccomp_rule_add(filter, SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(renameat2), 0);
            if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || seccomp_load(filter) != 0)
                ::_exit(3);
            seccomp_release(filter);
        }
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        try {
            const QString temporary = path + QStringLiteral(".new");
            const FileHandle written = ListingFiles().write(temporary, rows);
            LocalFiles files;
            ::_exit(files.replaceVersion(temporary, path, read) ? 0 : 1);
        } catch (const NumberedError &) {
            ::_exit(2);
        }
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, writer, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int signal = 0;
    calls = 0;
    while (::ptrace(PTRACE_SYSCALL, writer, nullptr, signal) == 0 && ::waitpid(writer, &status, 0) == writer &&
           WIFSTOPPED(status)) {
        signal = WSTOPSIG(status) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(status);
        if (signal == 0 && calls++ == rewriteAt)
            rewrite();
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

// Whenever the other program's rewrite comes, before, during or after the replacement, its version is what stays
// on disk: the replacement either finds it and gives up, or comes before it. Where the file system cannot swap
// two files, a rewrite in place is still found, and put back.
TEST(ListingVersionRaceTest, ARewriteAtAnyMomentOfTheReplacementIsNeverLost)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("family.MDB"));
    const QByteArray ours = listingNamed(QStringLiteral("Ours"));
    const QByteArray theirs = listingNamed(QStringLiteral("Theirs"));
    NodeCollection tree;
    fillSizedListing(tree, QStringLiteral("window"), 5);
    const ListingRows rows = ListingTreeRows::rowsOf(tree);
    const auto reset = [&] {
        QFile::remove(path + QStringLiteral(".new"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(ours) == ours.size());
        file.close();
        return *FileIdentity::of(path);
    };
    const struct
    {
        const char *name;
        bool canSwap;
        std::function<void()> rewrite;
    } rewrites[] = {
        {"in place", true, [&] { rewriteInPlace(path, theirs); }},
        {"renamed over", true, [&] { renameOver(path, theirs); }},
        {"in place, no swap", false, [&] { rewriteInPlace(path, theirs); }},
    };
    for (const auto &rewrite : rewrites) {
        SCOPED_TRACE(rewrite.name);
        int calls = 0;
        replaceTraced(
            path, reset(), rows, rewrite.canSwap, -1, [] {}, calls);
        ASSERT_GT(calls, 10);
        int refused = 0, replacedFirst = 0;
        for (int at = 0; at < calls; ++at) {
            SCOPED_TRACE(at);
            int seen = 0;
            const bool replaced = replaceTraced(path, reset(), rows, rewrite.canSwap, at, rewrite.rewrite, seen);
            ASSERT_EQ(contentsOf(path), theirs);
            ++(replaced ? replacedFirst : refused);
            EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")) && replaced);
        }
        EXPECT_GT(refused, 0);
        EXPECT_GT(replacedFirst, 0);
    }
}
