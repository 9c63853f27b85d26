#include "ui/NoticeBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

NoticeBar::NoticeBar(QWidget *parent)
    : QFrame(parent)
    , text_(new QLabel(this))
    , row_(new QHBoxLayout(this))
{
    setFrameShape(QFrame::StyledPanel);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row_->addWidget(text_, 1);
    hide();
}

void NoticeBar::showNotice(const QString &text, const QList<QAction *> &actions)
{
    text_->setText(text);
    text_->setAccessibleName(text);
    setAccessibleName(text);
    clearButtons();
    for (QAction *action : actions) {
        auto *button = new QPushButton(action->text(), this);
        button->setEnabled(action->isEnabled());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        row_->addWidget(button);
        buttons_.append(button);
    }
    show();
}

void NoticeBar::hideNotice()
{
    hide();
    clearButtons();
}

void NoticeBar::clearButtons()
{
    // A button's own click may be what changes the notice: it goes once that click is over.
    for (QWidget *button : std::as_const(buttons_)) {
        button->hide();
        button->deleteLater();
    }
    buttons_.clear();
}
