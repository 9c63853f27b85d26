#pragma once

#include <QPushButton>

// A command button that wraps its caption at spaces to fit its width and centres each line, as
// the listing's two-line captions need. The caption itself stays exactly as given, access key included.
class CaptionButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CaptionButton(const QString &caption, QWidget *parent = nullptr);

    // The lines the caption shows on, space runs at the breaks dropped, "&" still marking the key.
    static QStringList wrapCaption(const QString &caption, const QFontMetrics &metrics, int width);
    // The caption as read aloud: no access-key marker, single spaces.
    static QString spokenCaption(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;
};
