#pragma once

#include <QFontMetrics>
#include <QPushButton>
#include <QStringList>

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

private:
    // The caption's lines as last wrapped: a press and its release paint the button twice at one width, and
    // measuring the words anew each time shapes the text again.
    const QStringList &linesFor(const QString &caption, const QFontMetrics &metrics, int width);

    QString wrappedCaption_;
    // Metrics compare equal only for the same font at the same resolution.
    QFontMetrics wrappedMetrics_{QFont()};
    int wrappedWidth_ = -1;
    QStringList lines_;
};
