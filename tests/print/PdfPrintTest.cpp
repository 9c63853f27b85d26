#include "platform/qt/QtPrinter.h"
#include "print/PrintCommands.h"
#include "support/ListingFixture.h"

#include <QProcess>
#include <QRegularExpression>

namespace {
// What a reader of the PDF sees, page by page, line by line; empty lines kept.
std::vector<QStringList> pagesOf(const QString &pdf)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(reader.waitForFinished(20000));
    std::vector<QStringList> pages;
    for (const QString &page : QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\f'))) {
        QStringList lines = page.split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        if (!lines.isEmpty())
            pages.push_back(lines);
    }
    return pages;
}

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

class PdfPrintTest : public ListingFixture
{
protected:
    void SetUp() override
    {
        qprinter.setOutputFormat(QPrinter::PdfFormat);
        qprinter.setOutputFileName(pdf);
        desktop.usePrinter(&printer);
        tree().item(1).setText(QStringLiteral("Groceries"));
    }

    std::vector<QStringList> print()
    {
        desktop.answerInput(QStringLiteral("for Saturday"));
        printSelectedList(state);
        return pagesOf(pdf);
    }

    QString pdf = pathOf(QStringLiteral("print.pdf"));
    QPrinter qprinter{QPrinter::HighResolution};
    QtPrinter printer{qprinter};
};
} // namespace

TEST_F(PdfPrintTest, PrintsTitleSubtitleGroupsAndFooterInOrder)
{
    Node &fruit = categoryNode(QStringLiteral("Fruit"));
    categoryNode(QStringLiteral("Bread"));
    state.lstSelected.addItem(QStringLiteral("Rye"), 3);
    state.lstSelected.addItem(QStringLiteral("Pear"), fruit.index());
    state.lstSelected.addItem(QStringLiteral("Candles"), 9999, 1);

    EXPECT_EQ(nonEmpty(print()),
              (QStringList{"Groceries", "for Saturday", "Fruit", "Pear", "Bread", "Rye", "Misc. Items", "Candles",
                           "Created with 'Sorvix 32-1.0' Sorvix (c) 2026 the Sorvix developers."}));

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
    for (int n = 1; n <= 70; ++n) {
        state.lstSelected.clear();
        for (int i = 0; i < n; ++i)
            state.lstSelected.addItem(QStringLiteral("entry %1").arg(i, 3, 10, QLatin1Char('0')), first.index());
        state.lstSelected.addItem(QStringLiteral("last one"), 3);
        if (n > 1)
            expected.insert(2 + n - 1, QStringLiteral("entry %1").arg(n - 2, 3, 10, QLatin1Char('0')));
        QStringList wanted = expected;
        wanted.insert(3 + n - 1, QStringLiteral("entry %1").arg(n - 1, 3, 10, QLatin1Char('0')));
        wanted << QStringLiteral("Second") << QStringLiteral("last one")
               << QStringLiteral("Created with 'Sorvix 32-1.0' Sorvix (c) 2026 the Sorvix developers.");

        const std::vector<QStringList> pages = print();
        SCOPED_TRACE(n);
        EXPECT_EQ(nonEmpty(pages), wanted);
        for (std::size_t page = 0; page + 1 < pages.size(); ++page)
            EXPECT_NE(pages[page].last().trimmed(), QStringLiteral("Second"));
        crossedPage = crossedPage || pages.size() > 1;
    }
    EXPECT_TRUE(crossedPage);
}

TEST_F(PdfPrintTest, ATextTooLongForTheLineWrapsAtItsColumn)
{
    categoryNode(QStringLiteral("Notes"));
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("word%1").arg(i);
    state.lstSelected.addItem(words.join(QLatin1Char(' ')), 2);

    const QStringList lines = nonEmpty(print());
    const qsizetype notes = lines.indexOf(QStringLiteral("Notes"));
    ASSERT_GE(notes, 0);
    QStringList printedWords;
    int wrappedLines = 0;
    for (qsizetype i = notes + 1; i < lines.size() - 1; ++i, ++wrappedLines)
        printedWords << lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    EXPECT_GT(wrappedLines, 1);
    EXPECT_EQ(printedWords, words);
}
