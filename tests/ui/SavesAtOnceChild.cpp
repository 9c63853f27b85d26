// The program as its main starts it, saving one listing over and over with the real Save command, its real
// file dialog and its real files, at moments the test chooses, for the test that runs two of them on one path.
//
//   saves_at_once_child PATH OWNER NODES BARRIER
//
// Starts with a listing of NODES nodes (tests/support/SizedListing.h). For each round N from 0 it renames the
// top-level node "round N of OWNER" and chooses Save; with the listing's path typed into the dialog it prints
// "ready N" and reads a line. After "go MICROSECONDS" it prints "set N", waits for a byte on the descriptor
// BARRIER, which the test writes for both programs at once, then that many microseconds, and presses Return;
// once Save has ended it prints "saved N MS" or "failed N MS TEXT" (the messages the save showed). "end"
// cancels the dialog and closes the window, answering No to saving. A save over the other program's is made with
// Save Anyway.
#include "document/MainState.h"
#include "support/SizedListing.h"
#include "ui/ListingTreeView.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {
void say(QString line)
{
    std::printf("%s\n", qPrintable(line.replace(QLatin1Char('\n'), QStringLiteral("\\n"))));
    std::fflush(stdout);
}

class Saver
{
public:
    Saver(MainWindow &window, MainState &state, const QString &path, const QString &owner, int barrier)
        : window_(window)
        , state_(state)
        , path_(path)
        , owner_(owner)
        , barrier_(barrier)
    {
        QObject::connect(&person_, &QTimer::timeout, [this] { answer(); });
        person_.start(5);
    }

    void round()
    {
        auto *view = window_.findChild<ListingTreeView *>(QStringLiteral("tvListing"));
        view->treeModel().setData(view->treeModel().indexOf(&state_.tvListing.item(1)),
                                  QStringLiteral("round %1 of %2").arg(round_).arg(owner_));
        // Saved or not is told by the flag the save sets, so every round starts unsaved; and as a listing with
        // no file yet, so that Save shows the dialog where the moment of the save is chosen.
        state_.bSaved = false;
        state_.dbName.clear();
        messages_.clear();
        window_.findChild<QAction *>(QStringLiteral("mnuSave"))->trigger();
        if (ending_) {
            window_.close();
            return;
        }
        const QString result =
            state_.bSaved && messages_.isEmpty() ? QStringLiteral("saved") : QStringLiteral("failed");
        say(QStringLiteral("%1 %2 %3 %4").arg(result).arg(round_).arg(took_.elapsed()).arg(messages_.join(" | ")));
        ++round_;
        QTimer::singleShot(0, &window_, [this] { round(); });
    }

private:
    // Plays the person: types the path into the save dialog and waits there for the word to press Return;
    // answers every message box, keeping its text.
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal); dialog && dialog->isVisible()) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            name->setText(path_);
            say(QStringLiteral("ready %1").arg(round_));
            std::string word;
            std::cin >> word;
            if (word != "go") {
                ending_ = true;
                dialog->reject();
                return;
            }
            long long delay = 0;
            std::cin >> delay;
            say(QStringLiteral("set %1").arg(round_));
            char released = 0;
            if (::read(barrier_, &released, 1) != 1)
                ::_exit(2);
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            took_.start();
            QTest::keyClick(name, Qt::Key_Return);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            const bool question = box->text().startsWith(QStringLiteral("The Category Listing has not been saved."));
            // Each program means to replace the other's save: the person says so.
            const bool changed =
                box->text().endsWith(QStringLiteral("was changed by another program since you opened it."));
            if (!question && !changed)
                messages_.append(box->text());
            QAbstractButton *button = box->button(changed    ? QMessageBox::Yes
                                                  : question ? QMessageBox::No
                                                             : QMessageBox::Ok);
            (button ? button : box->buttons().value(0))->click();
        }
    }

    MainWindow &window_;
    MainState &state_;
    QString path_;
    QString owner_;
    QTimer person_;
    QElapsedTimer took_;
    QStringList messages_;
    int barrier_;
    int round_ = 0;
    bool ending_ = false;
};
} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PATH OWNER NODES BARRIER\n", argv[0]);
        return 1;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString owner = QString::fromLocal8Bit(argv[2]);
    const int nodes = QString::fromLocal8Bit(argv[3]).toInt();
    const int barrier = QString::fromLocal8Bit(argv[4]).toInt();
    std::unique_ptr<Saver> saver;
    // The program sees no arguments: it would take the first for a listing to open.
    return runProgram(1, argv, [&](MainWindow &window, MainState &state) {
        fillSizedListing(state.tvListing, owner, nodes);
        state.commands.apply(CommandEvent::EditingCommandCompleted);
        saver = std::make_unique<Saver>(window, state, path, owner, barrier);
        // After the start's look for work left behind, which finds nothing here.
        QTimer::singleShot(200, &window, [&saver] { saver->round(); });
    });
}
