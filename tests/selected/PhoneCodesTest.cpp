// Before any header that brings in GoogleTest, which looks for printers as it is first read.
#include "support/QStringPrinter.h"

#include "desktop/qt/QtPhoneCodeBox.h"
#include "selected/SendToPhone.h"
#include "support/ModalAnswer.h"
#include "support/PhoneCodeReader.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using Group = SelectedListText::Group;

namespace {
// Groups of lines that each take about the given bytes: a heading and entries of ten characters.
std::vector<Group> groupsOf(int count, int entries, const QString &marker = QStringLiteral("ä"))
{
    // Each call numbers its groups from 0 again, so groups from separate calls differ only by the
    // marker in the heading: "Category 0 large" against "Category 0 after".
    std::vector<Group> groups;
    for (int g = 0; g < count; ++g) {
        Group group{QStringLiteral("Category %1 %2").arg(g).arg(marker), {}};
        // Padding to four digits keeps each entry at ten characters, "entry 0007" as "entry 0399",
        // so with its line break it takes 11 bytes and 60 entries take 660.
        for (int e = 0; e < entries; ++e)
            group.entries << QStringLiteral("entry %1").arg(e, 4, 10, QLatin1Char('0'));
        groups.push_back(group);
    }
    return groups;
}

// The limit of a code is counted in UTF-8 bytes, not in characters: "é" is one for QString::size()
// but two here.
qsizetype bytesOf(const QString &text)
{
    return text.toUtf8().size();
}
} // namespace

TEST(PhoneCodesTest, ACodeReadsBackAsItsTextWithLineBreaksAndAccents)
{
    // Small enough for one code, with letters that take two bytes each and an ampersand.
    const std::vector<Group> groups{
        {QStringLiteral("Obst & Gemüse"), {QStringLiteral("Äpfel"), QStringLiteral("Birnen 2 kg")}},
        {QStringLiteral("Misc. Items"), {QStringLiteral("Milch")}}};
    const QStringList pieces = PhoneCodes::pieces(groups);
    // Comparing with a list of one fails on a split as well as on changed text, and stops the test
    // before first() is called on an empty list.
    ASSERT_EQ(pieces, QStringList{SelectedListText::plainText(groups)});
    EXPECT_EQ(decodedCode(PhoneCodes::encode(pieces.first())), pieces.first());
}

TEST(PhoneCodesTest, ALongListIsSplitIntoCodesOfWholeGroupsThatReadBackAsTheText)
{
    // Each group about 700 bytes: three fit one code of the largest size, not four.
    const std::vector<Group> groups = groupsOf(7, 60);
    const QStringList pieces = PhoneCodes::pieces(groups);
    // Seven groups at three to a code give 3 + 3 + 1.
    ASSERT_EQ(pieces.size(), 3);
    for (const QString &piece : pieces)
        EXPECT_LE(bytesOf(piece), PhoneCodes::maxBytes);
    // Each piece ends in its own line break, so one more between pieces makes the blank line that
    // separates groups in the whole text.
    EXPECT_EQ(pieces.join(QLatin1Char('\n')), SelectedListText::plainText(groups));
    for (const QString &piece : pieces) {
        // A piece that opened with an entry, not a heading, would mean that a group had been cut.
        EXPECT_TRUE(piece.startsWith(QStringLiteral("Category ")));
        EXPECT_EQ(decodedCode(PhoneCodes::encode(piece)), piece);
    }
}

TEST(PhoneCodesTest, OnlyAGroupTooLargeForOneCodeIsCutAndEachPartKeepsItsHeading)
{
    // The order matters: a small group, one of about 4400 bytes that must be cut, a small one that
    // fits behind its last part, and then a single entry of 6000 bytes.
    std::vector<Group> groups = groupsOf(1, 2, QStringLiteral("small"));
    const std::vector<Group> large = groupsOf(1, 400, QStringLiteral("large"));
    groups.push_back(large.front());
    groups.push_back(groupsOf(1, 2, QStringLiteral("after")).front());
    // An entry longer than a whole code goes on in the next one.
    groups.push_back({QStringLiteral("Long"), {QString(3000, QChar(u'é'))}});

    const QStringList pieces = PhoneCodes::pieces(groups);
    // The checks below reach back to the fourth piece from the end, and need the first three as
    // well.
    ASSERT_GE(pieces.size(), 5);
    // The small group stays alone: the large one does not start in the room left behind it but
    // opens a code of its own.
    EXPECT_EQ(pieces[0], SelectedListText::plainText(groups[0]));
    EXPECT_TRUE(pieces[1].startsWith(QStringLiteral("Category 0 large\nentry 0000\n")));
    EXPECT_TRUE(pieces[2].startsWith(QStringLiteral("Category 0 large (continued)\n")));
    QStringList entries;
    for (const QString &piece : pieces) {
        EXPECT_LE(bytesOf(piece), PhoneCodes::maxBytes);
        EXPECT_NO_THROW(PhoneCodes::encode(piece));
        // The last part of the large group also holds the group after it, so only the text before
        // the first blank line is taken, and mid(1) drops the heading. What remains over all parts
        // must be the 400 entries in order, none lost or repeated at a cut.
        if (piece.startsWith(QStringLiteral("Category 0 large")))
            entries << piece.section(QStringLiteral("\n\n"), 0, 0).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
    }
    EXPECT_EQ(entries, large.front().entries);
    // The group after the large one shares the large one's last code; the long line starts a code and goes on.
    const QString afterLarge = pieces[pieces.size() - 4];
    EXPECT_TRUE(afterLarge.startsWith(QStringLiteral("Category 0 large (continued)\n")));
    EXPECT_TRUE(afterLarge.endsWith(QStringLiteral("\n\nCategory 0 after\nentry 0000\nentry 0001\n")));
    EXPECT_TRUE(pieces[pieces.size() - 3].startsWith(QStringLiteral("Long\n")));
    // Neither "Long" nor "(continued)" contains the letter, so the count is that of the entry
    // alone: 3000 means that no cut lost, doubled or split a two-byte letter.
    EXPECT_EQ((pieces[pieces.size() - 3] + pieces[pieces.size() - 2] + pieces.last()).count(QChar(u'é')), 3000);
    EXPECT_TRUE(pieces.last().startsWith(QStringLiteral("Long (continued)\n")));
    EXPECT_TRUE(pieces.last().endsWith(QStringLiteral("é\n")));
}

TEST(PhoneCodesTest, TheDialogShowsEachCodeNumberedAndCopiesTheWholeText)
{
    const std::vector<Group> groups = groupsOf(7, 60);
    std::vector<PhoneCode> codes;
    for (const QString &piece : PhoneCodes::pieces(groups))
        codes.push_back(PhoneCodes::encode(piece));
    ASSERT_EQ(codes.size(), 3u);
    const QString whole = SelectedListText::plainText(groups);
    // Text left by an earlier copy must not pass for the one made here.
    QApplication::clipboard()->clear();

    QStringList seen;
    // Set up before show(), because the lambda works on the dialog while it is open. Its checks
    // count only if it ran, which answered() tells afterwards.
    ModalAnswer<QDialog> answer([&](QDialog *dialog) {
        auto *number = dialog->findChild<QLabel *>(QStringLiteral("codeNumber"));
        auto *picture = dialog->findChild<QLabel *>(QStringLiteral("codePicture"));
        auto *text = dialog->findChild<QPlainTextEdit *>(QStringLiteral("codeText"));
        auto *next = dialog->findChild<QPushButton *>(QStringLiteral("nextCode"));
        auto *previous = dialog->findChild<QPushButton *>(QStringLiteral("previousCode"));
        // Records the number, what the picture decodes to and the text beside it in one string, so
        // a picture that lags behind its text shows up.
        auto look = [&] {
            seen << number->text() + QStringLiteral(": ") + decodedPicture(picture->pixmap().toImage()) +
                        QStringLiteral("|") + text->toPlainText();
        };
        look();
        EXPECT_FALSE(previous->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        look();
        QTest::mouseClick(next, Qt::LeftButton);
        look();
        EXPECT_FALSE(next->isEnabled());
        QTest::mouseClick(previous, Qt::LeftButton);
        look();
        // Pressed while the second code is shown: the clipboard must still get the text of all
        // three.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("copyText")), Qt::LeftButton);
        dialog->reject();
    });
    QPointer<QWidget> noWindow;
    QtPhoneCodeBox box(noWindow);
    box.show(codes, whole, QStringLiteral("Sorvix:  Send to Phone"));
    ASSERT_TRUE(answer.answered());
    // The text stands twice, once for the decoded picture and once for the text field.
    const auto shown = [&](int index, int of) {
        const QString &text = codes[static_cast<std::size_t>(index)].text;
        return QStringLiteral("%1 of %2: ").arg(index + 1).arg(of) + text + QStringLiteral("|") + text;
    };
    EXPECT_EQ(seen, (QStringList{shown(0, 3), shown(1, 3), shown(2, 3), shown(1, 3)}));
    EXPECT_EQ(QApplication::clipboard()->text(), whole);
}
