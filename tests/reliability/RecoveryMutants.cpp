// Reads damaged recovery copies as the start reads them, and restores every one that passes: each must end
// in a restored state or in a numbered error. Then the same for damaged journals behind a valid copy: each
// replay must end at its end or at a damaged record, and the state it gives must restore. Run in the sanitizer
// build, which fails on any read or write outside what was allocated and on undefined behaviour.
//
//   reliability_recovery_mutants COUNT
//
// Half the copies, and half the journals' records, get their length and checksum made right again, so that the
// checks behind them are reached. Prints a summary line.
#include "app/RecoveryCopy.h"
#include "document/MainState.h"
#include "listing/ListingTree.h"
#include "model/NumberedError.h"

#include <QCoreApplication>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

namespace {
// The start reads copies before any dialog is shown: nothing here may ask the desktop for anything.
class NoDesktop : public Desktop
{
public:
    MessageBox &messageBox() override { std::abort(); }
    InputBox &inputBox() override { std::abort(); }
    FileDialog &fileDialog() override { std::abort(); }
    PrinterDialog &printerDialog() override { std::abort(); }
    Printer &printer() override { std::abort(); }
    HelpViewer &helpViewer() override { std::abort(); }
    MousePointer &mousePointer() override { std::abort(); }
    Files &files() override { std::abort(); }
    ListingFiles &listingFiles() override { std::abort(); }
    ProgressBox &progressBox() override { std::abort(); }
    PhoneCodeBox &phoneCodeBox() override { std::abort(); }
};

// Work with every kind of field: keys, categories and items, a selection, typed and orphaned entries.
QByteArray validCopy(MainState &state)
{
    NodeCollection &tree = state.tvListing;
    Listing::addTopLevelNode(tree);
    for (int c = 0; c < 8; ++c) {
        Node &category =
            Listing::newCategoryNode(tree, QStringLiteral("category %1").arg(c), QStringLiteral("UK%1").arg(c + 2));
        for (int i = 0; i < 4; ++i)
            Listing::newItemNode(tree, category, QStringLiteral("item %1").arg(i));
    }
    tree.setExpanded(tree.item(2), true);
    tree.item(5).setSelected(true);
    for (int e = 0; e < 6; ++e)
        state.lstSelected.addItem(QStringLiteral("entry %1").arg(e), e, static_cast<quint32>(e % 3));
    state.lstSelected.setSelected(2, true);
    state.lstSelected.setListIndex(4);
    state.dbName = QStringLiteral("/data/lists/week.MDB");
    state.bSaved = false;
    return RecoveryCopy::encode(RecoveryCopy::take(state, 1'700'000'000'000));
}

// The journal of changes of every kind after that copy: a label, an item added, a category removed with its
// items (which renumbers the rest), entries added and taken out, the listing renamed.
QByteArray validJournal(MainState &state, const QByteArray &copy)
{
    NodeCollection &tree = state.tvListing;
    const std::function<void()> changes[] = {
        [&] { tree.item(3).setText(QStringLiteral("changed")); },
        [&] { Listing::newItemNode(tree, tree.item(2), QStringLiteral("added")); },
        [&] { tree.remove(7); },
        [&] { state.lstSelected.addItem(QStringLiteral("added"), 3); },
        [&] {
            state.lstSelected.takeRows({0, 2});
        },
        [&] { state.dbName = QStringLiteral("/data/lists/month.MDB"); },
    };
    QByteArray journal = RecoveryCopy::journalHeader(copy);
    RecoveryCopy::Snapshot before = RecoveryCopy::take(state, 1'700'000'000'000);
    qint64 time = before.time;
    for (const auto &change : changes) {
        change();
        RecoveryCopy::Snapshot after = RecoveryCopy::take(state, ++time);
        journal += RecoveryCopy::journalRecord(before, after);
        before = std::move(after);
    }
    return journal;
}

void mutate(QByteArray &bytes, qsizetype header, std::mt19937 &random)
{
    for (int changes = 1 + static_cast<int>(random() % 8); changes > 0; --changes) {
        const qsizetype at =
            header + static_cast<qsizetype>(random() % static_cast<unsigned>(bytes.size() - header + 1));
        switch (random() % 4) {
        case 0:
            bytes.truncate(at);
            break;
        case 1:
            bytes.insert(at, static_cast<char>(random()));
            break;
        default:
            if (at < bytes.size())
                bytes[at] = static_cast<char>(random() % 4 == 0 ? 0xff : random());
        }
    }
}

// Each record that still fits gets its checksum made right again.
void resealRecords(QByteArray &journal)
{
    for (qsizetype at = RecoveryCopy::journalHeaderSize; at + 8 <= journal.size();) {
        const qsizetype length = qFromLittleEndian<quint32>(journal.constData() + at);
        if (length > journal.size() - at - 8)
            return;
        qToLittleEndian(RecoveryCopy::checksum(QByteArrayView(journal).sliced(at + 8, length)),
                        journal.data() + at + 4);
        at += 8 + length;
    }
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s COUNT\n", argv[0]);
        return 1;
    }
    const long count = std::atol(argv[1]);
    constexpr qsizetype header = 20;
    NoDesktop desktop;
    MainState original(desktop);
    const QByteArray valid = validCopy(original);
    std::mt19937 random(7);
    long restored = 0, refused = 0;
    for (long n = 0; n < count; ++n) {
        QByteArray bytes = valid;
        mutate(bytes, header, random);
        if (bytes.size() >= header && random() % 2 == 0) {
            qToLittleEndian(static_cast<quint32>(bytes.size() - header), bytes.data() + 12);
            qToLittleEndian(RecoveryCopy::checksum(QByteArrayView(bytes).sliced(header)), bytes.data() + 16);
        }
        try {
            MainState state(desktop);
            RecoveryCopy::restore(state, RecoveryCopy::decode(bytes));
            ++restored;
        } catch (const NumberedError &) {
            ++refused;
        }
    }

    MainState changed(desktop);
    const QByteArray base = validCopy(changed);
    const QByteArray journal = validJournal(changed, base);
    long replayedWhole = 0, stopped = 0;
    for (long n = 0; n < count; ++n) {
        QByteArray bytes = journal;
        mutate(bytes, RecoveryCopy::journalHeaderSize, random);
        if (random() % 2 == 0)
            resealRecords(bytes);
        RecoveryCopy::Snapshot snapshot = RecoveryCopy::decode(base);
        const RecoveryCopy::Replay replay = RecoveryCopy::replay(snapshot, base, bytes);
        (replay.problem.isEmpty() ? replayedWhole : stopped) += 1;
        MainState state(desktop);
        RecoveryCopy::restore(state, snapshot);
    }
    std::printf("summary damaged_copies %ld restored %ld refused %ld damaged_journals %ld replayed_to_end %ld "
                "stopped_at_damage %ld\n",
                count, restored, refused, count, replayedWhole, stopped);
    return 0;
}
