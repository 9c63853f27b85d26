// Before any header that brings in GoogleTest, which looks for printers as it is first read.
#include "support/QStringPrinter.h"

#include "store/KeptPicks.h"
#include "support/ListingFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
// The fixture's own state is not used: the program runs in children of its own.
class KeptPicksProgramTest : public ListingFixture
{
protected:
    void SetUp() override
    {
        listing = folder.filePath(QStringLiteral("Wöchentlich.sorvix"));
        runSql(listing, "CREATE TABLE Category (SX_Valid_Table BOOLEAN, Key SMALLINT, Desc TEXT);"
                        "CREATE TABLE Item (Cat SMALLINT, Desc TEXT);"
                        "INSERT INTO Category VALUES (-1, 1, 'Shopping'), (-1, 2, 'Obst'), (-1, 3, 'Brot');"
                        "INSERT INTO Item VALUES (2, 'Äpfel'), (2, 'Birnen'), (3, 'Roggen');");
    }

    // Starts the program on the listing, picks the items and exits; gives what it printed.
    QStringList start(const QStringList &items = {})
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), folder.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(SORVIX_KEPT_PICKS_CHILD), QStringList{listing} + items);
        EXPECT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        return QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString keptFile() const
    {
        // The kept file of the listing, as the child names it from its own state folder.
        const QString name = QFileInfo(KeptPicks::fileFor(listing)).fileName();
        return folder.filePath(QStringLiteral("state/sorvix/") + name);
    }

    QString listing;
};
} // namespace

TEST_F(KeptPicksProgramTest, PicksComeBackAfterARestartAndARenamedItemComesBackTyped)
{
    EXPECT_EQ(start({QStringLiteral("Roggen"), QStringLiteral("Äpfel"), QStringLiteral("Birnen")}), QStringList());
    EXPECT_EQ(start(), (QStringList{QStringLiteral("entry: Roggen|Brot"), QStringLiteral("entry: Äpfel|Obst"),
                                    QStringLiteral("entry: Birnen|Obst")}));
    EXPECT_EQ(QFile(listing).size() > 0, true);

    runSql(listing, "UPDATE Item SET Desc = 'Äpfel (grün)' WHERE Desc = 'Äpfel';");
    EXPECT_EQ(start(), (QStringList{QStringLiteral("entry: Roggen|Brot"), QStringLiteral("entry: Äpfel|Misc. Items"),
                                    QStringLiteral("entry: Birnen|Obst")}));
}

TEST_F(KeptPicksProgramTest, ADamagedKeptFileIsSetAsideWithAMessageAndTheProgramGoesOn)
{
    start({QStringLiteral("Roggen")});
    ASSERT_TRUE(QFileInfo::exists(keptFile()));
    {
        QFile kept(keptFile());
        ASSERT_TRUE(kept.open(QIODevice::ReadWrite));
        kept.resize(kept.size() / 2);
    }
    EXPECT_EQ(start({QStringLiteral("Birnen")}),
              QStringList{QStringLiteral("message: The Selected List kept for '%1' is damaged and cannot be restored: "
                                         "it is not a list the program wrote.  It has been set aside as '%2'.")
                              .arg(listing, keptFile() + QStringLiteral(".damaged"))});
    EXPECT_TRUE(QFileInfo::exists(keptFile() + QStringLiteral(".damaged")));
    // The picks of this start were kept afresh.
    EXPECT_EQ(start(), QStringList{QStringLiteral("entry: Birnen|Obst")});
}
