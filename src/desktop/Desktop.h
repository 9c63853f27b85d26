#pragma once

#include "desktop/FileDialog.h"
#include "desktop/HelpViewer.h"
#include "desktop/InputBox.h"
#include "desktop/MessageBox.h"
#include "desktop/MousePointer.h"
#include "desktop/PhoneCodeBox.h"
#include "desktop/Printer.h"
#include "desktop/PrinterDialog.h"
#include "desktop/ProgressBox.h"
#include "files/Files.h"
#include "files/ListingFiles.h"

// Everything the commands ask of the person's desktop. The program uses the Qt desktop; tests use a
// scripted one that answers for the person.
class Desktop
{
public:
    virtual ~Desktop() = default;
    virtual MessageBox &messageBox() = 0;
    virtual InputBox &inputBox() = 0;
    virtual FileDialog &fileDialog() = 0;
    virtual PrinterDialog &printerDialog() = 0;
    virtual Printer &printer() = 0;
    virtual HelpViewer &helpViewer() = 0;
    virtual MousePointer &mousePointer() = 0;
    virtual Files &files() = 0;
    virtual ListingFiles &listingFiles() = 0;
    virtual ProgressBox &progressBox() = 0;
    virtual PhoneCodeBox &phoneCodeBox() = 0;
};
