// Before any header that brings in GoogleTest, which looks for printers as it is first read.
#include "support/QStringPrinter.h"

#include "desktop/qt/QtDesktop.h"
#include "selected/SelectedList.h"
#include "selected/SelectedListText.h"
#include "support/ModalAnswer.h"
#include "support/PhoneCodeReader.h"
#include "support/ProgramWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMimeData>
#include <QTemporaryDir>

namespace {
// A listing with picks in two categories and a typed entry, in the real window.
struct PickedProgram : Program
{
    // The entries are picked out of order on purpose: Pears (Fruit) comes first, then Leeks (Veg),
    // then Apples (Fruit), while Veg is the category created first. The text the tests expect has
    // Veg before Fruit and Apples before Pears, so a copy that merely followed the order of
    // picking would not match it.
    PickedProgram()
    {
        Node &veg = category(QStringLiteral("Veg"));
        Node &fruit = category(QStringLiteral("Fruit"));
        for (auto [parent, text] : {std::pair{&fruit, "Pears"}, {&veg, "Leeks"}, {&fruit, "Apples & <Kiwis>"}}) {
            // addPickedItem is given only the state, not the item, so the new item has to be
            // selected before the call.
            Listing::newItemNode(state.tvListing, *parent, QString::fromUtf8(text)).setSelected(true);
            addPickedItem(state);
        }
        // An entry with no node in the tree; the copied text puts it last, under "Misc. Items".
        state.lstSelected.addItem(QStringLiteral("Stamps"), 9999, SelectedEntry::miscFlag);
        // Text left by an earlier test must not pass for a copy made here.
        QApplication::clipboard()->clear();
    }

    // Rows count from 0. visualRect is in the viewport's coordinates, so the click goes to the
    // viewport and not to the view. Without modifiers it leaves just this row selected; with Ctrl
    // it adds the row to the selection.
    void clickEntry(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QListView *view = list();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                          view->visualRect(view->model()->index(row, 0)).center());
    }
    // The focus is moved first because Copy acts on the view that has it, and it stays there
    // afterwards: the menu's Copy, triggered later, relies on that.
    void pressCopyIn(QWidget *view)
    {
        view->setFocus();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    }
};
} // namespace

TEST(SelectedListOutWindowTest, CopyInTheSelectedListPutsTheListOnTheClipboardAsTextAndHtml)
{
    PickedProgram p;
    const int steps = p.state.history.stack().count();
    const QString whole = QStringLiteral("Veg\nLeeks\n\nFruit\nApples & <Kiwis>\nPears\n\nMisc. Items\nStamps\n");
    // One entry selected still copies the whole list; the narrower copy starts with two. Row 1 is
    // Leeks and row 3 is Stamps.
    p.clickEntry(1);
    p.pressCopyIn(p.list());
    EXPECT_EQ(QApplication::clipboard()->text(), whole);
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied->hasHtml());
    // The plain text keeps "&" and "<" as they are, while the HTML has to escape them.
    EXPECT_TRUE(copied->html().contains(QStringLiteral("<h3>Fruit</h3>\n<ul>\n<li>Apples &amp; &lt;Kiwis&gt;</li>\n"
                                                       "<li>Pears</li>\n</ul>")));

    // Two entries picked with Ctrl+click: only they are copied, and they stay selected.
    p.clickEntry(3, Qt::ControlModifier);
    p.pressCopyIn(p.list());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Veg\nLeeks\n\nMisc. Items\nStamps\n"));
    EXPECT_EQ(p.state.lstSelected.selectedRows(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(p.list()->hasFocus());

    // The menu's Copy does the same while the list has the focus; in the tree it leaves the Selected List alone.
    QApplication::clipboard()->clear();
    p.action("mnuCopy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Veg\nLeeks\n\nMisc. Items\nStamps\n"));
    // Emptied again, so that "Stamps" could only come from the copy made in the tree.
    QApplication::clipboard()->clear();
    p.pressCopyIn(p.tree());
    EXPECT_FALSE(QApplication::clipboard()->text().contains(QStringLiteral("Stamps")));
    // Copying changes nothing to undo.
    EXPECT_EQ(p.state.history.stack().count(), steps);
}

TEST(SelectedListOutWindowTest, SendToPhoneShowsWhatCopyCopiesInCodesThatReadBack)
{
    PickedProgram p;
    // Long enough for three codes, each of whole groups.
    for (int c = 0; c < 7; ++c) {
        // The ü takes two bytes in UTF-8, so the codes have to carry more than ASCII. A group
        // copies as 612 bytes: 11 for the heading line, 60 items of 10 each with their newline,
        // and a blank line. Seven groups make 4284.
        Node &group = p.category(QStringLiteral("Group %1 ü").arg(c));
        for (int i = 0; i < 60; ++i) {
            Listing::newItemNode(p.state.tvListing, group, QStringLiteral("item %1").arg(i, 4, 10, QLatin1Char('0')))
                .setSelected(true);
            addPickedItem(p.state);
        }
    }
    // A single selected entry, so both Copy and Send to Phone take the whole list.
    p.clickEntry(0);
    p.pressCopyIn(p.list());
    const QString copied = QApplication::clipboard()->text();

    p.action("mnuSendToPhone")->trigger();
    ASSERT_EQ(p.desktop.phoneCodesShown().size(), 1u);
    const ScriptedDesktop::PhoneCodesShown &shown = p.desktop.phoneCodesShown().front();
    EXPECT_EQ(shown.title, QStringLiteral("Sorvix:  Send to Phone"));
    EXPECT_EQ(shown.wholeText, copied);
    ASSERT_EQ(shown.codes.size(), 3u);
    QStringList read;
    for (const PhoneCode &code : shown.codes)
        read << decodedCode(code);
    // A cut between two groups drops the newline that made the blank line there; joining with one
    // newline restores it, so the result must equal the copied text exactly.
    EXPECT_EQ(read.join(QLatin1Char('\n')), copied);

    // Nothing to send: the person is told so.
    p.desktop.answerMessage();
    p.state.lstSelected.clear();
    p.action("mnuSendToPhone")->trigger();
    EXPECT_TRUE(p.lastPromptIs(ScriptedDesktop::PromptKind::Message,
                               QStringLiteral("The Selected List is empty: there is nothing to send.")));
    // Still the one from before: the empty list brought up the message and no codes.
    EXPECT_EQ(p.desktop.phoneCodesShown().size(), 1u);
}

// In the real dialog, a name typed without an extension takes the one of the filter picked.
TEST(SelectedListOutWindowTest, ExportInTheRealDialogWritesTheKindOfFileItsFilterNames)
{
    QTemporaryDir folder;
    QtDesktop desktop;
    MainState state(desktop);
    MainWindow window(state);
    desktop.setWindow(&window);
    window.show();
    state.lstSelected.addItem(QStringLiteral("Stamps"), 9999, SelectedEntry::miscFlag);

    // Set up before the command is triggered, since trigger() does not return until the modal
    // dialog has closed.
    ModalAnswer<QFileDialog> answer([&](QFileDialog *dialog) {
        dialog->setDirectory(folder.path());
        const QStringList filters = dialog->nameFilters();
        ASSERT_EQ(filters.size(), 3);
        EXPECT_TRUE(filters[1].startsWith(QStringLiteral("Markdown checklist")));
        dialog->selectNameFilter(filters[1]);
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("list"));
        // QFileDialog makes accept() protected, so it is invoked through QDialog's slot; being
        // virtual, it still runs the file dialog's own.
        QMetaObject::invokeMethod(dialog, &QDialog::accept);
    });
    window.findChild<QAction *>(QStringLiteral("mnuExportSelected"))->trigger();
    ASSERT_TRUE(answer.answered());
    // Hidden files are listed too, so a leftover temporary file would fail this as well as a wrong
    // extension.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("list.md")});
    QFile written(folder.filePath(QStringLiteral("list.md")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("## Misc. Items\n\n- [ ] Stamps\n"));
}
