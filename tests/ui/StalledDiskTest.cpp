#include "support/StalledDisk.h"
#include "desktop/qt/QtProgressBox.h"
#include "document/MainState.h"
#include "listing/ListingTree.h"
#include "support/JetListingWriter.h"
#include "support/ModalAnswer.h"
#include "support/Processes.h"
#include "support/SandboxSupport.h"
#include "support/ScriptedDesktop.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

namespace {
// The real progress box over the window; the scripted person answers everything else, and any message fails.
struct StalledDesktop : ScriptedDesktop
{
    QPointer<QWidget> window;
    QtProgressBox box{window};
    ProgressBox &progressBox() override { return box; }
};

enum class Kind
{
    Sqlite,
    Jet
};
const struct
{
    const char *name;
    Kind kind;
} kinds[] = {{"SQLite", Kind::Sqlite}, {"Jet", Kind::Jet}};

QByteArray listingBytes(Kind kind)
{
    const JetListingWriter::Listing listing = JetListingWriter::generated(5, 40);
    if (kind == Kind::Jet)
        return JetListingWriter::jet3(listing);
    // The same listing in our own format, written as Save writes it.
    ListingRows rows;
    rows.title = listing.categories.front().desc;
    rows.titleKey = listing.categories.front().key;
    for (auto category = listing.categories.begin() + 1; category != listing.categories.end(); ++category)
        rows.categories.push_back({category->key, category->desc});
    for (const JetListingWriter::ItemRow &item : listing.items)
        rows.items.push_back({item.cat, item.desc});
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sqlite.MDB"));
    ListingFiles().write(path, rows);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ticks in the window's thread as often as it can, and keeps the longest wait between two ticks: the longest the
// window went without answering.
struct AnswerGauge
{
    AnswerGauge()
    {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] { longest = std::max(longest, since.restart()); });
        since.start();
        timer.start(10);
    }
    QTimer timer;
    QElapsedTimer since;
    qint64 longest = 0;
};

// Counts what the window paints.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
} // namespace

// A listing on a disk that has stalled, opened in the window: the window goes on painting, after half a second a
// box says what is being read and offers Cancel, however long the disk takes, and Cancel ends the open at once
// with nothing changed and nothing said; the reader is killed on the spot (a Jet reader) or stops once the disk
// answers (a SQLite read), and no reader is left.
TEST(StalledDiskTest, CancelEndsTheOpenOfAListingOnAStalledDiskWithNothingChanged)
{
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.name);
        // Where the reader cannot be shut in, no Jet listing is read at all: there is no read to stall.
        if (k.kind == Kind::Jet && !SandboxSupport::whyNoSystemCallFilter().empty())
            continue;
        StalledDisk disk(listingBytes(k.kind), QStringLiteral("listing.MDB"));
        if (!disk.whyNot().isEmpty())
            GTEST_SKIP() << disk.whyNot().toStdString();
        StalledDesktop desktop;
        MainState state(desktop);
        MainWindow window(state);
        desktop.window = &window;
        desktop.listingFiles().setJetReader(QStringLiteral(SORVIX_JET_READER));
        window.show();
        Listing::newCategoryNode(state.tvListing, QStringLiteral("Fruit"));
        const QString title = window.windowTitle();
        const std::vector<pid_t> children = childrenOf(::getpid());

        PaintCounter counter;
        window.installEventFilter(&counter);
        QTimer repaint;
        QObject::connect(&repaint, &QTimer::timeout, &window, [&] { window.update(); });
        repaint.start(50);

        QElapsedTimer clock;
        clock.start();
        qint64 shownAfter = 0, cancelledAt = 0;
        int paintsWhileStalled = 0;
        pid_t reader = 0;
        ModalAnswer<QProgressDialog> cancel([&](QProgressDialog *box) {
            shownAfter = clock.elapsed();
            EXPECT_EQ(box->labelText(), QStringLiteral("Reading '%1'...").arg(disk.path()));
            reader = disk.stalledReader(2000);
            const int before = counter.paints;
            // Longer than any limit on the reader's work: a slow disk is for the person to give up on.
            QTest::qWait(5500);
            paintsWhileStalled = counter.paints - before;
            cancelledAt = clock.elapsed();
            box->findChild<QPushButton *>()->click();
        });
        desktop.chooseFile(disk.path());
        window.findChild<QAction *>(QStringLiteral("mnuOpenList"))->trigger();
        const qint64 returnedAt = clock.elapsed();
        ASSERT_TRUE(cancel.answered());
        EXPECT_GE(shownAfter, 450);
        EXPECT_GT(paintsWhileStalled, 0);
        EXPECT_LT(returnedAt - cancelledAt, 250);
        ASSERT_NE(reader, 0);

        EXPECT_EQ(state.tvListing.count(), 2);
        EXPECT_EQ(state.tvListing.item(2).text(), QStringLiteral("Fruit"));
        EXPECT_EQ(state.dbName, QString());
        EXPECT_EQ(window.windowTitle(), title);
        EXPECT_EQ(desktop.prompts().size(), 1u);
        // Killed by the job's own thread, which Cancel wakes.
        if (k.kind == Kind::Jet) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return isKilled(reader); }, 500));
        }

        disk.release();
        EXPECT_TRUE(disk.waitUntilClosed(5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !isRunning(reader); }, 5000));
        EXPECT_EQ(childrenOf(::getpid()), children);
    }
}

// The window killed while it reads a listing from a stalled disk leaves no reader: a Jet reader is killed with
// it, and a SQLite read ends with the window's process once the disk answers.
TEST(StalledDiskTest, KillingTheWindowWhileItReadsFromAStalledDiskLeavesNoReader)
{
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.name);
        // Where the reader cannot be shut in, no Jet listing is read at all: there is no read to stall.
        if (k.kind == Kind::Jet && !SandboxSupport::whyNoSystemCallFilter().empty())
            continue;
        StalledDisk disk(listingBytes(k.kind), QStringLiteral("listing.MDB"));
        if (!disk.whyNot().isEmpty())
            GTEST_SKIP() << disk.whyNot().toStdString();
        const QTemporaryDir home;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            environment.insert(QString::fromLatin1(name), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(SORVIX_PROGRAM), {disk.path()});
        ASSERT_TRUE(program.waitForStarted());
        const auto window = static_cast<pid_t>(program.processId());

        const pid_t reader = disk.stalledReader(10000);
        ASSERT_NE(reader, 0);
        if (k.kind == Kind::Jet) {
            // The window started its keeper, and the keeper the reader.
            const std::vector<pid_t> keeper = childrenOf(window);
            ASSERT_EQ(keeper.size(), 1u);
            EXPECT_EQ(childrenOf(keeper[0]), std::vector<pid_t>{reader});
        }
        ::kill(window, SIGKILL);
        EXPECT_TRUE(QTest::qWaitFor([&] { return isKilled(reader); }, 2000));

        disk.release();
        EXPECT_TRUE(disk.waitUntilClosed(5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !isRunning(reader); }, 5000));
    }
}

// Save, Open Recent and Remove Listing on a share that stops answering: each shows its box after half a second
// and ends once the disk answers again, and the window answers within 100 ms throughout.
TEST(StalledDiskTest, SaveOpenRecentAndRemoveListingOnAStalledShareLeaveTheWindowAnswering)
{
    StalledDisk disk(listingBytes(Kind::Sqlite), QStringLiteral("listing.MDB"), StalledDisk::Stalls::Everything);
    if (!disk.whyNot().isEmpty())
        GTEST_SKIP() << disk.whyNot().toStdString();
    StalledDesktop desktop;
    MainState state(desktop);
    MainWindow window(state);
    desktop.window = &window;
    window.show();
    desktop.chooseFile(disk.path());
    window.findChild<QAction *>(QStringLiteral("mnuOpenList"))->trigger();
    ASSERT_EQ(state.dbName, disk.path());
    Listing::newCategoryNode(state.tvListing, QStringLiteral("Mine"));
    state.bSaved = false;
    state.commands.apply(CommandEvent::EditingCommandCompleted);

    // The box says what is being done, and that it is finishing once the work can no longer be stopped.
    const QString finishing = QStringLiteral("\nFinishing: this cannot be stopped safely.");
    const auto onStalledDisk = [&](const std::function<void()> &command, const QString &shown) {
        QString label;
        ModalAnswer<QProgressDialog> wait(
            [&](QProgressDialog *box) {
                QTest::qWait(1500);
                label = box->labelText();
                disk.release();
            },
            10000);
        ASSERT_TRUE(disk.stallEverything());
        AnswerGauge gauge;
        QElapsedTimer clock;
        clock.start();
        command();
        EXPECT_TRUE(wait.answered());
        EXPECT_EQ(label, shown);
        EXPECT_GE(clock.elapsed(), 1500);
        EXPECT_LT(gauge.longest, 100);
    };

    // The listing has a file of its own: Save writes it there without a dialog.
    SCOPED_TRACE("Save");
    onStalledDisk([&] { window.findChild<QAction *>(QStringLiteral("mnuSave"))->trigger(); },
                  QStringLiteral("Saving '%1'...").arg(disk.path()));
    EXPECT_TRUE(state.bSaved);
    EXPECT_EQ(desktop.listingFiles().read(disk.path())->categories.back().text, QStringLiteral("Mine"));

    SCOPED_TRACE("Open Recent");
    const int mine = state.tvListing.count();
    state.tvListing.item(mine).setText(QStringLiteral("Changed"));
    auto *recent = window.findChild<QMenu *>(QStringLiteral("mnuOpenRecent"));
    recent->popup(window.geometry().center());
    QAction *first = window.findChild<QAction *>(QStringLiteral("mnuRecent_0"));
    ASSERT_NE(first, nullptr);
    onStalledDisk([&] { first->trigger(); }, QStringLiteral("Looking for '%1'...").arg(disk.path()));
    recent->hide();
    EXPECT_EQ(state.tvListing.item(mine).text(), QStringLiteral("Mine"));

    SCOPED_TRACE("Remove Listing");
    desktop.answerMessage(MessageAnswer::Yes);
    desktop.answerMessage(MessageAnswer::Yes);
    onStalledDisk([&] { window.findChild<QAction *>(QStringLiteral("mnuRemoveList"))->trigger(); },
                  QStringLiteral("Moving '%1' to the Trash...").arg(disk.path()) + finishing);
    EXPECT_FALSE(QFileInfo::exists(disk.path()));
    EXPECT_TRUE(state.dbName.isEmpty());
}
