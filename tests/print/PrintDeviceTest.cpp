#include "desktop/qt/PrintDevice.h"
#include "model/NumberedError.h"
#include "print/qt/PrinterChoice.h"
#include "print/qt/QtPrinter.h"
#include "support/ModalAnswer.h"
#include "support/QStringPrinter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

TEST(PrintDeviceTest, TheProgramsPrintingLibraryGivesTheQtPrinter)
{
    const QPointer<QWidget> window;
    const auto device = PrintDevice::load(PrintDevice::libraryPath(), window);
    EXPECT_NE(dynamic_cast<QtPrinter *>(&device->printer()), nullptr);
    EXPECT_NE(dynamic_cast<QtPrinterDialog *>(&device->dialog()), nullptr);
}

TEST(PrintDeviceTest, WithoutItsLibraryNothingPrintsAndEveryUseSaysWhy)
{
    QWidget shown;
    const QPointer<QWidget> window(&shown);
    const auto device = PrintDevice::load(QStringLiteral("/nonexistent/libsorvix-print.so"), window);
    try {
        device->printer().printLine(QStringLiteral("Apples"));
        ADD_FAILURE() << "a line printed without the printing library";
    } catch (const NumberedError &error) {
        EXPECT_EQ(error.number(), ErrorNumber::PrinterError);
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Printing is not available: ")));
    }

    // Both dialogs say why, and Print goes no further.
    for (bool print : {false, true}) {
        QString said;
        ModalAnswer<QMessageBox> ok([&](QMessageBox *box) {
            said = box->text();
            box->accept();
        });
        if (print)
            EXPECT_FALSE(device->dialog().showPrint());
        else
            device->dialog().showPrinter();
        EXPECT_TRUE(ok.answered());
        EXPECT_TRUE(said.startsWith(QStringLiteral("Printing is not available: ")));
    }
}

namespace {
// Print Setup over a shown window, on a printer that prints into a PDF file.
class PrinterDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        window.show();
        qprinter.setOutputFormat(QPrinter::PdfFormat);
        qprinter.setOutputFileName(fileNamed("first.pdf"));
    }

    QString fileNamed(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }

    // Shows Print Setup, answered as answer does; the dialog shown.
    QPrintDialog *setUp(const std::function<void(QPrintDialog *)> &answer)
    {
        QPrintDialog *shown = nullptr;
        ModalAnswer<QPrintDialog> answering([&](QPrintDialog *dialog) {
            shown = dialog;
            answer(dialog);
        });
        dialog.showPrinter();
        EXPECT_TRUE(answering.answered());
        return shown;
    }

    static QString fileShown(QPrintDialog *dialog)
    {
        return dialog->findChild<QLineEdit *>(QStringLiteral("filename"))->text();
    }

    QTemporaryDir folder;
    QWidget window;
    const QPointer<QWidget> windowPointer{&window};
    QPrinter qprinter;
    QtPrinterDialog dialog{qprinter, windowPointer};
};
} // namespace

// The dialog is kept between uses, and never shows what the printer did not take: a choice left by Cancel, or
// a setting made elsewhere (a preview's page set-up) since the dialog was accepted.
TEST_F(PrinterDialogTest, AKeptDialogShowsThePrinterAsItIsNow)
{
    QPrintDialog *first = setUp([](QPrintDialog *shown) { shown->accept(); });
    QPrintDialog *again = setUp([&](QPrintDialog *shown) {
        EXPECT_EQ(fileShown(shown), fileNamed("first.pdf"));
        shown->findChild<QLineEdit *>(QStringLiteral("filename"))->setText(fileNamed("cancelled.pdf"));
        shown->reject();
    });
    EXPECT_EQ(again, first) << "an accepted dialog the printer still agrees with is shown again";
    EXPECT_EQ(qprinter.outputFileName(), fileNamed("first.pdf"));

    setUp([&](QPrintDialog *shown) {
        EXPECT_EQ(fileShown(shown), fileNamed("first.pdf"));
        shown->accept();
    });
    EXPECT_EQ(qprinter.outputFileName(), fileNamed("first.pdf"));

    qprinter.setPageOrientation(QPageLayout::Landscape);
    setUp([](QPrintDialog *shown) { shown->accept(); });
    EXPECT_EQ(qprinter.pageLayout().orientation(), QPageLayout::Landscape);

    qprinter.setOutputFileName(fileNamed("elsewhere.pdf"));
    setUp([&](QPrintDialog *shown) {
        EXPECT_EQ(fileShown(shown), fileNamed("elsewhere.pdf"));
        shown->accept();
    });
    EXPECT_EQ(qprinter.outputFileName(), fileNamed("elsewhere.pdf"));
}

// What was chosen is kept for the next start; a choice the same as the kept one leaves the settings file alone.
TEST(PrinterChoiceTest, AChangedChoiceIsKeptAndAnUnchangedOneLeavesTheFileAsItWas)
{
    QTemporaryDir folder;
    QPrinter chosen;
    chosen.setOutputFormat(QPrinter::PdfFormat);
    chosen.setOutputFileName(folder.filePath(QStringLiteral("kept.pdf")));
    chosen.setCopyCount(2);
    PrinterChoice::keep(chosen);
    const QString file =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("sorvix"), QStringLiteral("sorvix"))
            .fileName();
    // Dated a day back, the file would be dated now if it were written again.
    const QDateTime dayBefore = QDateTime::currentDateTimeUtc().addDays(-1);
    {
        QFile settings(file);
        ASSERT_TRUE(settings.open(QIODevice::ReadWrite));
        ASSERT_TRUE(settings.setFileTime(dayBefore, QFileDevice::FileModificationTime));
    }
    PrinterChoice::keep(chosen);
    EXPECT_EQ(QFileInfo(file).lastModified().toSecsSinceEpoch(), dayBefore.toSecsSinceEpoch());

    chosen.setCopyCount(3);
    PrinterChoice::keep(chosen);
    QPrinter restored;
    PrinterChoice::restore(restored);
    EXPECT_EQ(restored.copyCount(), 3);
    EXPECT_EQ(restored.outputFileName(), chosen.outputFileName());
}
