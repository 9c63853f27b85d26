// The window's size, place and maximized state outlive the program: each start below is the program in a
// process of its own, closed with File > Exit, with a settings folder of the test's own.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The program that start() runs. The build has to define the macro as a string literal, since
// QStringLiteral needs one.
const QString child = QStringLiteral(SORVIX_WINDOW_PLACE_CHILD);

// The window as one start showed it, the room its screen offered, and the window as it was closed.
struct Start
{
    // Each rectangle stays invalid until its line has been read from the child's output.
    QRect shown;
    bool shownMaximized = false;
    QRect screen;
    QRect placed;
    bool placedMaximized = false;
};

// Each test gets its own folder, and all starts within a test share it. That is how one start
// finds the settings of the one before, while no test sees those of another.
class WindowPlaceTest : public testing::Test
{
protected:
    // Starts the program on a layout of screens side by side, each 800 × 600, and changes its window so.
    Start start(int screens, const QStringList &change = {})
    {
        const QString layout = folder.filePath(QStringLiteral("screens-%1.json").arg(screens));
        QFile file(layout);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QStringList entries;
        // Screen i begins at x = 800 * i, so with two screens the second covers x from 800 to
        // 1599.
        for (int i = 0; i < screens; ++i)
            entries << QStringLiteral(R"({"name": "screen%1", "x": %2, "y": 0, "width": 800, "height": 600,
                                          "logicalDpi": 96})")
                           .arg(i)
                           .arg(800 * i);
        file.write(QStringLiteral(R"({"screens": [%1]})").arg(entries.join(QLatin1Char(','))).toUtf8());
        // Closed before the child starts, so that the whole layout is on disk when the child's
        // platform plugin reads it.
        file.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + layout);
        // The settings and state folders are the test's own, so a run neither reads nor changes
        // those of the person running it.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), folder.filePath(QStringLiteral("state")));
        QProcess program;
        program.setProcessEnvironment(environment);
        // Error output passes straight through to the test's own, which leaves only the report
        // lines to be read below.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(child, change);
        EXPECT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), 0);

        Start seen;
        for (const QString &line : QString::fromUtf8(program.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QStringList words = line.split(QLatin1Char(' '));
            // Skips the empty piece after the last line break and the child's note that the window
            // was not exposed, which has two words.
            if (words.size() < 5)
                continue;
            const QRect place(words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt());
            // A screen line has five words and no state. value(5) then gives an empty string,
            // where words[5] would be out of range.
            const bool maximized = words.value(5) == QStringLiteral("maximized");
            if (words[0] == QStringLiteral("shown")) {
                seen.shown = place;
                seen.shownMaximized = maximized;
            } else if (words[0] == QStringLiteral("screen")) {
                seen.screen = place;
            } else if (words[0] == QStringLiteral("placed")) {
                seen.placed = place;
                seen.placedMaximized = maximized;
            }
        }
        // Fails when the child never reported its screen, so that a start that went wrong is not
        // taken for a window at an odd place.
        EXPECT_TRUE(seen.screen.isValid());
        return seen;
    }

    QString configFolder() const { return folder.filePath(QStringLiteral("config")); }

    static QStringList place(int x, int y, int width, int height)
    {
        return {QStringLiteral("place"), QString::number(x), QString::number(y), QString::number(width),
                QString::number(height)};
    }

    // The window's frame, a few pixels round it, is centred on the screen.
    static bool centred(const QRect &window, const QRect &screen)
    {
        // Doubling avoids halves: a centred window has 2 * x + width equal to the screen's width.
        // A limit of 8 allows 4 pixels either way: 700 wide on 800 passes at x = 54, which gives
        // 808, and fails at 55. The screen is taken to begin at 0, 0.
        return std::abs(2 * window.x() + window.width() - screen.width()) <= 8 &&
               std::abs(2 * window.y() + window.height() - screen.height()) <= 8;
    }

    QTemporaryDir folder;
};
} // namespace

TEST_F(WindowPlaceTest, SizePlaceAndMaximizedStateComeBackAtTheNextStart)
{
    // The place is off centre on purpose: 700 by 400 would be centred at 50, 100, so a window that
    // shows up at 100, 80 must have got it from the settings.
    const Start first = start(1, place(100, 80, 700, 400));
    EXPECT_FALSE(first.shownMaximized);
    EXPECT_TRUE(centred(first.shown, first.screen)) << first.shown.x() << "," << first.shown.y();
    ASSERT_EQ(first.placed, QRect(100, 80, 700, 400));

    const Start second = start(1, {QStringLiteral("maximize")});
    EXPECT_EQ(second.shown, QRect(100, 80, 700, 400));
    EXPECT_FALSE(second.shownMaximized);
    ASSERT_TRUE(second.placedMaximized);

    // Maximized again; made normal, it takes the size and place it had before it was maximized.
    const Start third = start(1, {QStringLiteral("normal")});
    EXPECT_TRUE(third.shownMaximized);
    EXPECT_EQ(third.shown.size(), second.placed.size());
    EXPECT_FALSE(third.placedMaximized);
    EXPECT_EQ(third.placed, QRect(100, 80, 700, 400));

    // A start that changes nothing, to see that the place also survives having been maximized and
    // made normal again.
    EXPECT_EQ(start(1).shown, QRect(100, 80, 700, 400));
}

TEST_F(WindowPlaceTest, APlaceThatNoScreenShowsNowComesBackOntoOne)
{
    struct Case
    {
        const char *what;
        int screensBefore;
        QRect place;
    };
    // The first place begins on the second screen, at x = 1200, which a single screen of 800 does
    // not reach. The second lies off the only screen from the beginning.
    const Case cases[] = {
        {"on a screen since taken away", 2, QRect(1200, 300, 500, 300)},
        {"beyond every screen", 1, QRect(5000, 4000, 500, 300)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the settings that the one before it saved.
        QDir(configFolder()).removeRecursively();
        // The window must really have been closed at that place, or the next start would have
        // nothing to bring back.
        ASSERT_EQ(start(c.screensBefore, place(c.place.x(), c.place.y(), c.place.width(), c.place.height())).placed,
                  c.place);
        const Start after = start(1);
        EXPECT_TRUE(after.screen.contains(QRect(after.shown.topLeft(), after.shown.size())))
            << after.shown.x() << "," << after.shown.y();
        // Only the position may be corrected; 500 by 300 fits the screen and has to be kept.
        EXPECT_EQ(after.shown.size(), c.place.size());
    }
}

TEST_F(WindowPlaceTest, SettingsThatHoldNoPlaceOpenTheWindowAtItsDesignedSizeCentred)
{
    // The first start has no settings at all and serves as the measure for the rest.
    const Start fresh = start(1);
    ASSERT_TRUE(centred(fresh.shown, fresh.screen));
    const char *const settings[] = {
        "geometry=@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x3\\0\\0\\0\\0)",
        "geometry=somewhere near the middle",
        "geometry=@Rect(10 10 300 200)",
    };
    ASSERT_TRUE(QDir().mkpath(configFolder() + QStringLiteral("/sorvix")));
    for (const char *setting : settings) {
        SCOPED_TRACE(setting);
        QFile file(configFolder() + QStringLiteral("/sorvix/sorvix.conf"));
        // Opening for writing alone empties the file, so the place saved by the previous start is
        // gone and only the setting under test is left.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[window]\n") + setting + '\n');
        file.close();
        EXPECT_EQ(start(1).shown, fresh.shown);
    }
}
