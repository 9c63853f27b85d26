#pragma once

#include <QTextDocument>
#include <QWidget>

class FindBar;
class QTextBrowser;

// The help file in a window of its own: Escape closes it, and Ctrl+F searches it, Return and F3 going on to the
// next match, Shift+F3 back, round past either end.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    QTextBrowser *browser() const { return browser_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openFind();
    void find(QTextDocument::FindFlags direction, bool fromCurrent);

    QTextBrowser *browser_;
    FindBar *findBar_;
};
