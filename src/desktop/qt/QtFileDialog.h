#pragma once

#include "desktop/FileDialog.h"

#include <QPointer>
#include <QWidget>

class QtFileDialog : public FileDialog
{
public:
    explicit QtFileDialog(const QPointer<QWidget> &window)
        : window_(window)
    {}

    // A name filter that matches its pattern's letters in either case, as the desktop the listing
    // files come from does.
    static QString caseBlindPattern(const QString &pattern);

protected:
    std::optional<QString> choose(Purpose purpose) override;

private:
    const QPointer<QWidget> &window_;
};
