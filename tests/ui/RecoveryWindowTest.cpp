/*
 * Checks, within the test process, how a window, its state and the recovery copies work together.
 * Each test builds a ScriptedDesktop, a MainState on it and a MainWindow on that, and queues the
 * desktop's answers before the click or close that asks for them. In the last test a change
 * travels from the window's signal to Recovery, which tries to write a copy, and a problem comes
 * back through the notice to a bar in the window. Files are written apart from the call that asks
 * for them, so that test waits for them before it looks at the bar.
 */
#include "app/Recovery.h"
#include "app/RecoveryCopy.h"
#include "document/MainState.h"
#include "listing/ListingTree.h"
#include "model/TextLimit.h"
#include "support/ScriptedDesktop.h"
#include "ui/ListingTreeView.h"
#include "ui/MainWindow.h"
#include "ui/NoticeBar.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <tuple>
#include <utility>

#include <sys/file.h>

// What keeps the recovery copy learns of changes from this one signal.
TEST(RecoveryWindowTest, ChangedIsSignalledAfterACommandALabelEditAndARefusedClose)
{
    ScriptedDesktop desktop;
    MainState state{desktop};
    MainWindow window{state};
    window.show();
    QSignalSpy changed(&window, &MainWindow::changed);

    // The spy is already counting here, so the total of 1 below covers both this selection and the
    // click.
    state.tvListing.item(1).setSelected(true);
    window.findChild<QPushButton *>(QStringLiteral("cmdListing_0"))->click();
    EXPECT_EQ(state.tvListing.count(), 2);
    EXPECT_EQ(changed.count(), 1);

    auto *tree = window.findChild<ListingTreeView *>(QStringLiteral("tvListing"));
    ASSERT_TRUE(
        tree->treeModel().setData(tree->treeModel().indexOf(&state.tvListing.item(2)), QStringLiteral("Fruit")));
    EXPECT_EQ(changed.count(), 2);

    // Yes to saving, then the save cancelled: the window stays open.
    desktop.answerMessage(MessageAnswer::Yes);
    // Both answers must be queued first, since close() asks its questions before it returns.
    desktop.cancelFile();
    EXPECT_FALSE(window.close());
    EXPECT_EQ(changed.count(), 3);
}

// The views follow a restored state without changing it: the current entry stays unselected, the selected
// entry selected, and expanded nodes show expanded.
TEST(RecoveryWindowTest, RestoredWorkShowsAsItWasInTheViews)
{
    ScriptedDesktop desktop;
    MainState state{desktop};
    MainWindow window{state};
    window.show();
    // The views have to be on screen and live before the restore, as their reactions to it are
    // what could alter the state.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    ScriptedDesktop otherDesktop;
    // This state has no window, so no view can touch what is set here before the copy is taken.
    MainState worked{otherDesktop};
    Listing::addTopLevelNode(worked.tvListing);
    Node &fruit = Listing::newCategoryNode(worked.tvListing, QStringLiteral("Fruit"));
    // Nodes are numbered from 1 in the order they are added: the top-level node is 1, Fruit is 2
    // and apples is 3, as the checks below expect.
    Listing::newItemNode(worked.tvListing, fruit, QStringLiteral("apples")).setSelected(true);
    worked.tvListing.setExpanded(worked.tvListing.item(1), true);
    worked.tvListing.setExpanded(fruit, true);
    for (const char *text : {"apples", "pears", "plums"})
        worked.lstSelected.addItem(QString::fromLatin1(text), 2);
    // The selected row (0) and the current row (1) differ on purpose: a view that selects its
    // current entry while following the restore would show up as row 1 selected.
    worked.lstSelected.setSelected(0, true);
    worked.lstSelected.setListIndex(1);

    RecoveryCopy::restore(state, RecoveryCopy::take(worked, 0));
    // Views may finish following a change only once later events are handled, so the event loop
    // runs a little before the checks.
    QTest::qWait(50);

    EXPECT_TRUE(state.lstSelected.isSelected(0));
    EXPECT_FALSE(state.lstSelected.isSelected(1));
    EXPECT_FALSE(state.lstSelected.isSelected(2));
    EXPECT_EQ(state.lstSelected.listIndex(), 1);
    auto *list = window.findChild<QListView *>(QStringLiteral("lstSelected"));
    EXPECT_EQ(list->selectionModel()->selectedIndexes(), QModelIndexList{list->model()->index(0, 0)});
    EXPECT_EQ(list->currentIndex().row(), 1);

    auto *tree = window.findChild<ListingTreeView *>(QStringLiteral("tvListing"));
    EXPECT_EQ(state.tvListing.selectedItem(), &state.tvListing.item(3));
    EXPECT_TRUE(tree->isExpanded(tree->treeModel().indexOf(&state.tvListing.item(2))));
    EXPECT_EQ(tree->treeModel().nodeAt(tree->currentIndex()), &state.tvListing.item(3));
}

namespace {
// A tmpfs of its own over a folder, taken away with its owner; CI runs as root, where mounting is allowed.
class Mount
{
public:
    // The folder must already exist. Any result but 0 counts as not mounted, including the
    // negative values execute gives when the command cannot be started or crashes.
    Mount(const QString &folder, const QString &options)
        : folder_(folder)
        , mounted_(QProcess::execute(QStringLiteral("mount"),
                                     {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                                      QStringLiteral("tmpfs"), folder}) == 0)
    {}
    ~Mount()
    {
        // Without this check a failed mount would lead to unmounting something this object did not
        // put there. The -l detaches the folder even while files in it are still open.
        if (mounted_)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder_});
    }
    bool isMounted() const { return mounted_; }
    // Remounting changes the options in place, so the mount stays where it is and the destructor
    // still takes it away.
    bool makeWritable() const
    {
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), QStringLiteral("remount,rw"), folder_}) == 0;
    }

private:
    QString folder_;
    bool mounted_;
};
} // namespace

// A state folder that cannot take the copy: the window says so with Save As at hand, and once the folder is put
// right the next change is kept and the bar goes, giving the window its height back.
TEST(RecoveryWindowTest, AFolderThatCannotTakeCopiesIsToldInTheWindowUntilACopyIsKeptAgain)
{
    enum class Trouble
    {
        NotAFolder,
        Full,
        ReadOnly,
        HeldByAnother
    };
    // The %1 in a reason stands for the state folder and is filled in when the bar's text is
    // built.
    const std::tuple<const char *, Trouble, const char *> cases[] = {
        {"not a folder", Trouble::NotAFolder, "'%1' is not a folder"},
        {"full", Trouble::Full, "the disk holding '%1' is full"},
        {"read-only", Trouble::ReadOnly, "'%1' is on a read-only disk"},
        {"held by another program", Trouble::HeldByAnother,
         "another Sorvix keeps the recovery copies in '%1' and holds them"},
    };
    for (const auto &[what, trouble, reason] : cases) {
        SCOPED_TRACE(what);
        QTemporaryDir home;
        const QString stateHome = home.filePath(QStringLiteral("state"));
        const QString folder = stateHome + QStringLiteral("/sorvix");
        ASSERT_TRUE(QDir().mkpath(stateHome));
        // Declared after home and before the window and Recovery, so it is destroyed between them:
        // they are gone before the unmount, and the unmount comes before the temporary folder is
        // deleted.
        std::unique_ptr<Mount> mount;
        QFile folderLock(folder + QStringLiteral("/folder.lock"));
        if (trouble == Trouble::NotAFolder) {
            // An empty plain file takes the folder's name, so no folder can be made there.
            QFile file(folder);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else if (trouble == Trouble::HeldByAnother) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(folderLock.open(QIODevice::ReadWrite));
            // flock belongs to the open file, not to the process, so this lock also stands against
            // another opening of the same file within this test. LOCK_NB makes a conflict fail at
            // once instead of hanging.
            ASSERT_EQ(::flock(folderLock.handle(), LOCK_EX | LOCK_NB), 0);
        } else {
            mount = std::make_unique<Mount>(stateHome, trouble == Trouble::Full ? QStringLiteral("size=256k")
                                                                                : QStringLiteral("ro"));
            if (!mount->isMounted()) {
                std::cout << "[  SKIPPED ] " << what << ": a tmpfs cannot be mounted here" << std::endl;
                // Only this case is left out; the loop goes on with the others.
                continue;
            }
        }
        // The full disk: what the work would take is held by another file, until the person makes room.
        const QString filler = stateHome + QStringLiteral("/filler");
        if (trouble == Trouble::Full) {
            QFile file(filler);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // 192 of the 256 KiB are taken, which leaves at most 64 KiB for the folder, its other
            // files and the copy.
            file.write(QByteArray(192 * 1024, 'f'));
        }

        ScriptedDesktop desktop;
        MainState state{desktop};
        MainWindow window{state};
        Recovery recovery(state, folder);
        // The notice and the signal are connected before the first use of recovery, so no problem
        // or change can be missed.
        recovery.setNotice([&](const QString &problem) { window.showRecoveryProblem(problem); });
        QObject::connect(&window, &MainWindow::changed, [&] { recovery.stateChanged(); });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Measured before the bar can appear, to compare with the height while it shows and after
        // it has gone.
        const int height = window.height();
        // As at the start, which goes on at once whatever holds the folder.
        EXPECT_FALSE(recovery.offerLeftovers());
        // More than the full disk holds.
        for (int i = 0; i < 12; ++i)
            Listing::newCategoryNode(state.tvListing, QString(MaxTextLength, QLatin1Char('x')));
        auto *addCategory = window.findChild<QPushButton *>(QStringLiteral("cmdListing_0"));
        state.tvListing.item(1).setSelected(true);
        // The nodes above went straight into the tree, past the window; the click is what makes
        // the window signal a change to Recovery.
        addCategory->click();
        // Asks for the copy at once and waits for the file work, so the test does not depend on
        // when a copy would otherwise be due.
        recovery.keepNow();
        recovery.waitForFiles();

        auto *bar = window.findChild<NoticeBar *>(QStringLiteral("recoveryBar"));
        // qWaitFor keeps the event loop running, so a notice that arrives as an event can still
        // reach the window.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, 5000));
        // The folder is put into the reason first and the result into the sentence, for example
        // "because the disk holding '/x/state/sorvix' is full".
        const QString text = QStringLiteral("Unsaved work is not being kept safe, because %1.  Use Save As to keep it "
                                            "in a file.")
                                 .arg(QString::fromLatin1(reason).arg(folder));
        EXPECT_EQ(bar->findChild<QLabel *>()->text(), text);
        EXPECT_EQ(bar->accessibleName(), text);
        EXPECT_GT(window.height(), height);
        const QList<QPushButton *> buttons = bar->findChildren<QPushButton *>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons[0]->text(), QStringLiteral("Save &As..."));
        // Queued before the click, so Save As ends without writing a file and the trouble is still
        // there afterwards.
        desktop.cancelFile();
        buttons[0]->click();
        ASSERT_FALSE(desktop.prompts().empty());
        EXPECT_EQ(desktop.prompts().back().kind, ScriptedDesktop::PromptKind::SaveFile);

        switch (trouble) {
        case Trouble::NotAFolder:
            // This leaves no folder at all, so the copy counted below also shows that the folder
            // gets made when it is missing.
            ASSERT_TRUE(QFile::remove(folder));
            break;
        case Trouble::Full:
            ASSERT_TRUE(QFile::remove(filler));
            break;
        case Trouble::ReadOnly:
            ASSERT_TRUE(mount->makeWritable());
            break;
        case Trouble::HeldByAnother:
            // Closing the file releases the flock with it.
            folderLock.close();
            break;
        }
        // Putting the folder right signals nothing by itself; a further change is made so that
        // there is something new to keep.
        addCategory->click();
        recovery.keepNow();
        recovery.waitForFiles();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isHidden(); }, 5000));
        EXPECT_EQ(window.height(), height);
        // One copy for this run: the failed attempt before it must not have left a second.
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.copy")}, QDir::Files).size(), 1);
        recovery.finish();
    }
}
