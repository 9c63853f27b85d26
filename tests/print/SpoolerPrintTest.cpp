/*
 * Drives the real main window from its menu and follows the job through a private CUPS spooler to
 * the file its backend receives. Each test fills the selected list, prints through printFromMenu,
 * which answers the subtitle dialog and waits for the job, and reads the job's text with pagesOf.
 * The spooler must be running and hold the default printer before anything prints, so SetUp stops
 * the test otherwise.
 */
#include "app/MainState.h"
#include "listing/ListingTree.h"
#include "desktop/qt/QtDesktop.h"
#include "support/ModalAnswer.h"
#include "support/PrivateCups.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QInputDialog>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {
// The real window printing onto the default printer of a real print spooler.
class SpoolerPrintTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cups.failure().isEmpty()) << cups.failure().toStdString();
        // Makes sure that the job goes to the private queue and not to a printer set up on the
        // machine.
        ASSERT_EQ(QPrinterInfo::defaultPrinterName(), QString::fromLatin1(PrivateCups::queue));
        desktop.setWindow(&window);
        window.show();
        state.tvListing.item(1).setText(QStringLiteral("Groceries"));
    }

    int addCategory(const QString &text) { return Listing::newCategoryNode(state.tvListing, text).index(); }

    // Prints from the menu; the job as the spooler's backend got it, or empty.
    QString printFromMenu()
    {
        // The tests add entries straight to the list, so the commands have to be told; a disabled
        // QAction would ignore trigger().
        state.commands.apply(CommandEvent::SelectedEntryAdded);
        // Set up before the trigger, since the subtitle dialog blocks inside it.
        ModalAnswer<QInputDialog> subtitle([](QInputDialog *dialog) {
            dialog->setTextValue(QStringLiteral("for Saturday"));
            dialog->accept();
        });
        window.findChild<QAction *>(QStringLiteral("mnuPrint"))->trigger();
        EXPECT_TRUE(subtitle.answered());
        const QString job = cups.waitForJob(30000);
        EXPECT_FALSE(job.isEmpty()) << "no job reached the backend";
        return job;
    }

    // The job's text, page by page, without empty lines.
    static std::vector<QStringList> pagesOf(const QString &job)
    {
        QProcess reader;
        // With -layout, pdftotext keeps the lines as they are placed on the page.
        reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), job, QStringLiteral("-")});
        EXPECT_TRUE(reader.waitForFinished(20000));
        std::vector<QStringList> pages;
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

    // The order of the members counts: the spooler comes up before the desktop, state takes the
    // desktop and window takes state. They are destroyed in reverse, so none outlives what it was
    // built on.
    PrivateCups cups;
    QtDesktop desktop;
    MainState state{desktop};
    MainWindow window{state};
};
} // namespace

TEST_F(SpoolerPrintTest, PrintGoesThroughTheSpoolerToTheDefaultPrinter)
{
    state.lstSelected.addItem(QStringLiteral("Pear"), addCategory(QStringLiteral("Fruit")));
    state.lstSelected.addItem(QStringLiteral("Candles"), 9999, 1);

    // The same text as in a direct PDF, which shows that the spooler passes the document on whole.
    EXPECT_EQ(pagesOf(printFromMenu()),
              (std::vector<QStringList>{{"Groceries", "for Saturday", "Fruit", "Pear", "Misc. Items", "Candles",
                                         "Created with 'Sorvix 32-1.0' Sorvix (c) 2026 the Sorvix developers.",
                                         "Page 1 of 1"}}));
}

TEST_F(SpoolerPrintTest, CopiesAndPagesChosenInPrintSetupReachTheJobAndHold)
{
    const int fruit = addCategory(QStringLiteral("Fruit"));
    for (int i = 0; i < 130; ++i)
        state.lstSelected.addItem(QStringLiteral("entry %1").arg(i, 3, 10, QLatin1Char('0')), fruit);

    // The controls are found by the object names inside Qt's own print dialog. Choosing a
    // selection or the current page must not be offered.
    ModalAnswer<QPrintDialog> setup([](QPrintDialog *dialog) {
        dialog->findChild<QSpinBox *>(QStringLiteral("copies"))->setValue(2);
        dialog->findChild<QRadioButton *>(QStringLiteral("printRange"))->setChecked(true);
        dialog->findChild<QSpinBox *>(QStringLiteral("from"))->setValue(2);
        dialog->findChild<QSpinBox *>(QStringLiteral("to"))->setValue(2);
        EXPECT_FALSE(dialog->findChild<QRadioButton *>(QStringLiteral("printSelection"))->isVisibleTo(dialog));
        EXPECT_FALSE(dialog->findChild<QRadioButton *>(QStringLiteral("printCurrentPage"))->isVisibleTo(dialog));
        dialog->accept();
    });
    window.findChild<QAction *>(QStringLiteral("mnuPrintSetup"))->trigger();
    ASSERT_TRUE(setup.answered());

    // The second turn prints without opening the setup again, to show that the choices outlast a
    // print.
    for (int print = 1; print <= 2; ++print) {
        SCOPED_TRACE(print);
        const QString job = printFromMenu();
        // The spooler makes the copies; the program sends only the page chosen.
        EXPECT_TRUE(PrivateCups::jobOptions(job).startsWith(QStringLiteral("copies=2 ")))
            << PrivateCups::jobOptions(job).toStdString();
        const std::vector<QStringList> pages = pagesOf(job);
        // One page although two copies were asked for: copies already made by the program would
        // show here as a second page.
        ASSERT_EQ(pages.size(), 1u);
        // Page 2 lies in the middle of the 130 entries, so it opens with the repeated heading, and
        // it still counts all three pages of the document.
        EXPECT_EQ(pages[0].first(), QStringLiteral("Fruit (continued)"));
        EXPECT_EQ(pages[0].last(), QStringLiteral("Page 2 of 3"));
        // Clears the first job away so that the next turn waits for its own.
        QFile::remove(job);
    }
}
