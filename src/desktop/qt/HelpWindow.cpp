/*
 * Shows the help text with a find bar below it, hidden until it is wanted. Shortcuts and the bar's
 * signals all lead to find(), which searches from the browser's text cursor and leaves the match
 * selected there. That selection is the only record of where the search stands, so the next search
 * goes on from it.
 */
#include "desktop/qt/HelpWindow.h"

#include "desktop/qt/FindBar.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent)
    , browser_(new QTextBrowser(this))
    , findBar_(new FindBar(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    browser_->setObjectName(QStringLiteral("helpText"));
    column->addWidget(browser_, 1);
    findBar_->setObjectName(QStringLiteral("helpFindBar"));
    findBar_->hide();
    column->addWidget(findBar_);

    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, &HelpWindow::openFind);
    // With nothing typed yet there is no next match, so the bar opens instead.
    connect(new QShortcut(QKeySequence::FindNext, this), &QShortcut::activated, this, [this] {
        if (findBar_->text().isEmpty())
            openFind();
        else
            find({}, false);
    });
    connect(new QShortcut(QKeySequence::FindPrevious, this), &QShortcut::activated, this, [this] {
        if (findBar_->text().isEmpty())
            openFind();
        else
            find(QTextDocument::FindBackward, false);
    });
    // Typing searches again from the current match; Return moves past it.
    connect(findBar_, &FindBar::searchEdited, this, [this] { find({}, true); });
    connect(findBar_, &FindBar::nextRequested, this, [this] { find({}, false); });
    // The keyboard goes back to the text, so that its keys scroll the help again.
    connect(findBar_, &FindBar::closed, this, [this] {
        findBar_->hide();
        browser_->setFocus(Qt::OtherFocusReason);
    });
}

void HelpWindow::keyPressEvent(QKeyEvent *event)
{
    // The find bar takes its own Escape; any other Escape closes the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpWindow::openFind()
{
    findBar_->show();
    findBar_->open();
}

void HelpWindow::find(QTextDocument::FindFlags direction, bool fromCurrent)
{
    const QString text = findBar_->text();
    QTextCursor cursor = browser_->textCursor();
    // Emptying the field removes the highlight but keeps the place in the text.
    if (text.isEmpty()) {
        cursor.clearSelection();
        browser_->setTextCursor(cursor);
        findBar_->setStatus({});
        return;
    }
    // While the search is typed, the match found so far may still grow: the search starts where it starts.
    if (fromCurrent) {
        // If "pr" was found at 10 to 12, typing "pri" searches from 10 and can extend that match.
        // Starting from the selection's end at 12 would skip it.
        cursor.setPosition(cursor.selectionStart());
        browser_->setTextCursor(cursor);
    }
    if (browser_->find(text, direction)) {
        findBar_->setStatus({});
        return;
    }
    const bool backward = direction.testFlag(QTextDocument::FindBackward);
    // A second try starts from the far end: the start when searching forward, the end when
    // searching backward. A sole match is thus found again, with the status saying that the search
    // went round. The variable cursor is left unmoved, for going back if this fails too.
    QTextCursor fromEnd = browser_->textCursor();
    fromEnd.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    browser_->setTextCursor(fromEnd);
    if (browser_->find(text, direction)) {
        findBar_->setStatus(backward ? QStringLiteral("Went round to the end")
                                     : QStringLiteral("Went round to the start"));
        return;
    }
    // Nothing to find: the place the person was reading stays.
    browser_->setTextCursor(cursor);
    findBar_->setStatus(QStringLiteral("Not found"));
}
