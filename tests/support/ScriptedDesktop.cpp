/*
 * Answers the program's dialogs from queues a test has filled beforehand, and records what each
 * box was asked to show. The nested boxes hold a reference to the desktop and work on its queues
 * and lists: a prompt is recorded first, then the front answer is taken. An empty queue adds a
 * test failure and gives back a declining or empty result, so that the calling code runs on. Each
 * kind of dialog has a queue or count of its own, so order is kept within a kind but not between
 * kinds.
 */
#include "support/ScriptedDesktop.h"

#include <gtest/gtest.h>

#include <utility>

#include <cerrno>

ScriptedDesktop::ScriptedDesktop()
{
    FaultySqlite::reset();
}

ScriptedDesktop::~ScriptedDesktop()
{
    // Expectations carry on after a failure, so one run reports every kind of leftover.
    EXPECT_TRUE(messageAnswers_.empty()) << messageAnswers_.size() << " scripted message answers were not used";
    EXPECT_TRUE(inputAnswers_.empty()) << inputAnswers_.size() << " scripted inputs were not used";
    EXPECT_TRUE(fileAnswers_.empty()) << fileAnswers_.size() << " scripted file choices were not used";
    EXPECT_EQ(printerSetupAnswers_, 0) << "scripted printer set-ups were not used";
    EXPECT_TRUE(printAnswers_.empty()) << printAnswers_.size() << " scripted print dialogs were not used";
    EXPECT_EQ(workCancellations_, 0) << "scripted cancellations of work were not used";
}

void ScriptedDesktop::answerMessage(MessageAnswer answer)
{
    messageAnswers_.push_back(answer);
}

void ScriptedDesktop::answerInput(const QString &text)
{
    inputAnswers_.push_back(text);
}

void ScriptedDesktop::chooseFile(const QString &path)
{
    fileAnswers_.push_back({true, path});
}

void ScriptedDesktop::cancelFile()
{
    // The flag tells a cancelled dialog from a chosen path that happens to be empty.
    fileAnswers_.push_back({false, {}});
}

void ScriptedDesktop::answerPrinterSetup()
{
    ++printerSetupAnswers_;
}

void ScriptedDesktop::answerPrint(bool print)
{
    printAnswers_.push_back(print);
}

std::optional<MessageAnswer> ScriptedDesktop::ScriptedMessageBox::next(const QString &text)
{
    if (desktop.messageAnswers_.empty()) {
        ADD_FAILURE() << "unexpected message box: " << text.toStdString();
        return std::nullopt;
    }
    const MessageAnswer answer = desktop.messageAnswers_.front();
    desktop.messageAnswers_.pop_front();
    return answer;
}

MessageAnswer ScriptedDesktop::ScriptedMessageBox::show(const QString &text, MessageCode code, const QString &title)
{
    // Recorded before an answer is looked for, so that even an unexpected box appears in
    // prompts().
    desktop.prompts_.push_back({PromptKind::Message, text, static_cast<int>(code), title});
    const std::optional<MessageAnswer> answer = next(text);
    if (!answer)
        return hasYesNoCancel(code) ? MessageAnswer::Cancel : hasYesNo(code) ? MessageAnswer::No : MessageAnswer::Ok;
    // With Yes, No and Cancel only Ok is refused; with Yes and No only those two fit; a box with
    // neither takes only Ok.
    const bool fits = hasYesNoCancel(code)
                          ? answer != MessageAnswer::Ok
                          : (hasYesNo(code) ? answer == MessageAnswer::Yes || answer == MessageAnswer::No
                                            : answer == MessageAnswer::Ok);
    EXPECT_TRUE(fits) << "answer does not fit the buttons of: " << text.toStdString();
    return *answer;
}

MessageAnswer ScriptedDesktop::ScriptedMessageBox::show(const QString &text, MessageCode code, const QString &title,
                                                        const MessageButtons &buttons)
{
    QStringList captions = {buttons.offer, buttons.decline};
    if (!buttons.cancel.isEmpty())
        captions << buttons.cancel;
    desktop.prompts_.push_back({PromptKind::Message, text, static_cast<int>(code), title, captions});
    const std::optional<MessageAnswer> answer = next(text);
    const bool hasCancel = !buttons.cancel.isEmpty();
    EXPECT_TRUE(!answer || answer == MessageAnswer::Yes || answer == MessageAnswer::No ||
                (hasCancel && answer == MessageAnswer::Cancel))
        << "answer does not fit the buttons of: " << text.toStdString();
    if (!answer)
        return hasCancel ? MessageAnswer::Cancel : MessageAnswer::No;
    // Ok is no button of a box with named captions, so after the failure above it counts as
    // declining.
    return *answer == MessageAnswer::Ok ? MessageAnswer::No : *answer;
}

bool ScriptedDesktop::ScriptedProgressBox::run(const QString &what, const std::shared_ptr<BackgroundJob> &job)
{
    desktop.workShown_.push_back(what);
    // Taking the job out of begun makes a start() count for one run only; the entry is true just
    // when that same job was started ahead.
    desktop.workBegunAhead_.push_back(std::exchange(begun, nullptr) == job);
    // The job is asked to cancel only when a cancellation is scripted. If it refuses, the count
    // stays as it is, for a later job or for the destructor to report.
    const bool cancelled = desktop.workCancellations_ > 0 && job->cancel();
    if (cancelled)
        --desktop.workCancellations_;
    // Runs on the calling thread even when cancelled. A cancelled job returns false before its
    // error is looked at, so an exception it kept is not thrown.
    job->execute();
    if (cancelled)
        return false;
    if (job->error)
        std::rethrow_exception(job->error);
    return true;
}

QString ScriptedDesktop::ScriptedInputBox::ask(const QString &prompt, const QString &title)
{
    desktop.prompts_.push_back({PromptKind::Input, prompt, 0, title});
    if (desktop.inputAnswers_.empty()) {
        ADD_FAILURE() << "unexpected input box: " << prompt.toStdString();
        return {};
    }
    QString answer = desktop.inputAnswers_.front();
    desktop.inputAnswers_.pop_front();
    return answer;
}

std::optional<QString> ScriptedDesktop::ScriptedFileDialog::choose(Purpose purpose)
{
    // The dialog's title is recorded as the prompt's text, and its title field stays empty.
    desktop.prompts_.push_back(
        {purpose == Purpose::Open ? PromptKind::OpenFile : PromptKind::SaveFile, dialogTitle, 0, {}});
    if (desktop.fileAnswers_.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << dialogTitle.toStdString();
        return std::nullopt;
    }
    const FileAnswer answer = desktop.fileAnswers_.front();
    desktop.fileAnswers_.pop_front();
    if (!answer.chosen)
        return std::nullopt;
    // As the real dialog tells it, before it has gone.
    if (purpose == Purpose::Open)
        tellChosen(answer.path);
    return answer.path;
}

void ScriptedDesktop::ScriptedPrinterDialog::showPrinter()
{
    desktop.prompts_.push_back({PromptKind::PrinterSetup, {}, 0, {}});
    if (desktop.printerSetupAnswers_ == 0) {
        ADD_FAILURE() << "unexpected printer dialog";
        return;
    }
    --desktop.printerSetupAnswers_;
}

bool ScriptedDesktop::ScriptedPrinterDialog::showPrint()
{
    desktop.prompts_.push_back({PromptKind::Print, {}, 0, {}});
    if (desktop.printAnswers_.empty()) {
        ADD_FAILURE() << "unexpected print dialog";
        return false;
    }
    const bool print = desktop.printAnswers_.front();
    desktop.printAnswers_.pop_front();
    return print;
}

void ScriptedDesktop::RecordingPrinter::printLine(const QString &text)
{
    // Column -1 marks a line printed without a tab, as in PrintedLine's default.
    printAtTab(-1, text);
}

void ScriptedDesktop::RecordingPrinter::printAtTab(int column, const QString &text)
{
    // Keeping with the next line holds for one line and is cleared here; bold, size, heading and
    // indent stay until they are set again.
    desktop.printed_.push_back(
        {text, column, bold, size, std::exchange(keepNext, false), continuedHeading, hangingIndent});
}

void ScriptedDesktop::RecordingPrinter::endDoc()
{
    ++desktop.documentsEnded_;
}

void ScriptedDesktop::RecordingPrinter::previewDoc()
{
    ++desktop.documentsPreviewed_;
}

bool ScriptedDesktop::ScriptedHelpViewer::showContents(const QString &helpFile)
{
    desktop.helpFilesShown_.push_back(helpFile);
    return desktop.helpResult_;
}

bool ScriptedDesktop::FailingFiles::syncToDisk(const QString &path, bool folder)
{
    // Only folders fail; syncing a plain file still goes to the real disk. errno is set because a
    // caller may read the reason from it.
    if (folder && failFolderSyncs) {
        errno = EIO;
        return false;
    }
    return LocalFiles::syncToDisk(path, folder);
}

void ScriptedDesktop::FailingFiles::replace(const QString &from, const QString &to)
{
    // Comes before the move and acts on its source, so the real replace() meets whatever the
    // clean-up has left.
    if (cleanUpBeforeReplace)
        removeUnlessHeld(from);
    LocalFiles::replace(from, to);
}
