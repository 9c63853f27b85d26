// The program as its main starts it, with a person at the screen played by timers, for the recovery tests
// that kill it. The state folder comes from XDG_STATE_HOME, as for the program.
//
//   recovery_child edit LOG SEED NODES   edits at random moments for ever, each state logged as "ms digest"
//                                        (NODES > 0: starts from a listing of that many nodes)
//   recovery_child hold NAME             renames the top-level node to NAME, prints "held", and waits
//   recovery_child open PATH NAME        opens the listing at PATH first, then holds as above
//   recovery_child start Yes|No          answers the start's questions so, prints "offer: TEXT" or
//                                        "message: TEXT" for each, "copies: N" (the copies in the folder)
//                                        and "state: DIGEST", then closes the window, answering No to saving
#include "document/MainState.h"
#include "files/StateFolder.h"
#include "listing/ListingTree.h"
#include "selected/SelectedList.h"
#include "store/OpenListing.h"
#include "ui/ListingTreeView.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Everything a recovery copy keeps, in one line of hex.
QString digest(const MainState &state)
{
    QString all;
    const NodeCollection &tree = state.tvListing;
    for (int i = 1; i <= tree.count(); ++i) {
        const Node &node = tree.item(i);
        all += QStringLiteral("%1|%2|%3|%4|%5|%6|%7\n")
                   .arg(node.text(), node.image(), node.expandedImage(), node.key())
                   .arg(node.parent() ? node.parent()->index() : 0)
                   .arg(node.isExpanded())
                   .arg(node.isSelected());
    }
    const ListBox &list = state.lstSelected;
    for (int row = 0; row < list.count(); ++row) {
        const ListBox::Entry &entry = list.entry(row);
        all += QStringLiteral("%1|%2|%3|%4\n").arg(entry.text).arg(entry.itemData).arg(entry.flags).arg(entry.selected);
    }
    all += QStringLiteral("%1|%2|%3").arg(list.listIndex()).arg(state.dbName).arg(state.bSaved);
    for (const Command command : {Command::Save, Command::SaveAs, Command::Print, Command::RemoveListing})
        all += QStringLiteral("|%1").arg(state.commands.isEnabled(command));
    return QString::fromLatin1(QCryptographicHash::hash(all.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// One line a report: the line breaks of a message's text are written as \n.
void say(QString line)
{
    std::printf("%s\n", qPrintable(line.replace(QLatin1Char('\n'), QStringLiteral("\\n"))));
    std::fflush(stdout);
}

// Answers every message box as it comes up: the start's offer with the given answer, the question to save
// with No (or a box's second named button), any other message with its one button. Reports each.
class Person
{
public:
    // The offer of a copy is answered with the button of that caption.
    explicit Person(const QString &offerAnswer)
        : offerAnswer_(offerAnswer)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(20);
        sinceLastBox_.start();
    }
    // Milliseconds since a box was last answered (or since the start).
    qint64 idle() const { return sinceLastBox_.elapsed(); }

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        sinceLastBox_.start();
        const bool offer = box->text().startsWith(QStringLiteral("Sorvix was not closed properly."));
        say((offer ? QStringLiteral("offer: ") : QStringLiteral("message: ")) + box->text());
        QAbstractButton *button = offer ? nullptr : box->button(QMessageBox::No);
        for (QAbstractButton *named : box->buttons()) {
            if (offer && named->text() == offerAnswer_)
                button = named;
        }
        if (!button)
            button = box->button(QMessageBox::Ok);
        // A box that names its buttons: the second, which declines what the first offers.
        for (QAbstractButton *named : box->buttons()) {
            if (!button && box->buttonRole(named) == QMessageBox::NoRole)
                button = named;
        }
        if (button)
            button->click();
    }

    QString offerAnswer_;
    QTimer timer_;
    QElapsedTimer sinceLastBox_;
};

// Edits as a person would, through the window's buttons, keys and label editing, at random moments.
class Editor
{
public:
    Editor(MainWindow &window, MainState &state, const QString &log, unsigned seed)
        : window_(window)
        , state_(state)
        , random_(seed)
        , log_(::open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600))
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Logged with the moment the state before it ended.
            const qint64 at = QDateTime::currentMSecsSinceEpoch();
            edit();
            record(at);
            // The views finish following the command once its events are handled (the Selected List selects
            // its new current entry then): that is a state of its own.
            QTimer::singleShot(0, &timer_, [this] {
                record(QDateTime::currentMSecsSinceEpoch());
                timer_.start(std::uniform_int_distribution(50, 400)(random_));
            });
        });
    }
    ~Editor() { ::close(log_); }

    void start(int nodes)
    {
        record(QDateTime::currentMSecsSinceEpoch());
        if (nodes > 0) {
            const qint64 at = QDateTime::currentMSecsSinceEpoch();
            fill(nodes);
            record(at);
        }
        timer_.start(std::uniform_int_distribution(50, 400)(random_));
    }

private:
    void record(qint64 at)
    {
        const QByteArray line = QStringLiteral("%1 %2\n").arg(at).arg(digest(state_)).toLatin1();
        if (::write(log_, line.constData(), static_cast<std::size_t>(line.size())) != line.size())
            ::_exit(4);
    }

    // A listing as Open would leave it and an edit after it, as the person would start a long session.
    void fill(int nodes)
    {
        NodeCollection &tree = state_.tvListing;
        tree.replaceAll([&] {
            Listing::addTopLevelNode(tree);
            for (int c = 0; c < 100; ++c)
                Listing::newCategoryNode(tree, QStringLiteral("category %1").arg(c), QStringLiteral("UK%1").arg(c + 2));
            for (int i = 0; tree.count() < nodes; ++i)
                Listing::newItemNode(tree, tree.item(2 + i % 100), QStringLiteral("item %1").arg(i));
        });
        state_.bSaved = false;
        state_.commands.apply(CommandEvent::EditingCommandCompleted);
        Q_EMIT window_.changed();
    }

    Node &anyNode(int from)
    {
        return state_.tvListing.item(std::uniform_int_distribution(from, state_.tvListing.count())(random_));
    }
    void click(const char *button) { window_.findChild<QPushButton *>(QString::fromLatin1(button))->click(); }

    void edit()
    {
        NodeCollection &tree = state_.tvListing;
        auto *view = window_.findChild<ListingTreeView *>(QStringLiteral("tvListing"));
        switch (std::uniform_int_distribution(0, 9)(random_)) {
        case 0:
        case 1:
            tree.item(1).setSelected(true);
            click("cmdListing_0");
            return;
        case 2:
        case 3: {
            Node &node = anyNode(1);
            (Listing::isItem(node) ? *node.parent() : node).setSelected(true);
            click("cmdListing_1");
            return;
        }
        case 4:
        case 5:
            if (tree.count() > 1) {
                Node &node = anyNode(2);
                view->treeModel().setData(view->treeModel().indexOf(&node), QStringLiteral("edited %1").arg(++edits_));
            }
            return;
        case 6:
        case 7: {
            Node &node = anyNode(1);
            if (Listing::isItem(node) && node.text() != Listing::placeholderText) {
                node.setSelected(true);
                QTest::keyClick(view, Qt::Key_Return);
            }
            return;
        }
        case 8:
            if (tree.count() > 1) {
                anyNode(2).setSelected(true);
                click("cmdListing_2");
            }
            return;
        default:
            for (int row = 0; row < state_.lstSelected.count(); ++row)
                state_.lstSelected.setSelected(row, std::uniform_int_distribution(0, 2)(random_) == 0);
            click("cmdSelected_1");
            return;
        }
    }

    MainWindow &window_;
    MainState &state_;
    std::mt19937 random_;
    int log_;
    int edits_ = 0;
    QTimer timer_;
};

int copiesIn(const QString &folder)
{
    return static_cast<int>(QDir(folder).entryList({QStringLiteral("*.copy")}, QDir::Files).size());
}
} // namespace

int main(int argc, char **argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString argument = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    std::unique_ptr<Person> person;
    std::unique_ptr<Editor> editor;
    QTimer watch;
    // The program sees no arguments: it would take the first for a listing to open.
    return runProgram(1, argv, [&](MainWindow &window, MainState &state) {
        person = std::make_unique<Person>(argument == QStringLiteral("Yes") ? QStringLiteral("Restore")
                                                                            : QStringLiteral("Discard"));
        if (mode == QStringLiteral("edit")) {
            editor = std::make_unique<Editor>(window, state, argument, QString::fromLocal8Bit(argv[3]).toUInt());
            const int nodes = QString::fromLocal8Bit(argv[4]).toInt();
            // After the start's offer, which finds nothing here.
            QTimer::singleShot(200, &window, [&editor, nodes] { editor->start(nodes); });
        } else if (mode == QStringLiteral("hold") || mode == QStringLiteral("open")) {
            const QString name = mode == QStringLiteral("open") ? QString::fromLocal8Bit(argv[3]) : argument;
            QTimer::singleShot(200, &window, [&window, &state, mode, argument, name] {
                if (mode == QStringLiteral("open"))
                    window.run([argument](MainState &opening) { openListingFile(opening, argument); });
                auto *view = window.findChild<ListingTreeView *>(QStringLiteral("tvListing"));
                view->treeModel().setData(view->treeModel().indexOf(&state.tvListing.item(1)), name);
                say(QStringLiteral("held"));
            });
        } else {
            // The start is over once no box has come up for a while.
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (QApplication::activeModalWidget() || person->idle() < 600)
                    return;
                watch.stop();
                say(QStringLiteral("copies: %1").arg(copiesIn(stateFolder())));
                say(QStringLiteral("state: ") + digest(state));
                window.close();
            });
            watch.start(50);
        }
    });
}
