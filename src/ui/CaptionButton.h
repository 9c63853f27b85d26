#pragma once

#include <QFontMetrics>
#include <QPushButton>
#include <QStringList>
#include <QTextLayout>

#include <memory>
#include <vector>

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
    // Wraps and lays out the caption's lines again when its text, font, width or underlined key changed: a press
    // and its release paint the button twice at one width, and wrapping and shaping the words anew each time
    // cost more than the rest of the button.
    void wrap(const QString &caption, const QFontMetrics &metrics, int width, bool underlineKey);

    QString wrappedCaption_;
    // Metrics compare equal only for the same font at the same resolution.
    QFontMetrics wrappedMetrics_{QFont()};
    int wrappedWidth_ = -1;
    bool underlinedKey_ = false;
    QStringList lines_;
    std::vector<std::unique_ptr<QTextLayout>> laidOut_;
};
