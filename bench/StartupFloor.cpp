// The floor for start-up: a minimal Qt program showing a QTreeView with one row of text, ending at
// its first paint.
#include "FirstPaint.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("My List")));
    QTreeView view;
    view.setHeaderHidden(true);
    view.setModel(&model);
    FirstPaint firstPaint(view);
    view.show();
    return QApplication::exec();
}
