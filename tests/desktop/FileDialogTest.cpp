/*
 * Checks the rules a file dialog applies to names, filters and Cancel without showing a window.
 * The name rules are called as plain functions, and Cancel is played by a dialog whose choice is
 * always empty.
 */
#include "desktop/FileDialog.h"
#include "model/NumberedError.h"
#include "desktop/qt/QtFileDialog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FileDialogTest, AddsTheDefaultExtensionOnlyToANameWithout)
{
    // Only a dot in the last part of the path counts as an extension, so 'my.folder/list' still
    // gets one. An empty name stays empty.
    const struct
    {
        const char *typed, *expected;
    } cases[] = {
        {"/tmp/list", "/tmp/list.MDB"},
        {"/tmp/list.mdb", "/tmp/list.mdb"},
        {"/tmp/list.txt", "/tmp/list.txt"},
        {"/tmp/my.folder/list", "/tmp/my.folder/list.MDB"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileDialog::withDefaultExtension(QString::fromUtf8(c.typed), QStringLiteral(".MDB")),
                  QString::fromUtf8(c.expected))
            << c.typed;
}

TEST(FileDialogTest, FilterSplitsIntoDescriptionAndPatternAndMatchesEitherCase)
{
    const auto filters = FileDialog::parseFilter(QStringLiteral("SX List: *.mdb|*.MDB"));
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].description, QStringLiteral("SX List: *.mdb"));
    EXPECT_EQ(filters[0].pattern, QStringLiteral("*.MDB"));
    // Each letter becomes a set of both cases, so the pattern finds the files on a file system
    // that tells case apart.
    EXPECT_EQ(QtFileDialog::caseBlindPattern(QStringLiteral("*.MDB")), QStringLiteral("*.[mM][dD][bB]"));
}

namespace {
struct CancellingDialog : FileDialog
{
    std::optional<QString> choose(Purpose) override { return std::nullopt; }
};
} // namespace

TEST(FileDialogTest, CancelRaises32755OnlyWhenAskedTo)
{
    CancellingDialog dialog;
    dialog.fileName = QStringLiteral("kept");
    EXPECT_NO_THROW(dialog.showOpen());
    // Without cancelError, a Cancel is seen only in the name staying as it was.
    EXPECT_EQ(dialog.fileName, QStringLiteral("kept"));

    dialog.cancelError = true;
    try {
        dialog.showSave();
        // FAIL() returns from the test and does not throw, so the handler below sees only what
        // showSave() raised.
        FAIL() << "Cancel raised nothing";
    } catch (const NumberedError &error) {
        EXPECT_EQ(error.number(), 32755);
    }
}

TEST(FileDialogTest, OpenFindsTheTypedNameOrTheNameWithTheExtensionInEitherCase)
{
    QTemporaryDir folder;
    for (const char *name : {"upper.MDB", "lower.mdb", "plain", "plain.MDB"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // An exact match comes first: 'plain' is found although 'plain.MDB' exists too. 'upper' finds
    // 'upper.MDB' even though the extension given is '.mdb'. A name with no match comes back as
    // typed.
    const struct
    {
        const char *typed, *expected;
    } cases[] = {
        {"upper", "upper.MDB"}, {"lower", "lower.mdb"},     {"plain", "plain"},
        {"missing", "missing"}, {"upper.txt", "upper.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileDialog::existingName(folder.filePath(QString::fromLatin1(c.typed)), QStringLiteral(".mdb")),
                  folder.filePath(QString::fromLatin1(c.expected)))
            << c.typed;
}
