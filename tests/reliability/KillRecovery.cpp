// Kills the program at random moments while it edits, and starts it again each time: every start must
// restore a state of at most 2 s before the kill, and its normal end must leave no recovery copy.
//
//   reliability_kill_recovery KILLS FOLDER
//
// Every third round edits from a listing of 20,000 nodes, whose copy takes longest to write. Prints a line
// for each fault and a summary line, with how long before each kill the state that came back had been
// replaced (its age: 0 when it was the last one); exits 1 on any fault.
#include "support/RecoveryRun.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: %s KILLS FOLDER\n", argv[0]);
        return 1;
    }
    const int kills = std::atoi(argv[1]);
    const QString stateHome = QString::fromLocal8Bit(argv[2]);
    std::mt19937 random(4);
    int rounds = 0, killed = 0, restored = 0, faults = 0;
    std::vector<double> ages;
    while (killed < kills) {
        const int nodes = rounds % 3 == 2 ? 20000 : 0;
        const RecoveryRun::Round round =
            RecoveryRun::killRound(QStringLiteral(SORVIX_RECOVERY_CHILD), stateHome, random, nodes);
        ++rounds;
        killed += round.killed;
        restored += round.restored;
        ages.push_back(static_cast<double>(round.ageMs));
        if (!round.fault.isEmpty()) {
            ++faults;
            std::printf("round %d (%d nodes): %s\n", rounds, nodes, qPrintable(round.fault));
        }
        std::fflush(stdout);
    }
    std::sort(ages.begin(), ages.end());
    std::printf("summary rounds %d killed %d restored %d nothing_to_restore %d faults %d state_age_ms median %.0f "
                "max %.0f\n",
                rounds, killed, restored, rounds - restored, faults, ages[ages.size() / 2], ages.back());
    return faults ? 1 : 0;
}
