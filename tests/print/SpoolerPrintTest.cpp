#include "app/MainState.h"
#include "listing/ListingTree.h"
#include "platform/qt/QtDesktop.h"
#include "support/ModalAnswer.h"
#include "support/PrivateCups.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QInputDialog>
#include <QPrinterInfo>
#include <QProcess>

#include <gtest/gtest.h>

// Print from the real window onto the default printer of a real print spooler.
TEST(SpoolerPrintTest, PrintGoesThroughTheSpoolerToTheDefaultPrinter)
{
    PrivateCups cups;
    ASSERT_TRUE(cups.failure().isEmpty()) << cups.failure().toStdString();
    ASSERT_EQ(QPrinterInfo::defaultPrinterName(), QString::fromLatin1(PrivateCups::queue));

    QtDesktop desktop;
    MainState state(desktop);
    MainWindow window(state);
    desktop.setWindow(&window);
    window.show();
    state.tvListing.item(1).setText(QStringLiteral("Groceries"));
    const int fruit = Listing::newCategoryNode(state.tvListing, QStringLiteral("Fruit")).index();
    state.lstSelected.addItem(QStringLiteral("Pear"), fruit);
    state.lstSelected.addItem(QStringLiteral("Candles"), 9999, 1);
    state.commands.apply(CommandEvent::SelectedEntryAdded);

    ModalAnswer<QInputDialog> subtitle([](QInputDialog *dialog) {
        dialog->setTextValue(QStringLiteral("for Saturday"));
        dialog->accept();
    });
    window.findChild<QAction *>(QStringLiteral("mnuPrint"))->trigger();
    ASSERT_TRUE(subtitle.answered());

    const QString job = cups.waitForJob(30000);
    ASSERT_FALSE(job.isEmpty()) << "no job reached the backend";
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), job, QStringLiteral("-")});
    ASSERT_TRUE(reader.waitForFinished(20000));
    QStringList lines;
    for (const QString &line : QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    EXPECT_EQ(lines, (QStringList{"Groceries", "for Saturday", "Fruit", "Pear", "Misc. Items", "Candles",
                                  "Created with 'Sorvix 32-1.0' Sorvix (c) 2026 the Sorvix developers."}));
}
