#include "ui/LabelDelegate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
class View : public QTreeView
{
public:
    using QTreeView::initViewItemOption;
};

QIcon picture()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(2, 3, 12, 10, QColor(200, 120, 20));
    painter.drawLine(0, 15, 15, 0);
    return QIcon(pixmap);
}

QImage drawn(const std::function<void(QPainter &)> &paint, const QStyleOptionViewItem &option)
{
    QImage image(440, option.rect.bottom() + 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter);
    return image;
}
} // namespace

// Every row, whichever way it is drawn, looks exactly as the style draws it: labels of every script, too wide
// for their row, in an inactive window, disabled, selected, current and open, in two sizes of font, in a view that
// selects items and in one that selects whole rows, as the listing's tree does.
TEST(LabelDelegateTest, DrawsEveryRowExactlyAsTheStyleDrawsIt)
{
    const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Windows")));
    View view;
    view.setStyle(style.get());
    QStandardItemModel model;
    view.setModel(&model);
    const LabelDelegate delegate;
    const QString texts[] = {
        QStringLiteral("Milk"),
        QStringLiteral("x"),
        QString::fromUtf8("Äpfel, Łódź, Ærø «Tôt» naïve"),
        QString::fromUtf8("Ελληνικά Молоко"),
        QString::fromUtf8("日本語のテキスト"),
        QString::fromUtf8("🍎 Äpfel"),
        QStringLiteral("AVAVA To Wa fi ffl"),
        QStringLiteral("Sunscreen, factor fifty: \"the blue one\" (200 ml) & a few more words"),
        QString(),
    };
    for (const QString &text : texts)
        model.appendRow(new QStandardItem(picture(), text));
    const QStyle::State states[] = {
        QStyle::State_Enabled | QStyle::State_Active,
        QStyle::State_Enabled,
        QStyle::State_None,
        QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Open,
        QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Selected,
        QStyle::State_Enabled | QStyle::State_Active | QStyle::State_HasFocus,
    };
    for (const auto selecting : {QAbstractItemView::SelectItems, QAbstractItemView::SelectRows}) {
        view.setSelectionBehavior(selecting);
        for (const int pointSize : {0, 14}) {
            QFont font = QApplication::font();
            if (pointSize > 0)
                font.setPointSize(pointSize);
            view.setFont(font);
            for (int row = 0; row < model.rowCount(); ++row) {
                for (const QStyle::State state : states) {
                    for (const int width : {400, 150, 90}) {
                        QStyleOptionViewItem option;
                        view.initViewItemOption(&option);
                        option.state = state;
                        // As the view sets it for each row it draws.
                        option.showDecorationSelected = selecting == QAbstractItemView::SelectRows;
                        option.rect = QRect(20, 3, width, view.fontMetrics().height() + 6);
                        const QModelIndex index = model.index(row, 0);
                        const QImage styles = drawn(
                            [&](QPainter &painter) { delegate.QStyledItemDelegate::paint(&painter, option, index); },
                            option);
                        const auto ours = [&](QPainter &painter) { delegate.paint(&painter, option, index); };
                        EXPECT_EQ(drawn(ours, option), styles)
                            << texts[row].toStdString() << ", state " << int(state) << ", width " << width
                            << ", point size " << pointSize << (option.showDecorationSelected ? ", whole rows" : "");
                        // Drawn again from what it kept, it is still the same.
                        EXPECT_EQ(drawn(ours, option), styles);
                    }
                }
            }
        }
    }
}
