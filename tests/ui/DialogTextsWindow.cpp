// The program as its main starts it, in whatever language its environment names: opens Open Listing's
// file dialog, then adds a category under the top-level node and closes the window, so that Exit asks
// about the unsaved change. Prints every text of both dialogs, one "title", "text" or "button" line
// each (a line break as \n), answers Cancel and No, and ends with the program.
#include "support/ModalAnswer.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {
void print(const char *kind, const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    std::printf("%s\t%s\n", kind, line.toUtf8().constData());
    std::fflush(stdout);
}

void printButtons(const QList<QAbstractButton *> &buttons)
{
    for (const QAbstractButton *button : buttons)
        print("button", button->text());
}

void showBothDialogs(MainWindow &window)
{
    {
        ModalAnswer<QFileDialog> cancel([](QFileDialog *dialog) {
            print("title", dialog->windowTitle());
            printButtons(dialog->findChild<QDialogButtonBox *>()->buttons());
            dialog->reject();
        });
        window.findChild<QAction *>(QStringLiteral("mnuOpenList"))->trigger();
    }
    auto *tree = window.findChild<QAbstractItemView *>(QStringLiteral("tvListing"));
    tree->setCurrentIndex(tree->model()->index(0, 0));
    window.findChild<QAbstractButton *>(QStringLiteral("cmdListing_0"))->click();
    ModalAnswer<QMessageBox> no([](QMessageBox *box) {
        print("title", box->windowTitle());
        print("text", box->text());
        printButtons(box->buttons());
        box->button(QMessageBox::No)->click();
    });
    window.close();
}
} // namespace

int main(int argc, char **argv)
{
    return runProgram(argc, argv, [](MainWindow &window, MainState &) {
        QTimer::singleShot(0, &window, [&window] { showBothDialogs(window); });
    });
}
