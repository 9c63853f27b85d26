#include "desktop/qt/PrintDevice.h"
#include "model/NumberedError.h"
#include "print/qt/QtPrinter.h"
#include "support/ModalAnswer.h"

#include <QMessageBox>

#include <gtest/gtest.h>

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
