#pragma once

#include "platform/qt/PrintDocument.h"

#include <QPainter>
#include <QPrinter>
#include <QRectF>
#include <QTextLayout>

#include <memory>
#include <vector>

// A document laid out in pages on one printer, within margins of at least 15 mm: every text is laid
// out once, the pages are counted before the first is drawn, and each page is drawn from the layout.
class PrintPages
{
public:
    PrintPages(const PrintDocument &document, QPrinter &printer);
    int count() const { return static_cast<int>(pages_.size()); }
    // Draws page `page` (from 0) on a painter that is active on the printer.
    void draw(QPainter &painter, int page) const;

private:
    // A text laid out once at its column, in one or more printed lines.
    struct Block
    {
        std::unique_ptr<QTextLayout> layout;
        double x = 0;
        double lineHeight = 0;
        int lineCount() const { return layout->lineCount(); }
        double height() const { return lineHeight * std::max(lineCount(), 1); }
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
        QFont font;
        double lineSpacing = 0;
        double averageCharWidth = 0;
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
