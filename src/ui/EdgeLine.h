#pragma once

#include <QColor>
#include <QWidget>

// A one-pixel line in a fixed colour, as drawn under the menu bar.
class EdgeLine : public QWidget
{
    Q_OBJECT
public:
    EdgeLine(const QColor &colour, QWidget *parent = nullptr);
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour_;
};
