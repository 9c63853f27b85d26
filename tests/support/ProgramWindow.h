#pragma once

#include "document/MainState.h"
#include "listing/ListingTree.h"
#include "support/ScriptedDesktop.h"
#include "ui/ListingTreeView.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

// A started program in its real window, shown and active, with the scripted desktop answering for the person.
struct Program
{
    Program()
    {
        QObject::connect(&window, &MainWindow::closed, [this] { ++closedCount; });
        window.show();
        activate();
    }

    void activate()
    {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    template<typename T>
    T *child(const char *name) const
    {
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QAction *action(const char *name) const { return child<QAction>(name); }
    ListingTreeView *tree() const { return child<ListingTreeView>("tvListing"); }
    QListView *list() const { return child<QListView>("lstSelected"); }

    Node &category(const QString &text) { return Listing::newCategoryNode(state.tvListing, text); }
    // As if an editing command had run, so that Save, Save As and Print are there to use.
    void edited()
    {
        state.bSaved = false;
        state.commands.apply(CommandEvent::EditingCommandCompleted);
    }
    bool lastPromptIs(ScriptedDesktop::PromptKind kind, const QString &text) const
    {
        return !desktop.prompts().empty() && desktop.prompts().back().kind == kind &&
               desktop.prompts().back().text == text;
    }

    // Opens the in-place editor on the node and types the text, without Return.
    QLineEdit *typeInPlace(Node &node, const QString &text)
    {
        node.setSelected(true);
        ListingTreeView *view = tree();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F2);
        auto *editor = view->viewport()->findChild<QLineEdit *>();
        EXPECT_NE(editor, nullptr);
        if (editor) {
            editor->selectAll();
            QTest::keyClicks(editor, text);
        }
        return editor;
    }

    ScriptedDesktop desktop;
    MainState state{desktop};
    MainWindow window{state};
    int closedCount = 0;
};
