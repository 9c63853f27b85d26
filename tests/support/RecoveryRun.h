#pragma once

// Runs the recovery child program (tests/ui/RecoveryChild.cpp) the way a person starts Sorvix, each with a
// state folder given by the test, and kills it at random moments.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <random>

namespace RecoveryRun {
// What a start that was left to close showed and kept.
struct Start
{
    QStringList offers;
    QStringList messages;
    // Recovery copies in the folder just before it closed.
    int copies = -1;
    QString digest;
    bool closedNormally = false;
};

// The folder the program keeps its copies in, for a given XDG_STATE_HOME.
QString folderOf(const QString &stateHome);
// The recovery files (copies, locks, partial and damaged copies) in the folder.
QStringList recoveryFiles(const QString &stateHome);

// A child left running.
std::unique_ptr<QProcess> launch(const QString &child, const QString &stateHome, const QStringList &arguments);
// Starts the program, answers the start's offers with answer ("Yes" or "No") and closes it again.
Start startAndClose(const QString &child, const QString &stateHome, const QString &answer);

struct Round
{
    bool killed = false;
    bool restored = false;
    // How long before the kill the restored state was replaced by the next one; 0 for the last one.
    qint64 ageMs = 0;
    // Empty when the round went as it should; otherwise what went wrong.
    QString fault;
};
// Edits in a child (from a listing of nodes, 0 for a new one), kills it at a random moment, starts the
// program again answering Yes, and checks that it restored a state of at most 2 s before the kill and that
// its normal end left no copy.
Round killRound(const QString &child, const QString &stateHome, std::mt19937 &random, int nodes);
} // namespace RecoveryRun
