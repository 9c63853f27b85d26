#include "desktop/qt/QtDesktop.h"
#include "document/MainState.h"
#include "files/ListingFiles.h"
#include "listing/ListingTree.h"
#include "store/ListingTreeRows.h"
#include "support/ModalAnswer.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// The three questions about unsaved changes in the real message box, answered with Escape or by closing it:
// the command stops there, with the listing and the Selected List as they were and no dialog after.
TEST(RealDialogsTest, EscapeOrClosingTheUnsavedQuestionStopsTheCommand)
{
    const struct
    {
        const char *command;
        // Takes the window as an argument because each case builds its own after this table
        // exists.
        std::function<void(MainWindow &)> trigger;
        std::function<void(QMessageBox *)> answer;
    } cases[] = {
        {"Exit by Escape", [](MainWindow &w) { w.findChild<QAction *>(QStringLiteral("mnuExit"))->trigger(); },
         [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }},
        {"closing the window, then the box", [](MainWindow &w) { w.close(); }, [](QMessageBox *box) { box->close(); }},
        {"New Listing by Escape",
         [](MainWindow &w) { w.findChild<QAction *>(QStringLiteral("mnuNewList"))->trigger(); },
         [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }},
        {"Open by Escape", [](MainWindow &w) { w.findChild<QAction *>(QStringLiteral("mnuOpenList"))->trigger(); },
         [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        QtDesktop desktop;
        MainState state(desktop);
        MainWindow window(state);
        // Comes last because the window needs the state and the state needs the desktop, so the
        // desktop cannot be given its window when it is built.
        desktop.setWindow(&window);
        int closed = 0;
        QObject::connect(&window, &MainWindow::closed, [&] { ++closed; });
        window.show();
        state.tvListing.item(1).setSelected(true);
        window.findChild<QPushButton *>(QStringLiteral("cmdListing_0"))->click();
        // The click adds a category to the top-level node, 1 + 1 = 2, which leaves a change to ask
        // about.
        ASSERT_EQ(state.tvListing.count(), 2);
        state.lstSelected.addItem(QStringLiteral("milk"), 9999, 1);

        ModalAnswer<QMessageBox> question([&](QMessageBox *box) {
            EXPECT_TRUE(box->text().startsWith(QStringLiteral("The Category Listing has not been saved.\n")));
            c.answer(box);
        });
        // Rejects a file dialog if one does come up, so a command that wrongly goes on fails the
        // test instead of blocking it.
        ModalAnswer<QFileDialog> noDialog([](QFileDialog *dialog) { dialog->reject(); }, 1000);
        c.trigger(window);
        EXPECT_TRUE(question.answered());
        // Gives a dialog opened late, through the event loop, time to appear before its absence is
        // checked.
        QTest::qWait(100);
        EXPECT_FALSE(noDialog.answered());
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(state.tvListing.count(), 2);
        EXPECT_EQ(state.lstSelected.count(), 1);
        EXPECT_FALSE(state.bSaved);
    }
}

// Open through the real dialog and the real progress box, the file read from the moment it is picked while the
// dialog goes away: the listing opens whole, and a second Open of another file shows that one.
TEST(RealDialogsTest, AListingPickedInTheRealOpenDialogOpens)
{
    const QTemporaryDir folder;
    const auto listing = [&](const char *name, const QString &title) {
        NodeCollection tree;
        Listing::addTopLevelNode(tree).setText(title);
        Listing::newCategoryNode(tree, QStringLiteral("Cousins"));
        const QString path = folder.filePath(QString::fromLatin1(name));
        ListingFiles().write(path, ListingTreeRows::rowsOf(tree));
        return path;
    };
    const QString family = listing("family.MDB", QStringLiteral("Family")),
                  work = listing("work.MDB", QStringLiteral("Work"));
    QtDesktop desktop;
    MainState state(desktop);
    MainWindow window(state);
    desktop.setWindow(&window);
    window.show();
    for (const QString &path : {family, work}) {
        ModalAnswer<QFileDialog> pick([&](QFileDialog *dialog) {
            // Typed as the person types it: the name field has the keyboard.
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
            static_cast<QDialog *>(dialog)->accept();
        });
        window.findChild<QAction *>(QStringLiteral("mnuOpenList"))->trigger();
        EXPECT_TRUE(pick.answered());
        EXPECT_EQ(state.dbName, path);
        ASSERT_EQ(state.tvListing.count(), 2);
        EXPECT_EQ(state.tvListing.item(1).text(), path == family ? QStringLiteral("Family") : QStringLiteral("Work"));
        EXPECT_EQ(state.tvListing.item(2).text(), QStringLiteral("Cousins"));
    }
}

// A name the real dialog refuses, for there is no such file, is read for nothing: picked again once the file is
// there, it opens, and what was read while it was not there is no part of it.
TEST(RealDialogsTest, ANameTheOpenDialogRefusedOpensWhenPickedAgainOnceItsFileIsThere)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("later.MDB"));
    QtDesktop desktop;
    MainState state(desktop);
    MainWindow window(state);
    desktop.setWindow(&window);
    window.show();
    // Every message box is answered and kept: the dialog's own about the missing file, and any other.
    QStringList messages;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            messages << box->text();
            box->accept();
        }
    });
    answerer.start(20);
    ModalAnswer<QFileDialog> pick([&](QFileDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog *>(dialog)->accept();
        EXPECT_TRUE(dialog->isVisible());
        NodeCollection tree;
        Listing::addTopLevelNode(tree).setText(QStringLiteral("Later"));
        ListingFiles().write(path, ListingTreeRows::rowsOf(tree));
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog *>(dialog)->accept();
    });
    window.findChild<QAction *>(QStringLiteral("mnuOpenList"))->trigger();
    EXPECT_TRUE(pick.answered());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("File not found")));
    EXPECT_EQ(state.dbName, path);
    EXPECT_EQ(state.tvListing.item(1).text(), QStringLiteral("Later"));
}
