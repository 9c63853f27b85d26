#pragma once

// The real main window, shown (offscreen), on a desktop that answers for the person: the file
// dialog picks a given file, the input box types a given text, and the print dialog prints into a PDF.
#include "desktop/qt/QtDesktop.h"
#include "document/MainState.h"
#include "ui/MainWindow.h"

#include <QPrinter>

#include <chrono>
#include <memory>

class ListingTreeView;
class ListBoxView;

class BenchDesktop : public QtDesktop
{
public:
    BenchDesktop();
    ~BenchDesktop() override;

    void chooseFile(const QString &path) { file_.path = path; }
    // From now on the real file dialog shows, and the file is chosen in it as soon as it shows, as the person
    // presses its button; answeredAt() is that moment, where the person's wait begins.
    void chooseInDialog(const QString &path);
    // From now on the real file dialog shows and is cancelled as soon as it shows.
    void cancelInDialog() { chooseInDialog({}); }
    std::chrono::steady_clock::time_point answeredAt() const { return answeredAt_; }
    void typeText(const QString &text) { input_.text = text; }
    // Print Setup, in the program's own print dialog, chooses to print into this PDF file; from then on each
    // print dialog is answered OK as soon as it shows, and answeredAt() is that moment. The printer is given back.
    QPrinter &printInto(const QString &pdf);
    // Messages shown since the start; a benchmark that meets one is not timing what it says.
    int messagesShown() const { return messages_.shown; }

    MessageBox &messageBox() override { return messages_; }
    InputBox &inputBox() override { return input_; }
    FileDialog &fileDialog() override { return answerer_ ? QtDesktop::fileDialog() : file_; }

private:
    struct Messages : MessageBox
    {
        MessageAnswer show(const QString &text, MessageCode code, const QString &title) override;
        MessageAnswer show(const QString &text, MessageCode code, const QString &title, const MessageButtons &) override
        {
            return show(text, code, title);
        }
        int shown = 0;
    };
    struct Input : InputBox
    {
        QString ask(const QString &, const QString &) override { return text; }
        QString text;
    };
    struct File : FileDialog
    {
        std::optional<QString> choose(Purpose) override { return path; }
        QString path;
    };
    struct Answerer;
    struct PrintAnswerer;

    Messages messages_;
    Input input_;
    File file_;
    std::unique_ptr<Answerer> answerer_;
    std::unique_ptr<PrintAnswerer> printAnswerer_;
    std::chrono::steady_clock::time_point answeredAt_;
};

struct BenchWindow
{
    BenchWindow();
    ~BenchWindow();

    // Lets the window handle everything pending (layouts, scrolls, paints), as it would before the
    // person sees the result of a command.
    static void settle();

    QAction *action(const char *name) const;
    void trigger(const char *name) const;
    // The command until the window has settled, in seconds from the moment the person pressed the dialog's button
    // (or from the command, when no dialog shows), as the person waits.
    double secondsOfCommand(const char *name) const;
    // Open from the File menu as the window measure times it: from a new listing (made untimed, as the measure's
    // New Listing between its opens), timed from the dialog's button to the settled window.
    double secondsOfOpen() const;
    // Opens the listing through the File menu from a file it is written to, as the window measure does: the window
    // then holds its nodes as read, in the order shown, where a tree filled in place holds them in the order made.
    void openWritten(const NodeCollection &listing);
    void click(const char *button) const;
    ListingTreeView &tree() const;
    ListBoxView &list() const;
    // Expands the whole listing the way the person does: '*' on the top-level node.
    void expandAll();

    BenchDesktop desktop;
    MainState state{desktop};
    MainWindow window{state};
};

// The peak resident size of this process so far (VmHWM), in KiB.
long peakResidentKiB();
