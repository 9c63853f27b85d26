// Two programs, each in a process of its own, save one listing at the same moment, round after round: every
// save succeeds or says why, and the file is always one of the two complete listings, alone in its folder.
#include "files/ListingFiles.h"
#include "model/NumberedError.h"
#include "store/ListingTreeRows.h"
#include "support/SizedListing.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace {
const QString child = QStringLiteral(SORVIX_SAVES_AT_ONCE_CHILD);
constexpr int lineLimitMs = 30000;

bool sameRows(const std::vector<ListingRow> &a, const std::vector<ListingRow> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ListingRow &x, const ListingRow &y) {
        return x.number == y.number && x.text == y.text;
    });
}

// A pipe the programs wait on: one write of a byte for each releases them all at once.
struct Barrier
{
    Barrier() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
    ~Barrier()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    void release(int programs) const { EXPECT_EQ(::write(ends[1], "xx", static_cast<size_t>(programs)), programs); }

    int ends[2] = {-1, -1};
};

// One of the two programs, with the listing it saves.
struct Saver
{
    Saver(const QString &path, const QString &home, const QString &owner, int nodes, const Barrier &barrier)
        : owner(owner)
        , barrier(barrier)
    {
        NodeCollection tree;
        fillSizedListing(tree, owner, nodes);
        rows = ListingTreeRows::rowsOf(tree);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The program keeps the barrier's reading end, and only that.
        const int waitsOn = barrier.ends[0];
        process.setChildProcessModifier([waitsOn] { ::fcntl(waitsOn, F_SETFD, 0); });
        process.start(child, {path, owner, QString::number(nodes), QString::number(waitsOn)});
    }
    ~Saver()
    {
        // A program left waiting by a failed round finishes its save and ends at the next dialog.
        barrier.release(1);
        say("end");
        process.closeWriteChannel();
        if (!process.waitForFinished(lineLimitMs)) {
            ADD_FAILURE() << owner.toStdString() << " did not close";
            process.kill();
            process.waitForFinished();
        }
    }

    void say(const QByteArray &line)
    {
        process.write(line + '\n');
        process.waitForBytesWritten(lineLimitMs);
    }

    // The next line the program prints; empty when it prints none in time.
    QString nextLine()
    {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(lineLimitMs))
                return {};
        return QString::fromUtf8(process.readLine()).trimmed();
    }

    bool wrote(const ListingRows &read, int round) const
    {
        return read.title == QStringLiteral("round %1 of %2").arg(round).arg(owner) && read.titleKey == rows.titleKey &&
               sameRows(read.categories, rows.categories) && sameRows(read.items, rows.items);
    }

    QString owner;
    const Barrier &barrier;
    ListingRows rows;
    QProcess process;
    std::vector<qint64> savesMs;
};

qint64 median(std::vector<qint64> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}
} // namespace

// Both saves are released at once in even rounds; in odd rounds one of them, either, waits a random part of the
// other's save first, so that its start or its end meets the other's end.
TEST(SavesAtOnceTest, TwoProgramsSavingOneListingFiftyTimesLoseNothingAndLeaveNothing)
{
    constexpr int rounds = 50;
    const QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("listings"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/list.MDB");
    const Barrier barrier;
    Saver small(path, home.path(), QStringLiteral("small"), 4000, barrier);
    Saver large(path, home.path(), QStringLiteral("large"), 32000, barrier);
    std::mt19937 random(50);

    int saved = 0, lost = 0, left = 0, wonBySmall = 0, wonByLarge = 0;
    QStringList failures, unreadable;
    for (int round = 0; round < rounds; ++round) {
        const QString ready = QStringLiteral("ready %1").arg(round);
        ASSERT_EQ(small.nextLine(), ready);
        ASSERT_EQ(large.nextLine(), ready);
        Saver &waits = random() % 2 ? small : large;
        Saver &other = &waits == &small ? large : small;
        const qint64 delayUs =
            round % 2 ? std::uniform_int_distribution<qint64>(0, median(other.savesMs) * 1000)(random) : 0;
        other.say("go 0");
        waits.say("go " + QByteArray::number(delayUs));
        const QString set = QStringLiteral("set %1").arg(round);
        ASSERT_EQ(small.nextLine(), set);
        ASSERT_EQ(large.nextLine(), set);
        barrier.release(2);
        for (Saver *saver : {&small, &large}) {
            const QString line = saver->nextLine();
            const QStringList fields = line.split(QLatin1Char(' '));
            ASSERT_GE(fields.size(), 3) << saver->owner.toStdString() << " said '" << line.toStdString() << "'";
            ASSERT_EQ(fields[1].toInt(), round) << line.toStdString();
            saver->savesMs.push_back(fields[2].toLongLong());
            if (fields[0] == QStringLiteral("saved"))
                ++saved;
            else
                failures.append(QStringLiteral("round %1 %2: %3")
                                    .arg(round)
                                    .arg(saver->owner, line.section(QLatin1Char(' '), 3).trimmed()));
        }

        try {
            const std::optional<ListingRows> read = ListingFiles().read(path);
            if (read && small.wrote(*read, round))
                ++wonBySmall;
            else if (read && large.wrote(*read, round))
                ++wonByLarge;
            else
                ++lost;
        } catch (const NumberedError &error) {
            ++lost;
            unreadable.append(QStringLiteral("round %1: %2").arg(round).arg(error.description()));
        }
        const QStringList names =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left += static_cast<int>(names.size()) - static_cast<int>(names.contains(QStringLiteral("list.MDB")));
    }
    std::printf("saves_at_once rounds %d saves_ok %d saves_failed %d listings_lost %d temporaries_left %d "
                "listing_of_small %d listing_of_large %d save_ms_median small:%lld large:%lld\n",
                rounds, saved, static_cast<int>(failures.size()), lost, left, wonBySmall, wonByLarge,
                median(small.savesMs), median(large.savesMs));
    EXPECT_EQ(saved, 2 * rounds) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lost, 0) << unreadable.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(left, 0);
}
