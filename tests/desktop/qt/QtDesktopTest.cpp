/*
 * Opens the Qt desktop's message, input, file, progress and help windows and checks what they show
 * and give back. A modal call blocks until its dialog ends, so a test first sets up a ModalAnswer,
 * whose callback inspects the dialog and closes it, and only then makes the call. What the call
 * returned is checked afterwards, often with answered(), which tells whether the callback ran at
 * all. The help window is not modal and is driven directly with key presses.
 */
#include "desktop/qt/QtDesktop.h"
#include "model/NumberedError.h"
#include "model/TextLimit.h"
#include "support/ModalAnswer.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

namespace {
// The window is declared before the desktop and so outlives it: members are destroyed in reverse
// order, and the desktop is given a pointer to the window.
class QtDesktopTest : public testing::Test
{
protected:
    QWidget window;
    QtDesktop desktop;
    void SetUp() override { desktop.setWindow(&window); }

    // The help window as the viewer shows it, found by its title.
    static QWidget *shownHelp()
    {
        // Qt lists hidden top-level widgets too, so visibility is checked as well as the title.
        // Null means that no help window is up.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowTitle() == QStringLiteral("Sorvix Help"))
                return top;
        }
        return nullptr;
    }
};
} // namespace

TEST_F(QtDesktopTest, MessageBoxShowsListingTextsAsTypedWithItsIconAndButtons)
{
    ModalAnswer<QMessageBox> answer([](QMessageBox *box) {
        // The text goes in with \r\n and is shown with \n alone. Its tags stay visible as
        // characters because the format is plain text; Qt's automatic format could have taken them
        // for markup.
        EXPECT_EQ(box->text(), QStringLiteral("Remove '<b>x</b>'?\nSecond line"));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Sorvix Edit..."));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(desktop.messageBox().show(QStringLiteral("Remove '<b>x</b>'?\r\nSecond line"), MessageCode::YesNoQuestion,
                                        QStringLiteral("Sorvix Edit...")),
              MessageAnswer::No);
    EXPECT_TRUE(answer.answered());

    const std::pair<MessageCode, QMessageBox::Icon> icons[] = {{MessageCode::Critical, QMessageBox::Critical},
                                                               {MessageCode::Exclamation, QMessageBox::Warning},
                                                               {MessageCode::Information, QMessageBox::Information}};
    for (const auto &[code, icon] : icons) {
        // The init-capture copies the icon, as a structured binding could not be captured directly
        // before C++20.
        ModalAnswer<QMessageBox> ok([icon = icon](QMessageBox *box) {
            EXPECT_EQ(box->icon(), icon);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(desktop.messageBox().show(QStringLiteral("x"), code, QStringLiteral("t")), MessageAnswer::Ok);
    }
}

TEST_F(QtDesktopTest, EscapeAndClosingAnswerCancelWhereTheBoxHasItAndTheDefaultIsAsAsked)
{
    // Each row pairs one kind of box with one way of answering it. The last row has no Cancel
    // button, and there Escape has to count as No.
    const struct
    {
        const char *name;
        MessageCode code;
        QMessageBox::StandardButton defaultButton;
        std::function<void(QMessageBox *)> answer;
        MessageAnswer expected;
    } cases[] = {
        {"Escape", MessageCode::YesNoCancelQuestion, QMessageBox::Yes,
         [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }, MessageAnswer::Cancel},
        {"closing", MessageCode::YesNoCancelQuestion, QMessageBox::Yes, [](QMessageBox *box) { box->close(); },
         MessageAnswer::Cancel},
        {"No", MessageCode::YesNoCancelQuestion, QMessageBox::Yes,
         [](QMessageBox *box) { box->button(QMessageBox::No)->click(); }, MessageAnswer::No},
        {"Return on a box that defaults to No", MessageCode::YesNoQuestionDefaultNo, QMessageBox::No,
         [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); }, MessageAnswer::No},
        {"Escape without Cancel", MessageCode::YesNoQuestion, QMessageBox::Yes,
         [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }, MessageAnswer::No},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ModalAnswer<QMessageBox> answer([&](QMessageBox *box) {
            const bool cancel = hasYesNoCancel(c.code);
            // NoButton is zero, so adding it for a box without Cancel leaves just Yes and No to
            // compare.
            EXPECT_EQ(box->standardButtons(),
                      QMessageBox::Yes | QMessageBox::No | (cancel ? QMessageBox::Cancel : QMessageBox::NoButton));
            EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
            c.answer(box);
        });
        EXPECT_EQ(desktop.messageBox().show(QStringLiteral("Save?"), c.code, QStringLiteral("t")), c.expected);
        EXPECT_TRUE(answer.answered());
    }
}

// A question whose second button destroys something is answered by its buttons alone; another declines on Escape.
TEST_F(QtDesktopTest, NamedButtonsDeclineOnEscapeOnlyWhereDecliningDestroysNothing)
{
    for (const bool escapeDeclines : {true, false}) {
        SCOPED_TRACE(escapeDeclines);
        bool stillShown = false;
        ModalAnswer<QMessageBox> answer([&](QMessageBox *box) {
            // Both ways of dismissing the box are tried in turn. Where Escape declines, the box is
            // already gone and close() changes nothing; otherwise it has to survive both.
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            stillShown = box->isVisible();
            // A box that survived still blocks show(), so its last button, Discard, is pressed to
            // end it. Both rounds therefore expect No, and only stillShown tells them apart.
            if (stillShown)
                box->buttons().constLast()->click();
        });
        const MessageButtons buttons{QStringLiteral("Restore"), QStringLiteral("Discard"), escapeDeclines};
        EXPECT_EQ(
            desktop.messageBox().show(QStringLiteral("Restore?"), MessageCode::Question, QStringLiteral("t"), buttons),
            MessageAnswer::No);
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(stillShown, !escapeDeclines);
    }
}

namespace {
// A job that works until it is cancelled or told to stop, and says what became of it.
struct WaitingJob : BackgroundJob
{
    void run() override
    {
        // An ordinary job leaves the loop on cancel or stop, a deaf one on stop alone. The short
        // sleep keeps the wait from using up a processor.
        while ((deaf || !isCancelled()) && !stop)
            QThread::msleep(5);
        // Looked at only after the loop, so a failing job also needs stop or a cancel before it
        // throws, and it leaves ran false.
        if (fail)
            throw NumberedError(ErrorNumber::Corrupt, QStringLiteral("damaged"));
        // True only for a job that was stopped without having been cancelled, even if a deaf one
        // worked on after the cancel.
        ran = !isCancelled();
    }
    void cleanUp() override { cleanedUp = true; }
    // Atomic because the test sets and reads these flags while the job may be running on another
    // thread.
    std::atomic<bool> stop{false}, fail{false}, ran{false}, cleanedUp{false}, deaf{false};
};
} // namespace

TEST_F(QtDesktopTest, LongWorkShowsAProgressBoxAfterHalfASecondWhoseCancelLeavesTheWorkBehind)
{
    window.show();
    // Quick work shows nothing and gives its result, or what it threw.
    {
        auto job = std::make_shared<WaitingJob>();
        job->stop = true;
        // This answer must stay unused: stop is already set, so the job ends at its first look at
        // the loop condition, long before a box is due.
        ModalAnswer<QProgressDialog> none([](QProgressDialog *box) { box->cancel(); }, 1000);
        EXPECT_TRUE(desktop.progressBox().run(QStringLiteral("Reading"), job));
        EXPECT_TRUE(job->ran);
        EXPECT_FALSE(none.answered());
        job = std::make_shared<WaitingJob>();
        // stop lets the job out of its loop and fail then makes it throw; run has to pass that
        // exception on to its caller.
        job->stop = job->fail = true;
        EXPECT_THROW(desktop.progressBox().run(QStringLiteral("Reading"), job), NumberedError);
    }
    // Long work: the window goes on handling its events, and after half a second the box offers Cancel.
    auto job = std::make_shared<WaitingJob>();
    bool painted = false;
    // run blocks this function, and painted is checked right after it returns, so the timer can
    // only have set it if events were handled during the work.
    QTimer::singleShot(100, &window, [&] { painted = true; });
    QElapsedTimer clock;
    clock.start();
    qint64 shownAfter = 0;
    ModalAnswer<QProgressDialog> cancel([&](QProgressDialog *box) {
        shownAfter = clock.elapsed();
        EXPECT_EQ(box->labelText(), QStringLiteral("Reading '/slow/list.MDB'..."));
        // Pressing the button, rather than calling cancel() on the box, also proves that the box
        // offers one and that it works. Nothing else would end this job.
        box->findChild<QPushButton *>()->click();
    });
    EXPECT_FALSE(desktop.progressBox().run(QStringLiteral("Reading '/slow/list.MDB'..."), job));
    EXPECT_TRUE(cancel.answered());
    EXPECT_TRUE(painted);
    // The clock starts before run does. The bound lies 50 ms under the half second to leave room
    // for coarse timers.
    EXPECT_GE(shownAfter, 450);
    // run returns false without waiting for the job to end, so cleanUp may come later and is given
    // up to 2 seconds. The job saw the cancel, which is why ran stays false.
    EXPECT_TRUE(QTest::qWaitFor([&] { return job->cleanedUp.load(); }, 2000));
    EXPECT_FALSE(job->ran);

    // Cancelled work that goes on holds up no later work.
    auto stuck = std::make_shared<WaitingJob>();
    // A deaf job keeps working after its cancel, so it would hold up the next one if jobs had to
    // wait for each other.
    stuck->deaf = true;
    ModalAnswer<QProgressDialog> stop([](QProgressDialog *box) { box->findChild<QPushButton *>()->click(); });
    EXPECT_FALSE(desktop.progressBox().run(QStringLiteral("Reading"), stuck));
    auto next = std::make_shared<WaitingJob>();
    next->stop = true;
    // A box here means that the next job, which ends at once when it runs, has been kept waiting.
    // Releasing the stuck one lets the test fail instead of hanging.
    ModalAnswer<QProgressDialog> held([&](QProgressDialog *) {
        ADD_FAILURE() << "the next work waited for the cancelled one";
        stuck->stop = true;
    });
    EXPECT_TRUE(desktop.progressBox().run(QStringLiteral("Reading"), next));
    EXPECT_TRUE(next->ran);
    // The abandoned job is let go at last and must still be cleaned up, though nobody waits for
    // its result any more.
    stuck->stop = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return stuck->cleanedUp.load(); }, 2000));
}

TEST_F(QtDesktopTest, InputBoxPromptsInPlainTextAndCancelGivesNothing)
{
    ModalAnswer<QInputDialog> typed([](QInputDialog *dialog) {
        EXPECT_EQ(dialog->findChild<QLabel *>()->textFormat(), Qt::PlainText);
        dialog->setTextValue(QStringLiteral("  milk "));
        dialog->accept();
    });
    // The spaces around the word come back untouched: the input box trims nothing and leaves that
    // to its caller.
    EXPECT_EQ(desktop.inputBox().ask(QStringLiteral("<i>Enter</i>"), QStringLiteral("Sorvix Edit...")),
              QStringLiteral("  milk "));
    ModalAnswer<QInputDialog> cancelled([](QInputDialog *dialog) {
        dialog->setTextValue(QStringLiteral("typed"));
        dialog->reject();
    });
    // Text typed before the cancel is dropped. The comparison does not tell a null string from an
    // empty one.
    EXPECT_EQ(desktop.inputBox().ask(QStringLiteral("p"), QStringLiteral("t")), QString());
    // A paste longer than the program's longest text is cut to it.
    ModalAnswer<QInputDialog> pasted([](QInputDialog *dialog) {
        // Inserted into the line edit itself, as a paste would be, so the field's own limit
        // applies and the last 100 characters are lost.
        dialog->findChild<QLineEdit *>()->insert(QString(MaxTextLength + 100, QLatin1Char('x')));
        dialog->accept();
    });
    EXPECT_EQ(desktop.inputBox().ask(QStringLiteral("p"), QStringLiteral("t")),
              QString(MaxTextLength, QLatin1Char('x')));
}

TEST_F(QtDesktopTest, SaveDialogAsksNoQuestionOfItsOwnAndAddsTheExtension)
{
    QTemporaryDir folder;
    QFile existing(folder.filePath(QStringLiteral("list.MDB")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    FileDialog &dialog = desktop.fileDialog();
    // Makes a cancelled dialog throw, which the second half of this test relies on.
    dialog.cancelError = true;
    dialog.defaultExt = QStringLiteral(".MDB");
    dialog.dialogTitle = QStringLiteral("Sorvix:  Save Listing As...");
    dialog.filter = QStringLiteral("SX List: *.mdb|*.MDB");
    dialog.filterIndex = 1;
    dialog.fileName = folder.filePath(QStringLiteral("list.MDB"));

    ModalAnswer<QFileDialog> chosen([&](QFileDialog *shown) {
        EXPECT_EQ(shown->windowTitle(), QStringLiteral("Sorvix:  Save Listing As..."));
        EXPECT_TRUE(shown->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(shown->acceptMode(), QFileDialog::AcceptSave);
        // The filter string alternates descriptions and patterns between bars. The pattern *.MDB
        // turns into one that takes each letter in either case, while the description is shown as
        // given.
        EXPECT_EQ(shown->nameFilters(), QStringList{"SX List: *.mdb (*.[mM][dD][bB])"});
        // Typed into the focused name field as a person types, so that the dialog drops the file it
        // started on.
        shown->activateWindow();
        // Key presses need an active window for the name field to hold the focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(shown));
        auto *name = shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("new"));
        // accept is a protected slot of QFileDialog, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(shown, "accept");
    });
    dialog.showSave();
    // The typed "new" gets the default extension in the case it was given, and the full path is
    // written back to fileName.
    EXPECT_EQ(dialog.fileName, folder.filePath(QStringLiteral("new.MDB")));

    ModalAnswer<QFileDialog> cancelled([](QFileDialog *shown) { shown->reject(); });
    try {
        dialog.showOpen();
        FAIL() << "Cancel raised nothing";
    } catch (const NumberedError &error) {
        EXPECT_EQ(error.number(), 32755);
    }
}

TEST_F(QtDesktopTest, OneOpenDialogServesEveryOpenEachStartingAfresh)
{
    QTemporaryDir folder;
    QFile existing(folder.filePath(QStringLiteral("listing.MDB")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    FileDialog &dialog = desktop.fileDialog();
    // With this off, the cancelled dialog at the end of the test returns quietly instead of
    // throwing.
    dialog.cancelError = false;
    dialog.defaultExt = QStringLiteral(".mdb");
    dialog.filter = QStringLiteral("SX List: *.mdb|*.MDB|All Files: *.*|*.*");
    // Filters are counted from 1, so 2 picks "All Files: *.*" and the later 1 picks the listing
    // filter.
    dialog.filterIndex = 2;
    dialog.dialogTitle = QStringLiteral("Sorvix:  Open Listing");
    dialog.fileName = existing.fileName();
    // A QPointer turns null when its dialog is deleted, so it can both recognise the same dialog
    // later and show when it has gone.
    QPointer<QFileDialog> first;
    ModalAnswer<QFileDialog> opened([&](QFileDialog *shown) {
        first = shown;
        EXPECT_EQ(shown->selectedNameFilter(), QStringLiteral("All Files: *.*"));
        QMetaObject::invokeMethod(shown, "accept");
    });
    dialog.showOpen();
    ASSERT_TRUE(opened.answered());
    EXPECT_EQ(dialog.fileName, existing.fileName());

    // The next Open finds the same dialog, with nothing of the last one's choice left in it.
    dialog.filterIndex = 1;
    // A single space stands for no file name: the name field has to come up empty, and the folder
    // set next decides where the dialog starts.
    dialog.fileName = QStringLiteral(" ");
    dialog.folder = folder.path();
    ModalAnswer<QFileDialog> again([&](QFileDialog *shown) {
        EXPECT_EQ(shown, first.data());
        EXPECT_EQ(shown->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(shown->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(shown->selectedNameFilter(), QStringLiteral("SX List: *.mdb"));
        EXPECT_EQ(shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(), QString());
        shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("listing"));
        QMetaObject::invokeMethod(shown, "accept");
    });
    dialog.showOpen();
    ASSERT_TRUE(again.answered());
    // The typed "listing" was resolved to listing.MDB although the default extension is .mdb in
    // small letters.
    EXPECT_EQ(dialog.fileName, existing.fileName());

    // Over another window, the dialog is that window's own.
    QWidget other;
    desktop.setWindow(&other);
    ModalAnswer<QFileDialog> over([&](QFileDialog *shown) {
        EXPECT_EQ(shown->parentWidget(), &other);
        shown->reject();
    });
    dialog.showOpen();
    EXPECT_TRUE(over.answered());
    // The dialog that belonged to the first window was deleted, not merely hidden, once another
    // window took over.
    EXPECT_TRUE(first.isNull());
}

TEST_F(QtDesktopTest, OpenDialogFindsAListingTypedWithoutItsExtension)
{
    QTemporaryDir folder;
    QFile existing(folder.filePath(QStringLiteral("groceries.MDB")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    FileDialog &dialog = desktop.fileDialog();
    dialog.cancelError = true;
    // The case differs from the file's on purpose: adding .mdb to "groceries" names no existing
    // file where file names are case sensitive, yet groceries.MDB has to be found.
    dialog.defaultExt = QStringLiteral(".mdb");
    dialog.dialogTitle = QStringLiteral("Sorvix:  Open Listing");
    dialog.filter = QStringLiteral("SX List: *.mdb|*.MDB");
    dialog.fileName = folder.filePath(QStringLiteral("other.MDB"));

    ModalAnswer<QFileDialog> chosen([&](QFileDialog *shown) {
        EXPECT_EQ(shown->acceptMode(), QFileDialog::AcceptOpen);
        shown->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(shown));
        auto *name = shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("groceries"));
        QMetaObject::invokeMethod(shown, "accept");
    });
    // Should the dialog refuse the name, its "not found" box is closed so that the test ends.
    ModalAnswer<QMessageBox> refused([](QMessageBox *box) {
        ADD_FAILURE() << "the dialog refused the name: " << box->text().toStdString();
        box->close();
        // Put off to the next turn of the event loop, when the message box has closed and the file
        // dialog beneath it is the active modal widget again.
        QTimer::singleShot(0, [] {
            if (auto *open = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                open->reject();
        });
    });
    // Should the dialog have been rejected, cancelError makes showOpen throw. That is swallowed
    // here so that the checks below still run and report.
    try {
        dialog.showOpen();
    } catch (const NumberedError &) {
    }
    EXPECT_TRUE(chosen.answered());
    EXPECT_EQ(dialog.fileName, folder.filePath(QStringLiteral("groceries.MDB")));
}

TEST_F(QtDesktopTest, TheFileDialogStartsInTheGivenFolderUnlessItsFileNameNamesAnother)
{
    QTemporaryDir start, other;
    FileDialog &dialog = desktop.fileDialog();
    dialog.cancelError = false;
    dialog.filter = QStringLiteral("SX List: *.mdb|*.MDB");
    dialog.folder = start.path();
    // A blank name leaves the start folder in force; a name with a path of its own wins over it,
    // although dialog.folder stays set in both rounds.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral(" "), start.path()},
        {QDir(other.path()).filePath(QStringLiteral("list.MDB")), other.path()},
    };
    for (const auto &[fileName, shownFolder] : cases) {
        dialog.fileName = fileName;
        ModalAnswer<QFileDialog> seen([&, shownFolder = shownFolder](QFileDialog *shown) {
            EXPECT_EQ(shown->directory().absolutePath(), shownFolder);
            shown->reject();
        });
        dialog.showOpen();
        EXPECT_TRUE(seen.answered()) << fileName.toStdString();
    }
}

TEST_F(QtDesktopTest, HelpViewerShowsTheHelpFileInAWindowOfItsOwnAndFailsWithoutIt)
{
    const QString helpFile = QStringLiteral(SORVIX_HELP_SOURCE);
    ASSERT_TRUE(QFile::exists(helpFile));
    // A fixed place and size away from the screen's corner give the help window a known centre to
    // open over.
    window.setGeometry(200, 150, 465, 253);
    window.show();
    EXPECT_TRUE(desktop.helpViewer().showContents(helpFile));
    // showContents returns with the window already up, so it can be looked for at once and needs
    // no ModalAnswer.
    QWidget *help = shownHelp();
    ASSERT_NE(help, nullptr);
    // It opens over the program, not in a corner of the screen.
    EXPECT_LE((help->frameGeometry().center() - window.frameGeometry().center()).manhattanLength(), 4);

    QTemporaryDir empty;
    EXPECT_FALSE(desktop.helpViewer().showContents(empty.filePath(QStringLiteral("sx.hlp"))));
}

TEST_F(QtDesktopTest, TheHelpWindowFindsTextRoundPastEitherEndAndClosesWithEscape)
{
    window.show();
    ASSERT_TRUE(desktop.helpViewer().showContents(QStringLiteral(SORVIX_HELP_SOURCE)));
    QWidget *help = shownHelp();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    auto *browser = help->findChild<QTextBrowser *>(QStringLiteral("helpText"));
    ASSERT_NE(browser, nullptr);
    const QString word = QStringLiteral("trash");
    // Counted without regard to case, as the search is expected to match. At least three matches
    // are needed to tell going on from jumping between the first and the last.
    const qsizetype count = browser->toPlainText().count(word, Qt::CaseInsensitive);
    ASSERT_GE(count, 3);

    QTest::keyClick(browser, Qt::Key_F, Qt::ControlModifier);
    auto *field = help->findChild<QLineEdit *>(QStringLiteral("findText"));
    auto *status = help->findChild<QLabel *>(QStringLiteral("findStatus"));
    ASSERT_TRUE(field && status);
    ASSERT_TRUE(field->isVisible());
    EXPECT_TRUE(field->hasFocus());
    // The search runs while the word is typed, so the first match is already selected before
    // Return or F3 is pressed.
    QTest::keyClicks(field, word);
    // Checks that the selection is the word in whatever case the text has it, and gives the
    // match's position.
    auto found = [&] {
        EXPECT_EQ(browser->textCursor().selectedText().toLower(), word);
        return browser->textCursor().selectionStart();
    };
    // Return and F3 each go on to the next match, in the order of the text.
    std::vector<int> starts{found()};
    // One match is already selected, so count - 1 steps reach the last. With three matches, i = 1
    // presses Return and i = 2 presses F3.
    for (qsizetype i = 1; i < count; ++i) {
        QTest::keyClick(field, i % 2 ? Qt::Key_Return : Qt::Key_F3);
        starts.push_back(found());
        // Strictly growing positions mean that no match was repeated and the search did not wrap
        // early.
        EXPECT_GT(starts.back(), starts[starts.size() - 2]);
        EXPECT_EQ(status->text(), QString());
    }
    QTest::keyClick(field, Qt::Key_F3);
    EXPECT_EQ(found(), starts.front());
    EXPECT_EQ(status->text(), QStringLiteral("Went round to the start"));
    // From the first match, going backwards wraps the other way and lands on the last one.
    QTest::keyClick(field, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(found(), starts.back());
    EXPECT_EQ(status->text(), QStringLiteral("Went round to the end"));
    // Added to the word already in the field, so the search is for "trash and no such words".
    QTest::keyClicks(field, QStringLiteral(" and no such words"));
    EXPECT_EQ(status->text(), QStringLiteral("Not found"));

    // The first Escape closes the search, the next the window.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    ASSERT_TRUE(help->isVisible());
    // Closing the search has to hand the focus back to the text, so that the next Escape reaches
    // the window.
    EXPECT_TRUE(browser->hasFocus());
    QTest::keyClick(browser, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
}
