// Saves a listing over and over in a child process and kills each save at a random moment; after every kill
// the listing must open as the last complete save left it, and the next save must leave the listing alone
// in its folder.
//
//   reliability_kill_saves KILLS FOLDER
//
// Runs rounds until KILLS saves have been killed (a save that ends before its kill counts as a round, not a
// kill). Rounds alternate between listings of 4,000 and 32,000 nodes. Prints a summary line; exits 1 on any loss.
#include "app/Startup.h"
#include "document/MainState.h"
#include "listing/ListingTree.h"
#include "model/NumberedError.h"
#include "store/ListingTreeRows.h"
#include "store/SaveListing.h"
#include "support/ScriptedDesktop.h"

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
void fill(NodeCollection &tree, const QString &title, int nodes)
{
    tree.clear();
    Listing::addTopLevelNode(tree).setText(title);
    std::vector<int> categories;
    for (int c = 0; c < 100; ++c)
        categories.push_back(
            tree.add(Listing::topLevelKey, {}, QStringLiteral("category %1").arg(c), Listing::imageClosed).index());
    for (int i = 0; tree.count() < nodes; ++i)
        tree.add(categories[static_cast<std::size_t>(i % 100)], {}, QStringLiteral("item %1 of %2").arg(i).arg(title),
                 Listing::imageLeaf);
}

// Saves as the person does: Save, the file chosen in the dialog.
bool save(const QString &path, const QString &title, int nodes)
{
    ScriptedDesktop desktop;
    MainState state(desktop);
    loadSetup(state, QStringLiteral("/opt/sorvix"));
    fill(state.tvListing, title, nodes);
    state.bSaved = false;
    desktop.chooseFile(path);
    saveListing(state);
    return state.bSaved;
}

// The title of the listing at path, or nothing when it does not open.
QString titleOf(const QString &path)
{
    ListingFiles files;
    try {
        const auto contents = files.read(path);
        return contents ? contents->title : QString();
    } catch (const NumberedError &) {
        return {};
    }
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s KILLS FOLDER\n", argv[0]);
        return 1;
    }
    const int kills = std::atoi(argv[1]);
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    const QString path = folder.filePath(QStringLiteral("list.MDB"));
    std::mt19937 random(12);

    // How long each size takes to save here, so that the kills fall anywhere inside a save.
    std::map<int, std::chrono::microseconds> took;
    for (const int nodes : {4000, 32000, 4000, 32000}) {
        const auto start = std::chrono::steady_clock::now();
        if (!save(path, QStringLiteral("timing"), nodes))
            return 1;
        took[nodes] = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    }
    QString last = QStringLiteral("first");
    if (!save(path, last, 4000))
        return 1;
    int killed = 0, finished = 0, lost = 0, leftAfterNextSave = 0, leftByKills = 0;
    int round = 0;
    for (; killed < kills; ++round) {
        const int nodes = round % 2 ? 32000 : 4000;
        const QString title = QStringLiteral("round %1").arg(round);
        const auto delay = std::chrono::microseconds(random() % static_cast<unsigned>(took[nodes].count()));
        const pid_t saver = ::fork();
        if (saver < 0)
            return 1;
        if (saver == 0)
            ::_exit(save(path, title, nodes) ? 0 : 3);
        std::this_thread::sleep_for(delay);
        ::kill(saver, SIGKILL);
        int status = 0;
        ::waitpid(saver, &status, 0);
        if (WIFSIGNALED(status))
            ++killed;
        else
            ++finished;

        const QString now = titleOf(path);
        if (now == title)
            last = title;
        else if (now != last)
            ++lost;
        leftByKills += static_cast<int>(folder.entryList(QDir::Files | QDir::Hidden).size()) - 1;

        // The next save, left to finish.
        const QString next = title + QStringLiteral(" again");
        if (!save(path, next, 4000) || titleOf(path) != next)
            ++lost;
        last = next;
        if (folder.entryList(QDir::Files | QDir::Hidden) != QStringList{QStringLiteral("list.MDB")})
            ++leftAfterNextSave;
    }
    std::printf("save_ms 4000:%.1f 32000:%.1f\n", took[4000].count() / 1000.0, took[32000].count() / 1000.0);
    std::printf("summary rounds %d killed %d finished_before_kill %d listings_lost %d temporaries_left_by_kills %d "
                "temporaries_left_after_next_save %d\n",
                round, killed, finished, lost, leftByKills, leftAfterNextSave);
    return lost || leftAfterNextSave ? 1 : 0;
}
