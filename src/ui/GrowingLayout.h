#pragma once

#include <QLayout>
#include <QWidget>

#include <vector>

// Keeps each widget at its designed place while the widget laid out has its designed size, and
// moves each edge of a widget by a share of the width and height beyond that size. The designed
// size is also the least size.
class GrowingLayout : public QLayout
{
    Q_OBJECT
public:
    // The shares of the extra width (left and right edges) and of the extra height (top and bottom
    // edges) by which a widget's edges move: 0 keeps an edge in place, 1 keeps it at the far side.
    struct Shares
    {
        double left, right, top, bottom;
    };
    static constexpr Shares fill = {0, 1, 0, 1};

    GrowingLayout(QWidget *parent, const QSize &designed);
    ~GrowingLayout() override;

    // The layout of a widget laid out by one.
    static GrowingLayout *of(QWidget *widget) { return qobject_cast<GrowingLayout *>(widget->layout()); }

    void place(QWidget *widget, const QRect &designed, const Shares &shares);

    QSize sizeHint() const override { return designed_; }
    QSize minimumSize() const override { return designed_; }
    void setGeometry(const QRect &rect) override;
    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return static_cast<int>(placed_.size()); }

private:
    struct Placed
    {
        QLayoutItem *item;
        QRect designed;
        Shares shares;
    };

    QSize designed_;
    std::vector<Placed> placed_;
};
