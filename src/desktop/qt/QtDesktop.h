/*
 * Gathers the Qt dialogs, the printer and the file access behind the Desktop interface. Each part
 * is a member handed out by reference, so what a caller sets on it, such as a dialog's title, is
 * still there at the next call. The printer alone is made late, on first use.
 */
#pragma once

#include "desktop/Desktop.h"
#include "desktop/qt/PrintDevice.h"
#include "desktop/qt/QtFileDialog.h"
#include "desktop/qt/QtHelpViewer.h"
#include "desktop/qt/QtInputBox.h"
#include "desktop/qt/QtMessageBox.h"
#include "desktop/qt/QtMousePointer.h"
#include "desktop/qt/QtPhoneCodeBox.h"
#include "desktop/qt/QtProgressBox.h"

#include <QPointer>
#include <QWidget>

#include <memory>

// The real desktop: modal Qt dialogs over the main window, the printer, the help window, the files.
class QtDesktop : public Desktop
{
public:
    QtDesktop() = default;
    // Dialogs open modal to this window.
    void setWindow(QWidget *window) { window_ = window; }

    MessageBox &messageBox() override { return messageBox_; }
    InputBox &inputBox() override { return inputBox_; }
    FileDialog &fileDialog() override { return fileDialog_; }
    PrinterDialog &printerDialog() override { return printDevice().dialog(); }
    Printer &printer() override { return printDevice().printer(); }
    HelpViewer &helpViewer() override { return helpViewer_; }
    ProgressBox &progressBox() override { return progressBox_; }
    PhoneCodeBox &phoneCodeBox() override { return phoneCodeBox_; }
    MousePointer &mousePointer() override { return mousePointer_; }
    Files &files() override { return files_; }
    ListingFiles &listingFiles() override { return listingFiles_; }

private:
    // Both the printer dialog and the printer come through here, so whichever is asked for first
    // loads the library and both share one device. A device that stands in for a missing library
    // is kept too: loading is not tried again.
    PrintDevice &printDevice()
    {
        if (!printDevice_)
            printDevice_ = PrintDevice::load(PrintDevice::libraryPath(), window_);
        return *printDevice_;
    }

    // Must stay the first member: those below are built with it, and the print device is given a
    // reference to it. Members are destroyed in reverse order, so it also outlives them.
    QPointer<QWidget> window_;
    QtMessageBox messageBox_{window_};
    QtInputBox inputBox_{window_};
    QtFileDialog fileDialog_{window_};
    std::unique_ptr<PrintDevice> printDevice_;
    QtHelpViewer helpViewer_{window_};
    QtProgressBox progressBox_{window_};
    QtPhoneCodeBox phoneCodeBox_{window_};
    QtMousePointer mousePointer_;
    LocalFiles files_;
    ListingFiles listingFiles_;
};
