// The listing's file changed by another program while the window has it open, as a person meets it.
#include "files/ListingLock.h"
#include "store/ListingTreeRows.h"
#include "support/ProgramWindow.h"
#include "ui/NoticeBar.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using Kind = ScriptedDesktop::PromptKind;

namespace {
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ChangedListing : Program
{
    ChangedListing()
    {
        path = folder.filePath(QStringLiteral("family.MDB"));
        write(path, QStringLiteral("Ours"));
        write(theirs, QStringLiteral("Theirs"));
        desktop.chooseFile(path);
        action("mnuOpenList")->trigger();
        EXPECT_EQ(state.tvListing.item(1).text(), QStringLiteral("Ours"));
        bar = child<NoticeBar>("changedBar");
    }

    void write(const QString &at, const QString &title)
    {
        NodeCollection tree;
        Listing::addTopLevelNode(tree).setText(title);
        desktop.listingFiles().write(at, ListingTreeRows::rowsOf(tree));
    }

    // Another program at work on the listing's folder.
    void runElsewhere(const QString &command)
    {
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command, QStringLiteral("sh"), theirs, path});
        ASSERT_TRUE(shell.waitForFinished(5000));
        ASSERT_EQ(shell.exitCode(), 0);
    }

    QString barText() const { return bar->isVisible() ? bar->findChild<QLabel *>()->text() : QString(); }
    // The bar's buttons as shown, by caption.
    QStringList buttons() const
    {
        QStringList captions;
        for (QPushButton *button : bar->findChildren<QPushButton *>()) {
            if (!button->isHidden())
                captions << button->text();
        }
        return captions;
    }
    void press(const QString &caption)
    {
        for (QPushButton *button : bar->findChildren<QPushButton *>()) {
            if (!button->isHidden() && button->text() == caption) {
                QTest::mouseClick(button, Qt::LeftButton);
                // What the button does runs once its click is over.
                QCoreApplication::processEvents();
                return;
            }
        }
        ADD_FAILURE() << "no button " << caption.toStdString();
    }

    QTemporaryDir folder;
    QString path;
    QString theirs = folder.filePath(QStringLiteral("theirs.MDB"));
    NoticeBar *bar = nullptr;
};

const QString changedText = QStringLiteral("'family.MDB' was changed by another program.");
} // namespace

// Rewritten in place or renamed over, the bar says so within 2 s; Reload asks about the unsaved change and shows
// the other version, and the bar goes.
TEST(ChangedListingTest, AChangedListingIsToldWithinTwoSecondsAndReloadShowsTheOtherVersion)
{
    for (const char *command : {"cat \"$1\" > \"$2\"", "cp \"$1\" \"$2.part\" && mv \"$2.part\" \"$2\""}) {
        SCOPED_TRACE(command);
        ChangedListing p;
        p.category(QStringLiteral("Mine"));
        p.edited();
        EXPECT_EQ(p.barText(), QString());
        p.runElsewhere(QString::fromLatin1(command));
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return p.barText() == changedText; }, 2000));
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(p.bar->accessibleName(), changedText);
        EXPECT_EQ(p.buttons(), (QStringList{"&Reload", "&Keep Mine"}));

        p.desktop.answerMessage(MessageAnswer::No);
        p.press(QStringLiteral("&Reload"));
        EXPECT_EQ(p.desktop.prompts().back().kind, Kind::Message);
        EXPECT_EQ(p.state.tvListing.item(1).text(), QStringLiteral("Theirs"));
        EXPECT_EQ(p.state.tvListing.count(), 1);
        EXPECT_TRUE(p.state.bSaved);
        EXPECT_EQ(p.barText(), QString());
    }
}

// Keep Mine puts the bar away for that version; Save then asks, and Cancel leaves the other version as it was.
// The window's own save raises no bar.
TEST(ChangedListingTest, KeepMineThenSaveAsksAndCancelLeavesTheOtherVersion)
{
    ChangedListing p;
    p.category(QStringLiteral("Mine"));
    p.edited();
    p.action("mnuSave")->trigger();
    QTest::qWait(600);
    EXPECT_EQ(p.barText(), QString());

    p.runElsewhere(QStringLiteral("cat \"$1\" > \"$2\""));
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.barText() == changedText; }, 2000));
    p.press(QStringLiteral("&Keep Mine"));
    EXPECT_EQ(p.barText(), QString());
    p.activate();
    QTest::qWait(400);
    EXPECT_EQ(p.barText(), QString());

    p.edited();
    const QByteArray before = contentsOf(p.path);
    p.desktop.answerMessage(MessageAnswer::Cancel);
    p.action("mnuSave")->trigger();
    EXPECT_TRUE(p.lastPromptIs(Kind::Message,
                               QStringLiteral("'family.MDB' was changed by another program since you opened it.")));
    EXPECT_EQ(contentsOf(p.path), before);
    EXPECT_EQ(p.state.tvListing.item(2).text(), QStringLiteral("Mine"));
    EXPECT_FALSE(p.state.bSaved);
}

// A removed listing is told as removed, with Save As to put the window's listing back on disk.
TEST(ChangedListingTest, ARemovedListingIsToldAndSaveAsWritesItAgain)
{
    ChangedListing p;
    p.category(QStringLiteral("Mine"));
    p.edited();
    p.runElsewhere(QStringLiteral("rm \"$2\""));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return p.barText() == QStringLiteral("'family.MDB' was removed by another program."); }, 2000));
    EXPECT_EQ(p.buttons(), (QStringList{"Save &As...", "&Keep Mine"}));

    p.desktop.chooseFile(p.path);
    p.press(QStringLiteral("Save &As..."));
    EXPECT_TRUE(p.state.bSaved);
    EXPECT_EQ(p.desktop.listingFiles().read(p.path)->categories.size(), 1u);
    EXPECT_EQ(p.barText(), QString());
}

// Another Sorvix has the listing open: Cancel opens nothing, Open Read-Only opens it marked so, and Save then
// asks for a file as Save As does, leaving the other's file alone.
TEST(ChangedListingTest, AListingOpenInAnotherSorvixOpensReadOnlyAndSaveGoesToSaveAs)
{
    Program p;
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("family.MDB"));
    NodeCollection tree;
    Listing::addTopLevelNode(tree).setText(QStringLiteral("Family"));
    p.desktop.listingFiles().write(path, ListingTreeRows::rowsOf(tree));
    const QByteArray before = contentsOf(path);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        const ListingLock::Taken taken = ListingLock::take(path);
        (void)!::write(ready[1], taken.lock ? "y" : "n", 1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    const QString question =
        QStringLiteral("'family.MDB' is open in another Sorvix (process %1).  Open it read-only, or open it anyway?")
            .arg(other);

    p.desktop.chooseFile(path);
    p.desktop.answerMessage(MessageAnswer::Cancel);
    p.action("mnuOpenList")->trigger();
    EXPECT_EQ(p.desktop.prompts().back(),
              (ScriptedDesktop::Prompt{
                  Kind::Message, question, 32, "Sorvix Edit...", {"Open Read-Only", "Open Anyway", "Cancel"}}));
    EXPECT_EQ(p.state.dbName, QString());

    p.desktop.chooseFile(path);
    p.desktop.answerMessage(MessageAnswer::Yes);
    p.action("mnuOpenList")->trigger();
    // Read after the answer: what was read while the question stood may be older than the file.
    EXPECT_EQ(p.desktop.workBegunAhead(), std::vector<bool>{false});
    EXPECT_EQ(p.state.tvListing.item(1).text(), QStringLiteral("Family"));
    EXPECT_EQ(p.window.windowTitle(), QStringLiteral("family.MDB (read-only)[*] \u2014 Sorvix"));

    p.category(QStringLiteral("Mine"));
    p.edited();
    const QString mine = folder.filePath(QStringLiteral("mine.MDB"));
    p.desktop.chooseFile(mine);
    p.action("mnuSave")->trigger();
    EXPECT_EQ(p.desktop.prompts().back().text, QStringLiteral("Sorvix:  Save Listing As..."));
    EXPECT_EQ(contentsOf(path), before);
    EXPECT_EQ(p.desktop.listingFiles().read(mine)->categories.size(), 1u);
    EXPECT_EQ(p.window.windowTitle(), QStringLiteral("mine.MDB[*] \u2014 Sorvix"));

    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}
