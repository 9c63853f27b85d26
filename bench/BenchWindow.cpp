/*
 * Drives the main window through its menus and buttons without a person, and measures how long
 * each command takes. An event filter on the application catches a dialog as it shows and queues
 * its answer, which also stamps the moment used as the start of the wait. Commands run through
 * trigger(), which returns only once settle() finds the event queue quiet, so the clock read
 * afterwards includes the resulting layouts and paints. Anything that would make a measurement
 * meaningless, such as a missing or disabled command, throws instead of being timed.
 */
#include "BenchWindow.h"

#include "files/Files.h"
#include "store/ListingTreeRows.h"
#include "ui/ListBoxView.h"
#include "ui/ListingTreeView.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLibrary>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

// Answers each file dialog from its own event loop as soon as it shows: picks the path, or cancels when there is none.
struct BenchDesktop::Answerer : QObject
{
    Answerer(BenchDesktop &desktop, const QString &path)
        : desktop(desktop)
        , path(path)
    {
        // The dialog does not exist yet and is created elsewhere, so the filter goes on the
        // application, which sees the events of every object in its thread.
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *dialog = qobject_cast<QFileDialog *>(object);
        if (event->type() == QEvent::Show && dialog) {
            // Show is delivered before the dialog's own loop runs, so the answer is queued to
            // arrive inside that loop. With this object as context, the call is dropped if the
            // answerer is replaced first.
            QMetaObject::invokeMethod(
                this,
                [this, dialog = QPointer<QFileDialog>(dialog)] {
                    if (!dialog)
                        return;
                    // Stamped before the file is selected, so the dialog's own work in selecting
                    // and accepting counts as part of the wait.
                    desktop.answeredAt_ = std::chrono::steady_clock::now();
                    if (path.isEmpty()) {
                        dialog->reject();
                        return;
                    }
                    dialog->selectFile(path);
                    // accept() is protected in QFileDialog, so it is called by name through the
                    // meta-object.
                    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    BenchDesktop &desktop;
    QString path;
};

// Answers each print dialog from its own event loop as soon as it shows: "Print to File (PDF)", the last of
// the printers, into the given file, then OK, as a person does in Print Setup and then again in Print.
struct BenchDesktop::PrintAnswerer : QObject
{
    PrintAnswerer(BenchDesktop &desktop, const QString &pdf)
        : desktop(desktop)
        , pdf(pdf)
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *dialog = qobject_cast<QPrintDialog *>(object);
        if (event->type() == QEvent::Show && dialog) {
            QMetaObject::invokeMethod(
                this,
                [this, dialog = QPointer<QPrintDialog>(dialog)] {
                    if (!dialog)
                        return;
                    printer = dialog->printer();
                    auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
                    auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
                    if (!printers || !file) {
                        dialog->reject();
                        return;
                    }
                    // A later dialog that already holds the right printer and file is left
                    // untouched, and so is an empty printer list, where both sides are -1.
                    if (printers->currentIndex() != printers->count() - 1)
                        printers->setCurrentIndex(printers->count() - 1);
                    if (file->text() != pdf)
                        file->setText(pdf);
                    desktop.answeredAt_ = std::chrono::steady_clock::now();
                    dialog->accept();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    BenchDesktop &desktop;
    QString pdf;
    QPrinter *printer = nullptr;
};

BenchDesktop::BenchDesktop() = default;
BenchDesktop::~BenchDesktop() = default;

void BenchDesktop::chooseInDialog(const QString &path)
{
    answerer_ = std::make_unique<Answerer>(*this, path);
}

QPrinter &BenchDesktop::printInto(const QString &pdf)
{
    // Loaded from where it was built, the desktop finds the printing library by its name.
    if (!QLibrary(QStringLiteral(SORVIX_PRINT_LIBRARY)).load())
        throw std::runtime_error("the printing library did not load");
    // In place before the dialog opens, because the check below relies on the answer having been
    // given by the time showPrinter() returns. It stays afterwards to answer later print dialogs.
    printAnswerer_ = std::make_unique<PrintAnswerer>(*this, pdf);
    QtDesktop::printerDialog().showPrinter();
    if (!printAnswerer_->printer || printAnswerer_->printer->outputFileName() != pdf)
        throw std::runtime_error("Print Setup did not choose the PDF file");
    return *printAnswerer_->printer;
}

MessageAnswer BenchDesktop::Messages::show(const QString &text, MessageCode, const QString &)
{
    ++shown;
    std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
    // Answering Yes lets the command run on to its end; the count tells the benchmark afterwards
    // that a message came up.
    return MessageAnswer::Yes;
}

BenchWindow::BenchWindow()
{
    desktop.setWindow(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        throw std::runtime_error("the window did not show");
    settle();
}

BenchWindow::~BenchWindow() = default;

void BenchWindow::settle()
{
    // Each pass may post more work (a layout asks for a paint); stop when a pass finds nothing.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // The limit of 50 passes keeps a window that goes on posting work from looping here forever.
    for (int pass = 0; pass < 50; ++pass) {
        QCoreApplication::sendPostedEvents();
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            break;
    }
}

QAction *BenchWindow::action(const char *name) const
{
    auto *found = window.findChild<QAction *>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(name);
    return found;
}

void BenchWindow::trigger(const char *name) const
{
    // QAction::trigger() does nothing on a disabled action, which would otherwise be timed as a
    // very fast command.
    QAction *command = action(name);
    if (!command->isEnabled())
        throw std::runtime_error(std::string(name) + " is not enabled");
    command->trigger();
    settle();
}

double BenchWindow::secondsOfCommand(const char *name) const
{
    const auto triggered = std::chrono::steady_clock::now();
    trigger(name);
    const auto settled = std::chrono::steady_clock::now();
    // The later moment wins, so an answer left from an earlier command is ignored. Triggered at
    // 10.0 s, answered at 10.3 and settled at 10.5 gives 0.2 s; with a last answer at 4.0 it gives
    // 0.5 s.
    return std::chrono::duration<double>(settled - std::max(triggered, desktop.answeredAt())).count();
}

double BenchWindow::secondsOfOpen() const
{
    trigger("mnuNewList");
    return secondsOfCommand("mnuOpenList");
}

void BenchWindow::openWritten(const NodeCollection &listing)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("listing.MDB"));
    ListingFiles().write(path, ListingTreeRows::rowsOf(listing));
    // This path is used only while chooseInDialog() has not been called, since fileDialog() then
    // returns the real dialog instead. The folder is deleted on return, so the open has to finish
    // within the trigger below.
    desktop.chooseFile(path);
    trigger("mnuOpenList");
}

void BenchWindow::click(const char *button) const
{
    auto *found = window.findChild<QPushButton *>(QString::fromLatin1(button));
    if (!found)
        throw std::runtime_error(button);
    if (!found->isEnabled())
        throw std::runtime_error(std::string(button) + " is not enabled");
    found->click();
    settle();
}

ListingTreeView &BenchWindow::tree() const
{
    return *window.findChild<ListingTreeView *>(QStringLiteral("tvListing"));
}

ListBoxView &BenchWindow::list() const
{
    return *window.findChild<ListBoxView *>(QStringLiteral("lstSelected"));
}

void BenchWindow::expandAll()
{
    // Item 1 is the top-level node, so the listing must not be empty. Settling lets the view take
    // up the selection before the key arrives.
    state.tvListing.item(1).setSelected(true);
    settle();
    // Sent as the window system delivers a key, without a test library's work in what is measured.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
        QApplication::sendEvent(&tree(), &key);
    }
    settle();
}

long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The prefix is six characters long, so "VmHWM:   20480 kB" is cut to "20480 kB" and gives
        // 20480. Without such a line, or where /proc cannot be read, the result is -1.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}
