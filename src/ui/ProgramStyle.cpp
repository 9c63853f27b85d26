#include "ui/ProgramStyle.h"

#include <QIconEngine>
#include <QPointer>
#include <QStyleOption>

#include <functional>
#include <optional>
#include <utility>

namespace {
// An icon that is made the first time anything asks it for a picture or a size.
class DeferredIconEngine : public QIconEngine
{
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : make_(std::move(make))
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("deferred"); }
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon &icon()
    {
        if (make_) {
            icon_ = make_();
            make_ = nullptr;
        }
        return icon_;
    }

    std::function<QIcon()> make_;
    QIcon icon_;
};
} // namespace

QIcon ProgramStyle::standardIcon(StandardPixmap picture, const QStyleOption *option, const QWidget *widget) const
{
    if (picture != SP_ToolBarHorizontalExtensionButton)
        return QProxyStyle::standardIcon(picture, option, widget);
    const QPointer<QStyle> base(baseStyle());
    const std::optional<QStyleOption> given = option ? std::optional<QStyleOption>(*option) : std::nullopt;
    const QPointer<const QWidget> shownOn(widget);
    return QIcon(new DeferredIconEngine([base, given, shownOn, picture] {
        return base ? base->standardIcon(picture, given ? &*given : nullptr, shownOn) : QIcon();
    }));
}
