/*
 * Drives the real main window through Print and Print Setup and checks what comes out at the far
 * end: the text of the printed job, its options and the queue it went to. A test puts entries
 * straight into the selected list, triggers a menu action, and lets prepared answers close the
 * modal dialogs that open while the action runs. The job file is then turned back into text with
 * pdftotext and compared page by page. Building the program again within one test stands for a
 * restart, so whatever the second one offers must have been kept outside the first.
 */
#include "desktop/qt/QtDesktop.h"
#include "document/MainState.h"
#include "listing/ListingTree.h"
#include "support/ModalAnswer.h"
#include "support/PrivateCups.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {
// The real window printing onto the default printer of a real print spooler.
class SpoolerPrintTest : public testing::Test
{
protected:
    // A failed assertion here ends the set-up and GoogleTest then skips the test body, so no test
    // prints unless the private queue is the default one.
    void SetUp() override
    {
        ASSERT_TRUE(cups.failure().isEmpty()) << cups.failure().toStdString();
        ASSERT_EQ(QPrinterInfo::defaultPrinterName(), QString::fromLatin1(PrivateCups::queue));
        start();
    }

    // The program as it starts: a new window on a new desktop, with what the settings kept.
    void start()
    {
        // The old program is destroyed before the new one is built; assigning over it would have
        // both alive for a moment, with the new one starting before the old one had ended.
        program.reset();
        program = std::make_unique<Started>();
        program->desktop.setWindow(&program->window);
        program->window.show();
        program->state.tvListing.item(1).setText(QStringLiteral("Groceries"));
    }

    // Gives the new node's index, which the tests pass to addItem as the entry's category.
    int addCategory(const QString &text) { return Listing::newCategoryNode(program->state.tvListing, text).index(); }

    // Prints from the menu, choosing in the print dialog as chooses does; the job as the spooler's backend got
    // it, or empty.
    QString printFromMenu(const std::function<void(QPrintDialog *)> &chooses = {})
    {
        // The tests fill lstSelected directly, so the event that goes with an added entry is
        // applied by hand before the menu is used.
        program->state.commands.apply(CommandEvent::SelectedEntryAdded);
        // Both answers must be in place before the trigger below, which returns only after the
        // modal dialogs have been closed.
        ModalAnswer<QInputDialog> subtitle([](QInputDialog *dialog) {
            dialog->setTextValue(QStringLiteral("for Saturday"));
            dialog->accept();
        });
        ModalAnswer<QPrintDialog> print([&](QPrintDialog *dialog) {
            // Calling an empty std::function throws, so a print without choices skips this and
            // accepts the dialog as it was offered.
            if (chooses)
                chooses(dialog);
            // Accepting is done here for every caller; chooses only sets the fields.
            dialog->accept();
        });
        program->window.findChild<QAction *>(QStringLiteral("mnuPrint"))->trigger();
        EXPECT_TRUE(subtitle.answered());
        EXPECT_TRUE(print.answered());
        const QString job = cups.waitForJob(30000);
        EXPECT_FALSE(job.isEmpty()) << "no job reached the backend";
        return job;
    }

    // The job's text, page by page, without empty lines.
    static std::vector<QStringList> pagesOf(const QString &job)
    {
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), job, QStringLiteral("-")});
        EXPECT_TRUE(reader.waitForFinished(20000));
        std::vector<QStringList> pages;
        // pdftotext ends each page with a form feed, so two pages "A\fB\f" split into "A", "B" and
        // an empty piece, which is dropped below. A blank page would be dropped too, so positions
        // in the result count only pages with text.
        for (const QString &page : QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\f'))) {
            QStringList lines;
            for (const QString &line : page.split(QLatin1Char('\n'))) {
                if (!line.trimmed().isEmpty())
                    lines << line.trimmed();
            }
            if (!lines.isEmpty())
                pages.push_back(lines);
        }
        return pages;
    }

public:
    // Public because the plain TEST at the end, which does not derive from the fixture, builds one
    // too. The order of the members matters: the state refers to the desktop and the window to the
    // state, and destruction runs the other way round.
    struct Started
    {
        QtDesktop desktop;
        MainState state{desktop};
        MainWindow window{state};
    };

protected:
    // Declared before program, so the spooler is set up first and outlives the program that prints
    // to it.
    PrivateCups cups;
    std::unique_ptr<Started> program;
};
} // namespace

TEST_F(SpoolerPrintTest, PrintGoesThroughTheSpoolerToTheDefaultPrinter)
{
    program->state.lstSelected.addItem(QStringLiteral("Pear"), addCategory(QStringLiteral("Fruit")));
    // Added with 9999 where Pear has a category's index; it is printed under "Misc. Items".
    program->state.lstSelected.addItem(QStringLiteral("Candles"), 9999, 1);

    EXPECT_EQ(pagesOf(printFromMenu()),
              (std::vector<QStringList>{{"Groceries", "for Saturday", "Fruit", "Pear", "Misc. Items", "Candles",
                                         "Created with 'Sorvix 32-1.0' Sorvix (c) 2026 the Sorvix developers.",
                                         "Page 1 of 1"}}));
}

TEST_F(SpoolerPrintTest, CopiesAndPagesChosenInPrintSetupReachTheJobAndHold)
{
    const int fruit = addCategory(QStringLiteral("Fruit"));
    // The names run from "entry 000" to "entry 129", enough to fill three pages, so that page 2
    // has a page on either side.
    for (int i = 0; i < 130; ++i)
        program->state.lstSelected.addItem(QStringLiteral("entry %1").arg(i, 3, 10, QLatin1Char('0')), fruit);

    ModalAnswer<QPrintDialog> setup([](QPrintDialog *dialog) {
        dialog->findChild<QSpinBox *>(QStringLiteral("copies"))->setValue(2);
        dialog->findChild<QRadioButton *>(QStringLiteral("printRange"))->setChecked(true);
        dialog->findChild<QSpinBox *>(QStringLiteral("from"))->setValue(2);
        dialog->findChild<QSpinBox *>(QStringLiteral("to"))->setValue(2);
        // isVisibleTo tells whether the button itself is hidden within the dialog, whether or not
        // the dialog is on the screen.
        EXPECT_FALSE(dialog->findChild<QRadioButton *>(QStringLiteral("printSelection"))->isVisibleTo(dialog));
        EXPECT_FALSE(dialog->findChild<QRadioButton *>(QStringLiteral("printCurrentPage"))->isVisibleTo(dialog));
        dialog->accept();
    });
    program->window.findChild<QAction *>(QStringLiteral("mnuPrintSetup"))->trigger();
    ASSERT_TRUE(setup.answered());

    // The first pass shows that the set-up reaches a job, the second that printing once did not
    // use it up; neither changes anything in the print dialog.
    for (int print = 1; print <= 2; ++print) {
        SCOPED_TRACE(print);
        const QString job = printFromMenu();
        // The spooler makes the copies; the program sends only the page chosen.
        EXPECT_TRUE(PrivateCups::jobOptions(job).startsWith(QStringLiteral("copies=2 ")))
            << PrivateCups::jobOptions(job).toStdString();
        const std::vector<QStringList> pages = pagesOf(job);
        ASSERT_EQ(pages.size(), 1u);
        // The job holds one page, yet it is laid out as part of the whole: its category began on
        // page 1, and the footer still counts three pages.
        EXPECT_EQ(pages[0].first(), QStringLiteral("Fruit (continued)"));
        EXPECT_EQ(pages[0].last(), QStringLiteral("Page 2 of 3"));
        // With this file gone, whatever the next pass reads must have been written by its own
        // print.
        QFile::remove(job);
    }
}

// The print dialog comes with every print; what is chosen there is where the job goes, and the next start
// offers it again.
TEST_F(SpoolerPrintTest, PrintsOnThePrinterChosenInThePrintDialogWhichOffersItAgainAfterARestart)
{
    const QString other = QString::fromLatin1(PrivateCups::otherQueue);
    // What the dialog showed, copied out as plain values because the checks run after it has
    // closed.
    struct Shown
    {
        QString printer;
        int copies = 0;
    };
    auto shownIn = [](QPrintDialog *dialog) {
        return Shown{dialog->findChild<QComboBox *>(QStringLiteral("printers"))->currentText(),
                     dialog->findChild<QSpinBox *>(QStringLiteral("copies"))->value()};
    };
    Shown first;
    program->state.lstSelected.addItem(QStringLiteral("Pear"), addCategory(QStringLiteral("Fruit")));
    QString job = printFromMenu([&](QPrintDialog *dialog) {
        first = shownIn(dialog);
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        // findText gives -1 for a queue that is not listed, which would leave the box without a
        // choice.
        printers->setCurrentIndex(printers->findText(other));
        dialog->findChild<QSpinBox *>(QStringLiteral("copies"))->setValue(3);
    });
    EXPECT_EQ(first.printer, QString::fromLatin1(PrivateCups::queue));
    EXPECT_EQ(first.copies, 1);
    EXPECT_EQ(PrivateCups::jobQueue(job), other);
    EXPECT_TRUE(PrivateCups::jobOptions(job).startsWith(QStringLiteral("copies=3 ")))
        << PrivateCups::jobOptions(job).toStdString();
    QFile::remove(job);

    // The spooler keeps running and its default queue is still the first one, so being offered the
    // other queue shows that the choice was kept.
    start();
    program->state.lstSelected.addItem(QStringLiteral("Rye"), addCategory(QStringLiteral("Bread")));
    Shown again;
    job = printFromMenu([&](QPrintDialog *dialog) { again = shownIn(dialog); });
    EXPECT_EQ(again.printer, other);
    EXPECT_EQ(again.copies, 3);
    EXPECT_EQ(PrivateCups::jobQueue(job), other);
    EXPECT_EQ(pagesOf(job).at(0).at(2), QStringLiteral("Bread"));
}

// Without any printer the print dialog still prints into a PDF file, and the window says where it went; the
// next start offers the same file.
TEST(PrintIntoAFileTest, WithoutAPrinterThePrintDialogPrintsIntoAPdfFileAndSaysWhere)
{
    QTemporaryDir folder;
    // Points the CUPS client at a socket that does not exist in the new folder. It is set before
    // the first printer query, and the assertion below confirms that no printer is found.
    qputenv("CUPS_SERVER", QFile::encodeName(folder.filePath(QStringLiteral("no-cups.sock"))));
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().isEmpty());
    const QString pdf = folder.filePath(QStringLiteral("Groceries.pdf"));
    auto program = std::make_unique<SpoolerPrintTest::Started>();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start" : "next start");
        if (run == 1)
            program = std::make_unique<SpoolerPrintTest::Started>();
        // Taken afresh in each pass, since the second pass replaces the program that the first
        // one's reference belonged to.
        MainState &state = program->state;
        program->desktop.setWindow(&program->window);
        program->window.show();
        state.tvListing.item(1).setText(QStringLiteral("Groceries"));
        state.lstSelected.addItem(QStringLiteral("Candles"), 9999, 1);
        state.commands.apply(CommandEvent::SelectedEntryAdded);

        // Accepted without typing a subtitle, so the printed text goes straight from the title to
        // the first category.
        ModalAnswer<QInputDialog> subtitle([](QInputDialog *dialog) { dialog->accept(); });
        QString offered;
        QString fileShown;
        ModalAnswer<QPrintDialog> print([&](QPrintDialog *dialog) {
            offered = dialog->findChild<QComboBox *>(QStringLiteral("printers"))->currentText();
            auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
            fileShown = file->text();
            // The next start only shows what it offers.
            if (run == 1) {
                // Cancelled, so nothing is printed and the bar that names the file must stay
                // hidden in this pass.
                dialog->reject();
                return;
            }
            file->setText(pdf);
            dialog->accept();
        });
        program->window.findChild<QAction *>(QStringLiteral("mnuPrint"))->trigger();
        auto *where = program->window.findChild<QWidget *>(QStringLiteral("printedBar"));
        ASSERT_TRUE(print.answered());
        EXPECT_EQ(offered, QStringLiteral("Print to File (PDF)"));
        if (run == 0) {
            EXPECT_TRUE(where->isVisible());
            EXPECT_EQ(where->accessibleName(),
                      QStringLiteral("The Selected List was printed into the file '%1'.").arg(pdf));
            QProcess reader;
            reader.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            ASSERT_TRUE(reader.waitForFinished(20000));
            const QByteArray text = reader.readAllStandardOutput();
            // Only the beginning is compared; the footer lines that follow are left unchecked.
            EXPECT_TRUE(text.startsWith("Groceries\nMisc. Items\nCandles\n")) << text.toStdString();
        } else {
            EXPECT_EQ(fileShown, pdf);
            EXPECT_FALSE(where->isVisible());
        }
    }
    // The environment belongs to the whole process, so the setting would otherwise carry over into
    // tests run after this one.
    qunsetenv("CUPS_SERVER");
}
