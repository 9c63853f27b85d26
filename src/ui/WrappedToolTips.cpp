#include "ui/WrappedToolTips.h"

#include <QApplication>
#include <QHelpEvent>
#include <QStringList>
#include <QToolTip>
#include <QWidget>

WrappedToolTips::WrappedToolTips(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

QString WrappedToolTips::wrap(const QString &text, int width)
{
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
                lines << line;
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

bool WrappedToolTips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // A widget without a tooltip of its own passes the event on to the one it lies in.
    if (widget->toolTip().isEmpty())
        return false;
    const auto *help = static_cast<QHelpEvent *>(event);
    QToolTip::showText(help->globalPos(), wrap(widget->toolTip()), widget, {}, widget->toolTipDuration());
    return true;
}
