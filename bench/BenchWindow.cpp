#include "BenchWindow.h"

#include "print/qt/QtPrinter.h"
#include "ui/ListBoxView.h"
#include "ui/ListingTreeView.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

// Prints into the benchmark's PDF file without a dialog: the print dialog is answered Print at once.
struct BenchDesktop::Pdf : PrinterDialog
{
    explicit Pdf(const QString &file)
    {
        qprinter.setOutputFormat(QPrinter::PdfFormat);
        qprinter.setOutputFileName(file);
    }
    void showPrinter() override {}
    bool showPrint() override { return true; }
    QPrinter qprinter{QPrinter::HighResolution};
    QtPrinter printer{qprinter};
};

// Answers each file dialog from its own event loop as soon as it shows: picks the path, or cancels when there is none.
struct BenchDesktop::Answerer : QObject
{
    Answerer(BenchDesktop &desktop, const QString &path)
        : desktop(desktop)
        , path(path)
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *dialog = qobject_cast<QFileDialog *>(object);
        if (event->type() == QEvent::Show && dialog) {
            QMetaObject::invokeMethod(
                this,
                [this, dialog = QPointer<QFileDialog>(dialog)] {
                    if (!dialog)
                        return;
                    desktop.answeredAt_ = std::chrono::steady_clock::now();
                    if (path.isEmpty()) {
                        dialog->reject();
                        return;
                    }
                    dialog->selectFile(path);
                    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    BenchDesktop &desktop;
    QString path;
};

BenchDesktop::BenchDesktop() = default;
BenchDesktop::~BenchDesktop() = default;

void BenchDesktop::chooseInDialog(const QString &path)
{
    answerer_ = std::make_unique<Answerer>(*this, path);
}

void BenchDesktop::printInto(const QString &pdf)
{
    pdf_ = std::make_unique<Pdf>(pdf);
}

Printer &BenchDesktop::printer()
{
    return pdf_ ? pdf_->printer : QtDesktop::printer();
}

PrinterDialog &BenchDesktop::printerDialog()
{
    return pdf_ ? static_cast<PrinterDialog &>(*pdf_) : QtDesktop::printerDialog();
}

MessageAnswer BenchDesktop::Messages::show(const QString &text, MessageCode, const QString &)
{
    ++shown;
    std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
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
    return std::chrono::duration<double>(settled - std::max(triggered, desktop.answeredAt())).count();
}

double BenchWindow::secondsOfOpen() const
{
    trigger("mnuNewList");
    return secondsOfCommand("mnuOpenList");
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
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}
