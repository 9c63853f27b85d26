/*
 * Lays out a search row of label, text field and status, and turns what the person does there into
 * signals. It does no searching itself: whoever is connected reads text() and reports back through
 * setStatus().
 */
#include "desktop/qt/FindBar.h"

#include "model/TextLimit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

FindBar::FindBar(QWidget *parent)
    : QWidget(parent)
    , field_(new QLineEdit(this))
    , status_(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto *label = new QLabel(QStringLiteral("Fi&nd:"), this);
    label->setBuddy(field_);
    field_->setObjectName(QStringLiteral("findText"));
    field_->setMaxLength(MaxTextLength);
    status_->setObjectName(QStringLiteral("findStatus"));
    // Keeps a status that contains markup characters from being shown as rich text.
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    layout->addWidget(field_, 1);
    layout->addWidget(status_);
    // textEdited comes from the person's editing only, not from text set by the program.
    connect(field_, &QLineEdit::textEdited, this, &FindBar::searchEdited);
    connect(field_, &QLineEdit::returnPressed, this, &FindBar::nextRequested);
}

QString FindBar::text() const
{
    return field_->text();
}

void FindBar::open()
{
    field_->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, typing replaces it at once.
    field_->selectAll();
}

void FindBar::setStatus(const QString &status)
{
    status_->setText(status);
}

void FindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Cleared before closed() goes out, so an old result does not linger.
        setStatus({});
        Q_EMIT closed();
        return;
    }
    QWidget::keyPressEvent(event);
}
