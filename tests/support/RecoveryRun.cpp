/*
 * Plays out a crash and the start after it with real processes that share one state folder.
 * killRound lets a child edit and log its states, kills it, has startAndClose run the program
 * again on the same folder, and looks up the state it reports in the killed child's log. The two
 * sides meet through text alone: the log's lines of time and digest, and the prefixed lines a
 * start prints. A round that goes wrong is told in Round::fault, not by an assertion.
 */
#include "support/RecoveryRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <optional>
#include <thread>

namespace RecoveryRun {
namespace {
// A start that closes itself takes well under this; one that hangs fails the round.
constexpr int startLimitMs = 30000;
// Counted from the moment a state was replaced, not from when it was logged: one that stayed
// unchanged for a minute is still current.
constexpr qint64 allowedAgeMs = 2000;

struct Logged
{
    // Milliseconds since the epoch, as it is compared with currentMSecsSinceEpoch() at the kill.
    qint64 time;
    QString digest;
};

std::vector<Logged> readLog(const QString &path)
{
    std::vector<Logged> lines;
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Skips the empty piece after the last line break, and a last line that the kill cut off
        // before its space.
        if (fields.size() == 2)
            lines.push_back({fields[0].toLongLong(), QString::fromLatin1(fields[1])});
    }
    return lines;
}
} // namespace

QString folderOf(const QString &stateHome)
{
    return stateHome + QStringLiteral("/sorvix");
}

QStringList recoveryFiles(const QString &stateHome)
{
    QStringList files = QDir(folderOf(stateHome)).entryList(QDir::Files | QDir::System | QDir::Hidden);
    // The lock file of the folder is no recovery file, so one that stays after a normal end does
    // not fail a round.
    files.removeAll(QStringLiteral("folder.lock"));
    return files;
}

std::unique_ptr<QProcess> launch(const QString &child, const QString &stateHome, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    // Errors go to the test's own output, while standard output stays readable for startAndClose.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(child, arguments);
    process->waitForStarted();
    return process;
}

Start startAndClose(const QString &child, const QString &stateHome, const QString &answer)
{
    const auto process = launch(child, stateHome, {QStringLiteral("start"), answer});
    Start start;
    if (!process->waitForFinished(startLimitMs)) {
        process->kill();
        process->waitForFinished();
        // The defaults tell the caller of the hang: closedNormally is false and copies is -1.
        return start;
    }
    start.closedNormally = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    // Lines with none of the four prefixes are passed over. Offers and messages add up, while for
    // copies and state the last line counts.
    for (const QByteArray &line : process->readAllStandardOutput().split('\n')) {
        const QString text = QString::fromUtf8(line);
        const auto value = [&](const QString &prefix) { return text.mid(prefix.size()); };
        if (text.startsWith(QStringLiteral("offer: ")))
            start.offers.append(value(QStringLiteral("offer: ")));
        else if (text.startsWith(QStringLiteral("message: ")))
            start.messages.append(value(QStringLiteral("message: ")));
        else if (text.startsWith(QStringLiteral("copies: ")))
            start.copies = value(QStringLiteral("copies: ")).toInt();
        else if (text.startsWith(QStringLiteral("state: ")))
            start.digest = value(QStringLiteral("state: "));
    }
    return start;
}

Round killRound(const QString &child, const QString &stateHome, std::mt19937 &random, int nodes)
{
    Round round;
    const QString logPath = stateHome + QStringLiteral("/edits.log");
    // States of an earlier round left in the log could match the restored one and give a false
    // age.
    QFile::remove(logPath);
    const auto editor =
        launch(child, stateHome, {QStringLiteral("edit"), logPath, QString::number(random()), QString::number(nodes)});
    // The wait is drawn from the caller's generator, 300 and 5000 ms included.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(300, 5000)(random)));
    const qint64 killedAt = QDateTime::currentMSecsSinceEpoch();
    editor->kill();
    editor->waitForFinished();
    // Qt reports an end by a signal as CrashExit; a child that had already exited by itself gives
    // NormalExit, and the round then proves nothing.
    round.killed = editor->exitStatus() == QProcess::CrashExit;
    const std::vector<Logged> log = readLog(logPath);
    if (!round.killed || log.empty()) {
        round.fault = QStringLiteral("the editing program had ended or logged nothing before its kill");
        return round;
    }

    const Start start = startAndClose(child, stateHome, QStringLiteral("Yes"));
    round.restored = !start.offers.isEmpty();
    const QString asked = QStringLiteral("Sorvix was not closed properly.  Restore the unsaved work of ");
    // The one message accepted at the close, and at most once; the faults below are tested in
    // order and the first that applies is kept.
    const QString unsaved = QStringLiteral("The Category Listing has not been saved.");
    if (!start.closedNormally)
        round.fault = QStringLiteral("the next start did not close normally");
    else if (start.offers.size() > 1 ||
             (round.restored && (!start.offers[0].startsWith(asked) ||
                                 !start.offers[0].endsWith(
                                     QStringLiteral(" ('My List')?  Discard removes the recovery copy for good.")))))
        round.fault = QStringLiteral("the next start offered: ") + start.offers.join(QStringLiteral(" / "));
    else if (!start.messages.isEmpty() && (start.messages.size() > 1 || !start.messages[0].startsWith(unsaved)))
        round.fault = QStringLiteral("the next start showed: ") + start.messages.join(QStringLiteral(" / "));
    else if (start.copies != (round.restored ? 1 : 0))
        round.fault = QStringLiteral("the next start kept %1 copies").arg(start.copies);
    else if (!recoveryFiles(stateHome).isEmpty())
        round.fault = QStringLiteral("its normal end left ") + recoveryFiles(stateHome).join(QStringLiteral(", "));
    if (!round.fault.isEmpty())
        return round;

    // With nothing offered, the new program's own state must be the first one logged. The newest state that
    // matches is the one to judge: a state may come back, as when a selection is made again.
    std::optional<qint64> age;
    // Goes from the newest state back; a state's age is the time from its successor's log line to
    // the kill. With states logged at 1000, 1800 and 4000 and a kill at 4500, the third has age 0,
    // the second 500 and the first 2700, which is over the limit. The test lowers i before the
    // body runs, so the body sees valid indexes down to 0.
    for (std::size_t i = log.size(); i-- > 0 && !age;) {
        if (log[i].digest == start.digest)
            age = i + 1 == log.size() ? 0 : killedAt - log[i + 1].time;
    }
    // No age at all means that the digest was not in the log, which is a fault of its own below.
    if (age && *age <= allowedAgeMs) {
        round.ageMs = *age;
        return round;
    }
    round.fault =
        (age ? QStringLiteral("the restored state had ended %1 ms before the kill").arg(*age)
             : QStringLiteral("the restored state was never logged")) +
        QStringLiteral(" (%1 states logged, the last %2 ms before the kill; restored %3; the last ones logged, "
                       "in ms from the kill:")
            .arg(log.size())
            .arg(killedAt - log.back().time)
            .arg(start.digest.left(6));
    // At most the last ten states, with times relative to the kill, so -500 is half a second
    // before it. Digests are cut to six characters, as the restored one is above, so that they can
    // be matched by eye.
    for (std::size_t i = log.size() > 10 ? log.size() - 10 : 0; i < log.size(); ++i)
        round.fault += QStringLiteral(" %1:%2").arg(log[i].time - killedAt).arg(log[i].digest.left(6));
    round.fault += QLatin1Char(')');
    return round;
}
} // namespace RecoveryRun
