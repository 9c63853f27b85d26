#include "ui/GrowingLayout.h"

#include <QWidget>

GrowingLayout::GrowingLayout(QWidget *parent, const QSize &designed)
    : QLayout(parent)
    , designed_(designed)
{
    setContentsMargins(0, 0, 0, 0);
}

GrowingLayout::~GrowingLayout()
{
    for (const Placed &placed : placed_)
        delete placed.item;
}

void GrowingLayout::place(QWidget *widget, const QRect &designed, const Shares &shares)
{
    addChildWidget(widget);
    widget->setGeometry(designed);
    placed_.push_back({new QWidgetItem(widget), designed, shares});
    invalidate();
}

void GrowingLayout::addItem(QLayoutItem *item)
{
    placed_.push_back({item, item->geometry(), {}});
}

QLayoutItem *GrowingLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? placed_[static_cast<std::size_t>(index)].item : nullptr;
}

QLayoutItem *GrowingLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem *item = placed_[static_cast<std::size_t>(index)].item;
    placed_.erase(placed_.begin() + index);
    return item;
}

void GrowingLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    // Places are in the laid-out widget's own coordinates, as the design gives them, whatever margins it keeps.
    const QSize extra = parentWidget()->size() - designed_;
    const auto share = [](double part, int of) { return static_cast<int>(part * std::max(of, 0)); };
    for (const Placed &placed : placed_) {
        const QRect &at = placed.designed;
        const Shares &s = placed.shares;
        const QRect now(
            QPoint(at.left() + share(s.left, extra.width()), at.top() + share(s.top, extra.height())),
            QPoint(at.right() + share(s.right, extra.width()), at.bottom() + share(s.bottom, extra.height())));
        // A widget takes its place as it is: the item would bend it to its size policy (a button to its own height).
        if (QWidget *widget = placed.item->widget())
            widget->setGeometry(now);
        else
            placed.item->setGeometry(now);
    }
}
