/*
 * Gives a test a fresh state on its own scripted desktop, with short helpers that add nodes
 * through Listing and build the prompt the test expects to find.
 */
#pragma once

#include "app/Startup.h"
#include "document/MainState.h"
#include "listing/ListingTree.h"
#include "support/ScriptedDesktop.h"

#include <gtest/gtest.h>

// A started program without a window: the state after the load set-up, on the scripted desktop.
class StateFixture : public testing::Test
{
protected:
    StateFixture() { loadSetup(state, QStringLiteral("/opt/sorvix")); }

    NodeCollection &tree() { return state.tvListing; }

    Node &categoryNode(const QString &text) { return Listing::newCategoryNode(tree(), text); }
    Node &itemNode(const Node &parent, const QString &text) { return Listing::newItemNode(tree(), parent, text); }

    bool enabled(Command command) const { return state.commands.isEnabled(command); }

    ScriptedDesktop::Prompt message(const QString &text, int code,
                                    const QString &title = QStringLiteral("Sorvix Edit...")) const
    {
        return {ScriptedDesktop::PromptKind::Message, text, code, title};
    }

    // Stays ahead of state, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the desktop outlives the state.
    ScriptedDesktop desktop;
    MainState state{desktop};
};
