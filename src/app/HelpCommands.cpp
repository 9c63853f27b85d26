/*
 * Both help commands reach the screen only through the desktop held in the state they are given,
 * and neither changes the document. Help is tried in order, file check first and viewer second,
 * and each failure ends in one message.
 */
#include "app/HelpCommands.h"

#include "document/MainState.h"
#include "document/Messages.h"
#include "document/ProductNotice.h"

void onlineHelp(MainState &state)
{
    BusyPointer busy(state.desktop.mousePointer());
    MessageBox &messages = state.desktop.messageBox();
    // A missing file is no shortage of memory: the person is told what is missing and where it was looked for.
    if (!state.desktop.files().exists(state.helpFile)) {
        // The busy pointer is given up before the message opens, not after, because show waits for
        // the person's answer.
        busy.restore();
        messages.show(QStringLiteral("The help file could not be found.  It was looked for at '") + state.helpFile +
                          QStringLiteral("'."),
                      MessageCode::Information, Messages::editTitle);
        return;
    }
    if (!state.desktop.helpViewer().showContents(state.helpFile)) {
        busy.restore();
        messages.show(QStringLiteral("Not enough memory to open help file.  Please close any open windows and retry."),
                      MessageCode::Information, Messages::editTitle);
    }
}

void helpAbout(MainState &state)
{
    state.desktop.messageBox().show(ProductNotice::lines.join(Messages::lineBreak), MessageCode::Information,
                                    QStringLiteral("About Sorvix..."));
}
