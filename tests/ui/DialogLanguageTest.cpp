/*
 * Runs a separate program once per language, with an environment made for that run, and sorts its
 * output lines into button texts and all other texts. The C.UTF-8 run is the reference. Under
 * German and French the buttons must show the translated words, while the other texts must equal
 * the reference exactly and in the same order.
 */
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
struct DialogTexts
{
    QStringList own, buttons;
};

// Starts the program under LANG=language alone and reads what its file dialog and its question on
// Exit showed: the program's own texts (titles, the question) and Qt's button texts.
DialogTexts dialogTextsUnder(const QString &language)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These three take precedence over LANG, so a value inherited from the caller would override
    // the language under test.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), language);
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
        environment.insert(QString::fromLatin1(name), home.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(home.path());
    program.start(QStringLiteral(SORVIX_DIALOG_TEXTS_WINDOW), {});
    EXPECT_TRUE(program.waitForFinished(30000)) << language.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << language.toStdString();

    DialogTexts texts;
    const QStringList lines =
        QString::fromUtf8(program.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Everything after the first tab: "button\t&Yes" puts "&Yes" in buttons, while a title or
        // text line goes to own.
        const QString text = line.section(QLatin1Char('\t'), 1);
        (line.startsWith(QStringLiteral("button\t")) ? texts.buttons : texts.own) << text;
    }
    return texts;
}
} // namespace

TEST(DialogLanguageTest, QtsButtonsSpeakTheDesktopsLanguageAndTheProgramsOwnTextsStay)
{
    const DialogTexts english = dialogTextsUnder(QStringLiteral("C.UTF-8"));
    // The file dialog's title, the question's title and its text, in printed order. A wrong count
    // ends the test before own[1] is read.
    ASSERT_EQ(english.own.size(), 3) << english.own.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(english.own[1], QStringLiteral("Sorvix Edit..."));
    EXPECT_TRUE(english.buttons.contains(QStringLiteral("Cancel")));
    EXPECT_TRUE(english.buttons.contains(QStringLiteral("&Yes")));
    EXPECT_TRUE(english.buttons.contains(QStringLiteral("&No")));

    const struct
    {
        const char *language;
        QStringList buttons;
    } cases[] = {
        {"de_DE.UTF-8", {QStringLiteral("Abbrechen"), QStringLiteral("&Ja"), QStringLiteral("&Nein")}},
        {"fr_FR.UTF-8", {QStringLiteral("Annuler"), QStringLiteral("&Oui"), QStringLiteral("&Non")}},
    };
    for (const auto &expected : cases) {
        const DialogTexts shown = dialogTextsUnder(QString::fromLatin1(expected.language));
        EXPECT_EQ(shown.own, english.own) << expected.language;
        for (const QString &button : expected.buttons)
            EXPECT_TRUE(shown.buttons.contains(button))
                << expected.language << ": " << shown.buttons.join(QLatin1Char('|')).toStdString();
    }
}
