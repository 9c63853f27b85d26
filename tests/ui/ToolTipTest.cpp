/*
 * Checks how tooltips are broken into lines, first on the wrapping function alone with a width of
 * 9, then in the real window with a limit of 60. The window test sends each widget the event a
 * resting pointer would cause and reads back the tooltip Qt shows.
 */
#include "support/ProgramWindow.h"
#include "ui/WrappedToolTips.h"

#include <QAbstractButton>
#include <QHelpEvent>
#include <QToolTip>

TEST(ToolTipTest, ATextIsBrokenBetweenWordsIntoLinesOfAtMostTheWidth)
{
    struct Case
    {
        QString text;
        QString wrapped;
    };
    // With a width of 9, "aaaa bbbb" just fits, while "aaaa bbbbb" would be 10 and breaks at the
    // space, which the newline replaces.
    const Case cases[] = {
        {QStringLiteral("Fits here"), QStringLiteral("Fits here")},
        {QStringLiteral("aaaa bbbb cccc dddd"), QStringLiteral("aaaa bbbb\ncccc dddd")},
        {QStringLiteral("aaaa bbbbb cccc"), QStringLiteral("aaaa\nbbbbb\ncccc")},
        // A break of the text's own stays, and starts the count again.
        {QStringLiteral("aaaa bbbb\ncccc dddd"), QStringLiteral("aaaa bbbb\ncccc dddd")},
        // A word longer than a line is not cut.
        {QStringLiteral("aa bbbbbbbbbbbb cc"), QStringLiteral("aa\nbbbbbbbbbbbb\ncc")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WrappedToolTips::wrap(c.text, 9), c.wrapped) << c.text.toStdString();
}

TEST(ToolTipTest, TheWindowsTooltipsShowInLinesOfAboutSixtyCharacters)
{
    Program program;
    QWidget *const widgets[] = {program.tree(), program.list(), program.child<QAbstractButton>("cmdListing_1"),
                                program.child<QAbstractButton>("cmdSelected_1")};
    for (QWidget *widget : widgets) {
        SCOPED_TRACE(widget->objectName().toStdString());
        // The pointer rests on the middle of the widget; a list's items lie in its viewport.
        auto *view = qobject_cast<QAbstractScrollArea *>(widget);
        // Qt delivers a tooltip event over a scroll area to its viewport, though the text belongs
        // to the view.
        QWidget *under = view ? view->viewport() : widget;
        const QPoint middle = under->rect().center();
        QHelpEvent rest(QEvent::ToolTip, middle, under->mapToGlobal(middle));
        QApplication::sendEvent(under, &rest);
        ASSERT_TRUE(QToolTip::isVisible());
        const QString shown = QToolTip::text();
        // simplified() turns line breaks into single spaces, so this compares the words alone.
        EXPECT_EQ(shown.simplified(), widget->toolTip().simplified());
        for (const QString &line : shown.split(QLatin1Char('\n')))
            EXPECT_LE(line.size(), 60) << line.toStdString();
        // A text of up to 60 characters must stay on one line; a longer one must be broken.
        EXPECT_EQ(shown.contains(QLatin1Char('\n')), widget->toolTip().size() > 60);
        QToolTip::hideText();
    }
}
