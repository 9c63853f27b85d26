#pragma once

#include "desktop/FileDialog.h"

#include <QPointer>
#include <QWidget>

// One open dialog for the window's life, shown again for each Open: building one takes a folder watcher and a
// thread of its own, and putting one away writes its settings and closes them, which a person would otherwise
// wait for after every Open.
class QtFileDialog : public FileDialog
{
public:
    explicit QtFileDialog(const QPointer<QWidget> &window)
        : window_(window)
    {}
    ~QtFileDialog() override;
    QtFileDialog(const QtFileDialog &) = delete;
    QtFileDialog &operator=(const QtFileDialog &) = delete;

    // A name filter that matches its pattern's letters in either case, as the desktop the listing
    // files come from does.
    static QString caseBlindPattern(const QString &pattern);

protected:
    std::optional<QString> choose(Purpose purpose) override;

private:
    class Dialog;
    // The dialog over the present window, made when first needed or when the window changed.
    Dialog &dialog();

    const QPointer<QWidget> &window_;
    // Owned by the window it opens over, or by this when there is none.
    QPointer<Dialog> dialog_;
};
