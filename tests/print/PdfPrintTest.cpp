/*
 * Prints the selected list through a real QPrinter into a PDF and reads the file back with the
 * command-line tools pdftotext and pdffonts, which must be installed. The fixture's print() lines
 * up the dialog answers, runs printSelectedList() and returns the text of the pages. The free
 * helpers reduce those pages to bodies, page numbers or plain lines. Tests about position read the
 * same file a second time, as words with their boxes. All tests of the fixture work on the one
 * qprinter member, so its settings last from one print to the next within a test.
 */
#include "print/PrintCommands.h"
#include "print/qt/QtPrinter.h"
#include "support/ListingFixture.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>

#include "support/ModalAnswer.h"

namespace {
// What a reader of the PDF sees, page by page, line by line; empty lines kept.
std::vector<QStringList> pagesOf(const QString &pdf)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // The tool also finishes when the PDF does not exist, with nothing on its standard output. A
    // print that wrote no file therefore gives no pages here, not a failure.
    EXPECT_TRUE(reader.waitForFinished(20000));
    std::vector<QStringList> pages;
    // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
    // page.
    for (const QString &page : QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\f'))) {
        QStringList lines = page.split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        // Drops that empty piece, and with it a page without any text. Callers may thus rely on
        // every page having a last line that is not blank.
        if (!lines.isEmpty())
            pages.push_back(lines);
    }
    return pages;
}

// Joins the pages into one list of trimmed lines, so that a comparison sees only texts and their
// order, not page breaks, indentation or spacing.
QStringList nonEmpty(const std::vector<QStringList> &pages)
{
    QStringList lines;
    for (const QStringList &page : pages) {
        for (const QString &line : page) {
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        }
    }
    return lines;
}

// Group 1 is the page's own number, group 2 the number of pages in the document.
const QRegularExpression pageNumberLine(QStringLiteral("^Page (\\d+) of (\\d+)$"));

// The pages without their page-number lines, which must end every page and count them right.
std::vector<QStringList> bodiesOf(const std::vector<QStringList> &pages)
{
    std::vector<QStringList> bodies;
    for (const QStringList &page : pages) {
        const QString last = page.last().trimmed();
        // One body is added per page, so the size before adding, plus one, is the number this page
        // must carry.
        EXPECT_EQ(last, QStringLiteral("Page %1 of %2").arg(bodies.size() + 1).arg(pages.size()));
        bodies.push_back(page.mid(0, page.size() - 1));
    }
    return bodies;
}

// The page numbers of the pages printed, in the order printed.
std::vector<int> pageNumbersOf(const std::vector<QStringList> &pages)
{
    std::vector<int> numbers;
    // A last line that is no page number gives 0, which no expected list contains.
    for (const QStringList &page : pages)
        numbers.push_back(pageNumberLine.match(page.last().trimmed()).captured(1).toInt());
    return numbers;
}

// Every word of a page with its box, in points from the paper's top left corner.
struct Word
{
    QString text;
    QRectF box;
};
struct BoxedPage
{
    QSizeF size;
    std::vector<Word> words;
    // The first word of the line that holds a word with this text.
    const Word *find(const QString &text) const
    {
        // Compares whole words and takes the first match in the tool's order. The result is null
        // when there is none, and otherwise points into this page's words, so it lasts no longer
        // than they do.
        for (const Word &word : words) {
            if (word.text == text)
                return &word;
        }
        return nullptr;
    }
};

std::vector<BoxedPage> boxesOf(const QString &pdf)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(reader.waitForFinished(20000));
    // One pattern for both kinds of tag, so that they come in document order: groups 1 and 2 are
    // filled for a page, groups 3 to 7 for a word.
    static const QRegularExpression tag(QStringLiteral(
        R"x(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)x"));
    std::vector<BoxedPage> pages;
    for (const QRegularExpressionMatch &m : tag.globalMatch(QString::fromUtf8(reader.readAllStandardOutput()))) {
        // Only a page tag fills group 1. It comes before the words of its page, so each word
        // belongs to the page added last.
        if (m.capturedLength(1) > 0) {
            pages.push_back({{m.captured(1).toDouble(), m.captured(2).toDouble()}, {}});
        } else if (!pages.empty()) {
            const QPointF topLeft(m.captured(3).toDouble(), m.captured(4).toDouble());
            const QPointF bottomRight(m.captured(5).toDouble(), m.captured(6).toDouble());
            pages.back().words.push_back({m.captured(7), QRectF(topLeft, bottomRight)});
        }
    }
    return pages;
}

class PdfPrintTest : public ListingFixture
{
protected:
    void SetUp() override
    {
        qprinter.setOutputFormat(QPrinter::PdfFormat);
        qprinter.setOutputFileName(pdf);
        // Has to come before the first print, which then goes to the PDF and not only into the
        // desktop's record.
        desktop.usePrinter(&printer);
        tree().item(1).setText(QStringLiteral("Groceries"));
    }

    // Prints with Print in the print dialog; the pages went into the file the printer was given.
    std::vector<QStringList> print(const QString &subtitle = QStringLiteral("for Saturday"))
    {
        // The answers are lined up first because the dialogs come up while printSelectedList()
        // runs.
        desktop.answerInput(subtitle);
        desktop.answerPrint();
        printed = printSelectedList(state);
        return pagesOf(pdf);
    }

    // What printSelectedList() returned for the last print(): the path of the file written, or
    // empty when nothing was printed.
    QString printed;

    QString pdf = pathOf(QStringLiteral("print.pdf"));
    QPrinter qprinter{QPrinter::HighResolution};
    // Built from qprinter, which must therefore be declared above it: members are initialised in
    // the order of their declaration.
    QtPrinter printer{qprinter};
};
} // namespace

TEST_F(PdfPrintTest, PrintsTitleSubtitleGroupsAndFooterInOrder)
{
    Node &fruit = categoryNode(QStringLiteral("Fruit"));
    categoryNode(QStringLiteral("Bread"));
    // 3 is Bread's node number, as Groceries is 1 and Fruit 2. Rye is added before Pear but prints
    // after it, because groups follow the category number.
    state.lstSelected.addItem(QStringLiteral("Rye"), 3);
    state.lstSelected.addItem(QStringLiteral("Pear"), fruit.index());
    state.lstSelected.addItem(QStringLiteral("Candles"), 9999, 1);

    // The footer is sent to the printer with two spaces after the quoted name; the text read back
    // has one.
    EXPECT_EQ(nonEmpty(print()),
              (QStringList{"Groceries", "for Saturday", "Fruit", "Pear", "Bread", "Rye", "Misc. Items", "Candles",
                           "Created with 'Sorvix 32-1.0' Sorvix (c) 2026 the Sorvix developers.", "Page 1 of 1"}));
    EXPECT_EQ(printed, pdf);

    // The text alone does not show weight, so the font list has to name a bold face.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    ASSERT_TRUE(fonts.waitForFinished(20000));
    EXPECT_TRUE(QString::fromUtf8(fonts.readAllStandardOutput()).contains(QStringLiteral("Bold")));
}

TEST_F(PdfPrintTest, AHeadingNeverEndsAPageAndNoLineIsLost)
{
    Node &first = categoryNode(QStringLiteral("First"));
    categoryNode(QStringLiteral("Second"));
    // Grow the first group a line at a time, so that the second heading lands on every place at
    // the foot of the first page in turn.
    QStringList expected{QStringLiteral("Groceries"), QStringLiteral("for Saturday"), QStringLiteral("First")};
    bool crossedPage = false;
    // The upper end must be more lines than one page holds; crossedPage checks that it is.
    for (int n = 1; n <= 70; ++n) {
        state.lstSelected.clear();
        for (int i = 0; i < n; ++i)
            state.lstSelected.addItem(QStringLiteral("entry %1").arg(i, 3, 10, QLatin1Char('0')), first.index());
        state.lstSelected.addItem(QStringLiteral("last one"), 3);
        // expected lags one entry behind and grows by one each pass. For n = 3 it gets "entry 001"
        // at index 4, after three head lines and "entry 000"; wanted then adds "entry 002" at
        // index 5 and the closing lines.
        if (n > 1)
            expected.insert(2 + n - 1, QStringLiteral("entry %1").arg(n - 2, 3, 10, QLatin1Char('0')));
        QStringList wanted = expected;
        wanted.insert(3 + n - 1, QStringLiteral("entry %1").arg(n - 1, 3, 10, QLatin1Char('0')));
        wanted << QStringLiteral("Second") << QStringLiteral("last one")
               << QStringLiteral("Created with 'Sorvix 32-1.0' Sorvix (c) 2026 the Sorvix developers.");

        SCOPED_TRACE(n);
        // bodiesOf() also checks the page numbers of every pass, and takes them off so that the
        // texts can be compared across the page break.
        std::vector<QStringList> pages = bodiesOf(print());
        // A page that goes on with the first group says so first; no other page does.
        for (std::size_t page = 1; page < pages.size(); ++page) {
            const QStringList body = nonEmpty({pages[page]});
            ASSERT_FALSE(body.isEmpty());
            const bool continues = body.first() == QStringLiteral("First (continued)");
            // Compared both ways: a page that goes on with entries needs the line, and a page that
            // starts with the second group or the footer must not have it.
            EXPECT_EQ(continues, body.size() > 1 && body[1].startsWith(QStringLiteral("entry")))
                << body.join('|').toStdString();
            // The line is no entry of the list, so it has to go before the joined pages are
            // compared with wanted. The pattern allows for the indentation, which pagesOf() keeps.
            if (continues)
                pages[page].removeAt(
                    pages[page].indexOf(QRegularExpression(QStringLiteral("^ *First \\(continued\\)$"))));
        }
        EXPECT_EQ(nonEmpty(pages), wanted);
        // The last page is left out, since it ends with the footer.
        for (std::size_t page = 0; page + 1 < pages.size(); ++page)
            EXPECT_NE(nonEmpty({pages[page]}).last(), QStringLiteral("Second"));
        crossedPage = crossedPage || pages.size() > 1;
    }
    // If all passes fitted on one page, the checks on page breaks would have had nothing to look
    // at.
    EXPECT_TRUE(crossedPage);
}

TEST_F(PdfPrintTest, ATextTooLongForTheLineWrapsWithItsFurtherLinesFurtherIn)
{
    categoryNode(QStringLiteral("Notes"));
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("word%1").arg(i);
    state.lstSelected.addItem(words.join(QLatin1Char(' ')), 2);
    state.lstSelected.addItem(QStringLiteral("zebra"), 2);

    const QStringList lines = nonEmpty(print());
    const qsizetype notes = lines.indexOf(QStringLiteral("Notes"));
    ASSERT_GE(notes, 0);
    QStringList printedWords;
    // The last three lines are "zebra", the footer and the page number. All lines between the
    // heading and those belong to the long entry, and their words must be the ones put in, none
    // lost, split or repeated.
    for (qsizetype i = notes + 1; i < lines.size() - 3; ++i)
        printedWords << lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    EXPECT_EQ(printedWords, words);
    EXPECT_EQ(lines[lines.size() - 3], QStringLiteral("zebra"));

    // The first line starts at the entries' column, as the next entry does; each further line further in.
    const std::vector<BoxedPage> pages = boxesOf(pdf);
    ASSERT_EQ(pages.size(), 1u);
    const Word *first = pages[0].find(QStringLiteral("word0"));
    const Word *next = pages[0].find(QStringLiteral("zebra"));
    ASSERT_TRUE(first && next);
    EXPECT_NEAR(first->box.left(), next->box.left(), 0.1);
    std::vector<double> lineStarts;
    const Word *previous = first;
    // Collects where each further line starts: a word whose top differs by more than a point from
    // that of the word before it is the first of a new line. "zebra" does not start with "word"
    // and is passed over.
    for (const Word &word : pages[0].words) {
        if (!word.text.startsWith(QStringLiteral("word")) || &word == first)
            continue;
        if (std::abs(word.box.top() - previous->box.top()) > 1)
            lineStarts.push_back(word.box.left());
        previous = &word;
    }
    // With a single further line, the check that they all start at the same place would only
    // compare it with itself.
    ASSERT_GE(lineStarts.size(), 2u);
    for (double start : lineStarts)
        EXPECT_NEAR(start, lineStarts.front(), 0.1);
    // Two average widths of a 12-point letter.
    EXPECT_GT(lineStarts.front(), first->box.left() + 8);
    EXPECT_LT(lineStarts.front(), first->box.left() + 20);
}

TEST_F(PdfPrintTest, EveryPageKeepsItsMarginsColumnsAndNumberAndAContinuedGroupSaysSo)
{
    const int fruit = categoryNode(QStringLiteral("Fruit")).index();
    for (int i = 0; i < 80; ++i)
        state.lstSelected.addItem(QStringLiteral("entry %1").arg(i, 3, 10, QLatin1Char('0')), fruit);
    print(QStringLiteral("   for Saturday"));

    const std::vector<BoxedPage> pages = boxesOf(pdf);
    ASSERT_EQ(pages.size(), 2u);
    // The margin of 15 mm in points, 15 / 25.4 * 72 = 42.5, less half a point of tolerance.
    const double margin = 15 / 25.4 * 72 - 0.5;
    std::vector<double> entryStarts;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page + 1);
        const BoxedPage &boxes = pages[page];
        const QRectF inside(margin, margin, boxes.size.width() - 2 * margin, boxes.size.height() - 2 * margin);
        for (const Word &word : boxes.words) {
            EXPECT_TRUE(inside.contains(word.box)) << word.text.toStdString();
            if (word.text == QStringLiteral("entry"))
                entryStarts.push_back(word.box.left());
        }
        // The page number is the page's last line.
        const Word &last = boxes.words.back();
        // The words of a line share the same top, so the first word with the top of the last one
        // begins the last line.
        const auto lastLine = std::find_if(boxes.words.begin(), boxes.words.end(),
                                           [&](const Word &w) { return w.box.top() == last.box.top(); });
        QStringList numberLine;
        for (auto word = lastLine; word != boxes.words.end(); ++word)
            numberLine << word->text;
        EXPECT_EQ(numberLine.join(' '), QStringLiteral("Page %1 of 2").arg(page + 1));
        // Tops count downwards from the paper's upper edge, so no word may have a larger one than
        // the page number.
        for (const Word &word : boxes.words)
            EXPECT_LE(word.box.top(), last.box.top());
    }

    // Each entry has the word "entry" once, so over both pages there must be as many as were
    // added.
    ASSERT_EQ(entryStarts.size(), 80u);
    // The spread between the leftmost and the rightmost start shows that both pages use the same
    // column.
    const auto [first, last] = std::minmax_element(entryStarts.begin(), entryStarts.end());
    EXPECT_LT(*last - *first, 0.1);
    const Word *heading = pages[0].find(QStringLiteral("Fruit"));
    ASSERT_NE(heading, nullptr);
    EXPECT_GT(*first, heading->box.left() + 10);
    // Typed with three spaces in front, the subtitle starts that much further in than an entry.
    const Word *subtitle = pages[0].find(QStringLiteral("for"));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_GT(subtitle->box.left(), *first + 6);

    const std::vector<QStringList> text = pagesOf(pdf);
    EXPECT_EQ(nonEmpty({text[1]}).first(), QStringLiteral("Fruit (continued)"));
}

TEST_F(PdfPrintTest, CopiesPageRangeAndOrderAreThoseOfThePrinter)
{
    const int fruit = categoryNode(QStringLiteral("Fruit")).index();
    for (int i = 0; i < 130; ++i)
        state.lstSelected.addItem(QStringLiteral("entry %1").arg(i, 3, 10, QLatin1Char('0')), fruit);
    ASSERT_EQ(pageNumbersOf(print()), (std::vector<int>{1, 2, 3}));

    // A from of 0 selects all pages. The range 3 to 9 ends with the document, leaving page 3
    // alone, and 2 to 3 in reverse order prints 3, then 2.
    const struct
    {
        int copies;
        bool collate;
        int from, to;
        bool reverse;
        std::vector<int> printed;
    } cases[] = {
        {2, true, 0, 0, false, {1, 2, 3, 1, 2, 3}},
        {2, false, 0, 0, false, {1, 1, 2, 2, 3, 3}},
        {2, true, 2, 2, false, {2, 2}},
        {1, true, 2, 3, true, {3, 2}},
        {1, true, 3, 9, false, {3}},
    };
    for (const auto &c : cases) {
        // Every case sets all of the settings, because the printer keeps those of the case before.
        qprinter.setCopyCount(c.copies);
        qprinter.setCollateCopies(c.collate);
        qprinter.setPrintRange(c.from ? QPrinter::PageRange : QPrinter::AllPages);
        qprinter.setFromTo(c.from, c.to);
        qprinter.setPageOrder(c.reverse ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
        const std::vector<QStringList> pages = print();
        EXPECT_EQ(pageNumbersOf(pages), c.printed) << c.copies << c.collate << c.from << c.to << c.reverse;
        // The total stays that of the whole document, however few of its pages are printed.
        for (const QStringList &page : pages)
            EXPECT_TRUE(pageNumberLine.match(page.last().trimmed()).captured(2) == QStringLiteral("3"));
    }
}

TEST_F(PdfPrintTest, PagesChosenBeyondTheDocumentPrintNothingAndSaySo)
{
    state.lstSelected.addItem(QStringLiteral("Pear"), categoryNode(QStringLiteral("Fruit")).index());
    qprinter.setPrintRange(QPrinter::PageRange);
    qprinter.setFromTo(4, 5);
    // The refusal comes as a message box after the print dialog, so it needs an answer of its own.
    desktop.answerMessage();
    print();
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_EQ(desktop.prompts().back(),
              message(QStringLiteral("Error Number:  482 - None of the pages chosen to print (4-5) is in the "
                                     "document, which has 1 page."),
                      48));
    // The refusal has to come before the output is opened, or an empty file would be left behind.
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PdfPrintTest, ThePreviewShowsThePagesThatPrintAndPrintsThem)
{
    const int fruit = categoryNode(QStringLiteral("Fruit")).index();
    for (int i = 0; i < 70; ++i)
        state.lstSelected.addItem(QStringLiteral("entry %1").arg(i, 3, 10, QLatin1Char('0')), fruit);
    const std::vector<QStringList> printed = print();
    ASSERT_EQ(printed.size(), 2u);
    // Without this the comparison at the end could pass on the file of the first print.
    QFile::remove(pdf);

    int shownPages = 0;
    // Must exist before previewSelectedList() is called, which shows the dialog and returns only
    // after it is closed. The lambda runs while the dialog is open and closes it with accept().
    ModalAnswer<QPrintPreviewDialog> preview([&](QPrintPreviewDialog *dialog) {
        auto *pages = dialog->findChild<QPrintPreviewWidget *>();
        shownPages = pages->pageCount();
        // What the preview's Print button does once its print dialog is accepted.
        pages->print();
        dialog->accept();
    });
    desktop.answerInput(QStringLiteral("for Saturday"));
    previewSelectedList(state);
    // Had the lambda not run, shownPages would still be 0 and the file missing, so the test stops
    // here with the real reason.
    ASSERT_TRUE(preview.answered());
    EXPECT_EQ(shownPages, 2);
    EXPECT_EQ(pagesOf(pdf), printed);
}
