// The program as its main starts it, with the listing named on its command line, for the test that keeps picks
// across a restart. The state folder comes from XDG_STATE_HOME, as for the program.
//
//   kept_picks_child LISTING [ITEM...]   once LISTING is open, prints "entry: TEXT|CATEGORY HEADING" for each
//                                        Selected List entry that came back, then picks each ITEM (the first item
//                                        of that text) as a double-click does and ends with File > Exit. Every
//                                        message box is answered OK, its text printed as "message: TEXT".
#include "document/MainState.h"
#include "print/PrintOrder.h"
#include "selected/SelectedList.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {
void say(QString line)
{
    std::printf("%s\n", qPrintable(line.replace(QLatin1Char('\n'), QStringLiteral("\\n"))));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const QString listing = QString::fromLocal8Bit(argv[1]);
    QStringList items;
    for (int i = 2; i < argc; ++i)
        items << QString::fromLocal8Bit(argv[i]);
    std::vector<char *> programArguments{argv[0], argv[1], nullptr};
    int programCount = 2;

    QTimer person;
    bool picked = false;
    return runProgram(programCount, programArguments.data(), [&](MainWindow &window, MainState &state) {
        QObject::connect(&person, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                say(QStringLiteral("message: ") + box->text());
                box->accept();
            }
        });
        person.start(10);
        // Once the start's open has run to its end, as the person sees it.
        QObject::connect(
            &window, &MainWindow::changed, &window,
            [&] {
                if (picked || state.dbName != listing || QApplication::activeModalWidget())
                    return;
                picked = true;
                for (const ListBox::Entry &entry : state.lstSelected.entries())
                    say(QStringLiteral("entry: %1|%2")
                            .arg(entry.text,
                                 PrintOrder::groupHeading(state.tvListing, entry.itemData, SelectedEntry::isMisc(entry),
                                                          SelectedEntry::isOrphan(entry))));
                for (const QString &item : items) {
                    for (int number = 1; number <= state.tvListing.count(); ++number) {
                        if (state.tvListing.item(number).text() == item) {
                            state.tvListing.item(number).setSelected(true);
                            window.run(&addPickedItem);
                            break;
                        }
                    }
                }
                window.findChild<QAction *>(QStringLiteral("mnuExit"))->trigger();
            },
            Qt::QueuedConnection);
    });
}
