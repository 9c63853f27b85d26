#pragma once

#include "print/qt/PrintDocument.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QRectF>
#include <QTextLayout>

#include <array>
#include <memory>
#include <vector>

// A document laid out in pages on one printer, within the document's minimum margins: every text is
// measured once, the pages are counted before the first is drawn, and each page is drawn from that.
// Only a text that may wrap is laid out in lines; one that is sure to fit is drawn as it stands.
class PrintPages
{
public:
    PrintPages(const PrintDocument &document, QPrinter &printer);
    int count() const { return static_cast<int>(pages_.size()); }
    // Draws page `page` (from 0) on a painter that is active on the printer.
    void draw(QPainter &painter, int page) const;

private:
    // A text at its column, in one or more printed lines; laid out only when it may wrap.
    struct Block
    {
        QString text;
        std::unique_ptr<QTextLayout> layout;
        int font = 0;
        double x = 0;
        double lineHeight = 0;
        int lineCount() const { return layout ? layout->lineCount() : 1; }
        double height() const { return lineHeight * lineCount(); }
    };
    // One printed line of a block, at its height on its page.
    struct Placed
    {
        const Block *block;
        int line;
        double y;
    };
    // A font at the printer's resolution, with its measures.
    struct DeviceFont
    {
        DeviceFont(const QFont &font, QPaintDevice *device);
        QFont font;
        QFontMetricsF metrics;
        double lineSpacing = 0;
        double ascent = 0;
        double averageCharWidth = 0;
        bool surelyFits(const QString &text, double width) const;

    private:
        // The advance of character c below 256 when the font has it and draws it as itself; notAsItStands otherwise.
        double advance(char16_t c) const;
        static constexpr double unmeasured = -2;
        static constexpr double notAsItStands = -1;
        mutable std::array<double, 256> advances;
    };

    Block layOut(const PrintDocument::Line &line, double width) const;
    void paginate(const PrintDocument &document);
    void place(const Block &block, int continuedHeading);
    void startPage(int continuedHeading);

    QPrinter &printer_;
    std::vector<DeviceFont> fonts_;
    // Where the text goes on the page, in painter coordinates.
    QRectF area_;
    double bodyHeight_ = 0;
    std::vector<Block> blocks_;
    std::vector<Block> continuedHeadings_;
    std::vector<Block> pageNumbers_;
    std::vector<std::vector<Placed>> pages_;
    double y_ = 0;
};
