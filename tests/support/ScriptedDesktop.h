#pragma once

#include <ostream>

#include "desktop/Desktop.h"
#include "support/FaultySqlite.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

// The person at the screen, played from a script. Every prompt is recorded with its exact words;
// a prompt the test did not script fails the test, and so does a scripted answer left unused.
class ScriptedDesktop : public Desktop
{
public:
    enum class PromptKind
    {
        Message,
        Input,
        OpenFile,
        SaveFile,
        PrinterSetup,
        Print
    };
    struct Prompt
    {
        PromptKind kind;
        QString text;
        int code = 0;
        QString title;
        // The captions of a message box that names its buttons; empty for the standard ones.
        QStringList buttons = {};

        bool operator==(const Prompt &) const = default;
        // Shows a prompt in a failed comparison as the person would read it.
        friend void PrintTo(const Prompt &prompt, std::ostream *out)
        {
            *out << '"' << prompt.text.toStdString() << "\" (" << prompt.code << ", " << prompt.title.toStdString();
            if (!prompt.buttons.isEmpty())
                *out << ", [" << prompt.buttons.join(QStringLiteral(" | ")).toStdString() << ']';
            *out << ')';
        }
    };

    struct PrintedLine
    {
        QString text;
        int tabColumn = -1;
        bool bold = false;
        double size = 0;
        bool keptWithNext = false;
        // What a page begun by this line would start with.
        QString continuedHeading;
        int hangingIndent = 0;

        bool operator==(const PrintedLine &) const = default;
    };

    ScriptedDesktop();
    ~ScriptedDesktop() override;

    // Script the next answers, in order.
    void answerMessage(MessageAnswer answer = MessageAnswer::Ok);
    void answerInput(const QString &text);
    void chooseFile(const QString &path);
    void cancelFile();
    void answerPrinterSetup();
    // The print dialog: Print, or Cancel.
    void answerPrint(bool print = true);
    // From now on, the printer prints into this file instead of on a printer.
    void setOutputFile(const QString &file) { printer_.file = file; }
    void setHelpResult(bool result) { helpResult_ = result; }
    // From now on, syncing a folder to disk fails as a failing disk would.
    void failFolderSyncs(bool fail) { files_.failFolderSyncs = fail; }
    // From now on, just before a file is put in place of another, a save running elsewhere cleans up what it
    // takes for left behind.
    void cleanUpBeforeReplace(bool cleanUp) { files_.cleanUpBeforeReplace = cleanUp; }
    // The next long piece of work is cancelled by the person while it runs: it runs to its end, cancelled.
    void cancelNextWork() { ++workCancellations_; }
    // What the progress boxes said, in order.
    const std::vector<QString> &workShown() const { return workShown_; }
    // For each piece of work the boxes ran, in order, whether it was begun ahead of its run.
    const std::vector<bool> &workBegunAhead() const { return workBegunAhead_; }
    // Prints on a real printer instead of recording the lines.
    void usePrinter(Printer *printer) { realPrinter_ = printer; }

    const std::vector<Prompt> &prompts() const { return prompts_; }
    // The lines printed since the last call.
    std::vector<PrintedLine> takePrinted() { return std::exchange(printed_, {}); }
    int documentsEnded() const { return documentsEnded_; }
    int documentsPreviewed() const { return documentsPreviewed_; }
    // The least margin a page keeps, as last set, in millimetres.
    double minimumMargins() const { return minimumMargins_; }
    // The page number line's format and size, as last set.
    std::pair<QString, double> pageNumbers() const { return pageNumbers_; }
    const std::vector<QString> &helpFilesShown() const { return helpFilesShown_; }
    // The pointer codes set since the last call.
    std::vector<int> takePointerCodes() { return std::exchange(pointerCodes_, {}); }

    MessageBox &messageBox() override { return messageBox_; }
    InputBox &inputBox() override { return inputBox_; }
    FileDialog &fileDialog() override { return fileDialog_; }
    PrinterDialog &printerDialog() override { return printerDialog_; }
    Printer &printer() override { return realPrinter_ ? *realPrinter_ : printer_; }
    HelpViewer &helpViewer() override { return helpViewer_; }
    MousePointer &mousePointer() override { return mousePointer_; }
    Files &files() override { return files_; }
    ListingFiles &listingFiles() override { return listingFiles_; }
    ProgressBox &progressBox() override { return progressBox_; }
    PhoneCodeBox &phoneCodeBox() override { return phoneCodeBox_; }

    // What each phone code box showed: its codes and the whole text.
    struct PhoneCodesShown
    {
        std::vector<PhoneCode> codes;
        QString wholeText;
        QString title;
    };
    const std::vector<PhoneCodesShown> &phoneCodesShown() const { return phoneCodesShown_; }

private:
    struct ScriptedMessageBox : MessageBox
    {
        ScriptedDesktop &desktop;
        explicit ScriptedMessageBox(ScriptedDesktop &d)
            : desktop(d)
        {}
        MessageAnswer show(const QString &text, MessageCode code, const QString &title) override;
        MessageAnswer show(const QString &text, MessageCode code, const QString &title,
                           const MessageButtons &buttons) override;
        // The next scripted answer; none, and a failure, when the script has run out.
        std::optional<MessageAnswer> next(const QString &text);
    };
    struct ScriptedInputBox : InputBox
    {
        ScriptedDesktop &desktop;
        explicit ScriptedInputBox(ScriptedDesktop &d)
            : desktop(d)
        {}
        QString ask(const QString &prompt, const QString &title) override;
    };
    struct ScriptedFileDialog : FileDialog
    {
        ScriptedDesktop &desktop;
        explicit ScriptedFileDialog(ScriptedDesktop &d)
            : desktop(d)
        {}
        std::optional<QString> choose(Purpose purpose) override;
    };
    struct ScriptedPrinterDialog : PrinterDialog
    {
        ScriptedDesktop &desktop;
        explicit ScriptedPrinterDialog(ScriptedDesktop &d)
            : desktop(d)
        {}
        void showPrinter() override;
        bool showPrint() override;
    };
    struct RecordingPrinter : Printer
    {
        ScriptedDesktop &desktop;
        bool bold = false;
        double size = 0;
        QString file;
        bool keepNext = false;
        QString continuedHeading;
        int hangingIndent = 0;
        explicit RecordingPrinter(ScriptedDesktop &d)
            : desktop(d)
        {}
        QString outputFile() override { return file; }
        void keepWithNext() override { keepNext = true; }
        void setBold(bool b) override { bold = b; }
        void setFontSize(double points) override { size = points; }
        void setPageNumbers(const QString &format, double points) override { desktop.pageNumbers_ = {format, points}; }
        void setMinimumMargins(double millimetres) override { desktop.minimumMargins_ = millimetres; }
        void setContinuedHeading(const QString &text) override { continuedHeading = text; }
        void setHangingIndent(int columns) override { hangingIndent = columns; }
        void printLine(const QString &text) override;
        void printAtTab(int column, const QString &text) override;
        void endDoc() override;
        void previewDoc() override;
    };
    struct ScriptedHelpViewer : HelpViewer
    {
        ScriptedDesktop &desktop;
        explicit ScriptedHelpViewer(ScriptedDesktop &d)
            : desktop(d)
        {}
        bool showContents(const QString &helpFile) override;
    };
    struct RecordingPointer : MousePointer
    {
        ScriptedDesktop &desktop;
        explicit RecordingPointer(ScriptedDesktop &d)
            : desktop(d)
        {}
        void setPointer(PointerCode code) override { desktop.pointerCodes_.push_back(static_cast<int>(code)); }
    };

    std::vector<Prompt> prompts_;
    std::deque<MessageAnswer> messageAnswers_;
    std::deque<QString> inputAnswers_;
    struct FileAnswer
    {
        bool chosen;
        QString path;
    };
    std::deque<FileAnswer> fileAnswers_;
    int printerSetupAnswers_ = 0;
    std::deque<bool> printAnswers_;
    bool helpResult_ = true;
    std::vector<PrintedLine> printed_;
    int documentsEnded_ = 0;
    int documentsPreviewed_ = 0;
    std::pair<QString, double> pageNumbers_;
    double minimumMargins_ = 0;
    std::vector<QString> helpFilesShown_;
    std::vector<int> pointerCodes_;

    ScriptedMessageBox messageBox_{*this};
    ScriptedInputBox inputBox_{*this};
    ScriptedFileDialog fileDialog_{*this};
    ScriptedPrinterDialog printerDialog_{*this};
    RecordingPrinter printer_{*this};
    Printer *realPrinter_ = nullptr;
    ScriptedHelpViewer helpViewer_{*this};
    RecordingPointer mousePointer_{*this};
    // Runs each job at once, on the test's own thread.
    struct ScriptedProgressBox : ProgressBox
    {
        ScriptedDesktop &desktop;
        explicit ScriptedProgressBox(ScriptedDesktop &d)
            : desktop(d)
        {}
        // Noted only: the work runs at run(), where the script may cancel it.
        void start(const std::shared_ptr<BackgroundJob> &job) override { begun = job; }
        bool run(const QString &what, const std::shared_ptr<BackgroundJob> &job) override;
        std::shared_ptr<BackgroundJob> begun;
    };
    ScriptedProgressBox progressBox_{*this};
    struct RecordingPhoneCodeBox : PhoneCodeBox
    {
        ScriptedDesktop &desktop;
        explicit RecordingPhoneCodeBox(ScriptedDesktop &d)
            : desktop(d)
        {}
        void show(const std::vector<PhoneCode> &codes, const QString &wholeText, const QString &title) override
        {
            desktop.phoneCodesShown_.push_back({codes, wholeText, title});
        }
    };
    RecordingPhoneCodeBox phoneCodeBox_{*this};
    std::vector<PhoneCodesShown> phoneCodesShown_;
    int workCancellations_ = 0;
    std::vector<QString> workShown_;
    std::vector<bool> workBegunAhead_;
    struct FailingFiles : LocalFiles
    {
        bool failFolderSyncs = false;
        bool cleanUpBeforeReplace = false;
        bool syncToDisk(const QString &path, bool folder) override;
        void replace(const QString &from, const QString &to) override;
    };
    FailingFiles files_;
    // On SQLite calls that a test can make fail (FaultySqlite).
    ListingFiles listingFiles_{FaultySqlite::api()};
};
