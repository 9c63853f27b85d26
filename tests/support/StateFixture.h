#pragma once

#include "app/MainState.h"
#include "app/Shell.h"
#include "listing/ListingTree.h"
#include "support/ScriptedDesktop.h"

#include <gtest/gtest.h>

// A started program without a window: the state after the load set-up, on the scripted desktop.
class StateFixture : public testing::Test
{
protected:
    StateFixture() { loadSetup(state, QStringLiteral("/opt/sorvix")); }

    NodeCollection &tree() { return state.tvListing; }

    Node &addCategory(const QString &text) { return tree().add(Listing::topLevelKey, {}, text, Listing::imageClosed); }
    Node &addItem(const Node &parent, const QString &text)
    {
        return tree().add(parent.index(), {}, text, Listing::imageLeaf);
    }

    bool enabled(Command command) const { return state.commands.isEnabled(command); }

    ScriptedDesktop::Prompt message(const QString &text, int code,
                                    const QString &title = QStringLiteral("Sorvix Edit...")) const
    {
        return {ScriptedDesktop::PromptKind::Message, text, code, title};
    }

    ScriptedDesktop desktop;
    MainState state{desktop};
};
