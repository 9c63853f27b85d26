// Reads damaged recovery copies as the start reads them, and restores every one that passes: each must end
// in a restored state or in a numbered error. Run in the sanitizer build, which fails on any read or write
// outside what was allocated and on undefined behaviour.
//
//   reliability_recovery_mutants COUNT
//
// Half the copies get their length and checksum made right again, so that the checks behind them are
// reached. Prints a summary line.
#include "app/MainState.h"
#include "app/RecoveryCopy.h"
#include "listing/ListingTree.h"
#include "model/NumberedError.h"

#include <QCoreApplication>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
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
    std::printf("summary damaged_copies %ld restored %ld refused %ld\n", count, restored, refused);
    return 0;
}
