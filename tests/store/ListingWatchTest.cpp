// The watch on the listing's file tells another program's change once, also one made while the window's own
// command held it paused or before it began to follow the file.
#include "store/ListingWatch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {
struct Watched
{
    Watched()
    {
        rewrite(QByteArrayLiteral("ours"));
        expected = *FileIdentity::of(path);
    }

    void rewrite(const QByteArray &contents) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(contents), contents.size());
    }

    // Long enough for the file's change to be seen and its settling time to pass.
    static void letEventsRun(int ms = 400) { QTest::qWait(ms); }

    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("family.MDB"));
    FileIdentity expected;
    int told = 0;
    ListingWatch watch{[this](const std::optional<FileIdentity> &) { ++told; }};
};
} // namespace

TEST(ListingWatchTest, AChangeWhilePausedIsToldOnceAfterResume)
{
    Watched w;
    EXPECT_TRUE(w.watch.follow(w.path, w.expected));
    w.letEventsRun();
    EXPECT_EQ(w.told, 0);

    // A resume with nothing changed says nothing.
    w.watch.pause();
    w.watch.resume();
    w.letEventsRun();
    EXPECT_EQ(w.told, 0);

    w.watch.pause();
    w.rewrite(QByteArrayLiteral("theirs, longer"));
    w.letEventsRun();
    EXPECT_EQ(w.told, 0);
    w.watch.resume();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.told == 1; }, 2000));
    w.letEventsRun();
    EXPECT_EQ(w.told, 1);
}

TEST(ListingWatchTest, AChangeBeforeTheWatchBeganIsToldOnResume)
{
    Watched w;
    w.rewrite(QByteArrayLiteral("theirs, longer"));
    w.watch.pause();
    EXPECT_TRUE(w.watch.follow(w.path, w.expected));
    w.watch.resume();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.told == 1; }, 2000));
}
