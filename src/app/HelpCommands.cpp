#include "app/HelpCommands.h"

#include "app/MainState.h"
#include "app/Messages.h"
#include "app/ProductNotice.h"

void onlineHelp(MainState &state)
{
    MousePointer &pointer = state.desktop.mousePointer();
    pointer.setPointer(PointerCode::Hourglass);
    if (state.desktop.helpViewer().showContents(state.helpFile) == 0) {
        state.desktop.messageBox().show(
            QStringLiteral("Not enough memory to open help file.  Please close any open windows and retry."),
            MessageCode::Information, Messages::editTitle);
    }
    pointer.setPointer(PointerCode::Default);
}

void helpAbout(MainState &state)
{
    state.desktop.messageBox().show(ProductNotice::lines.join(Messages::lineBreak), MessageCode::Information,
                                    QStringLiteral("About Sorvix..."));
}
