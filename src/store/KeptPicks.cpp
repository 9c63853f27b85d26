/*
 * Carries a listing's Selected List from one closing to the next opening as a JSON file named by a
 * hash of the listing's path. Closing encodes the list against the tree and writes the file;
 * opening reads it, decodes it against the newly loaded tree and fills the list. So both calls
 * need the tree of that same listing in place. state.picksListing joins the two ends: opening sets
 * it once the file has been dealt with, closing takes it out to learn where to write. Failures
 * travel as NumberedError, and the Corrupt number alone leads to the file being set aside.
 */
#include "store/KeptPicks.h"

#include "document/MainState.h"
#include "document/Messages.h"
#include "files/FileHandle.h"
#include "files/StateFolder.h"
#include "files/WholeFile.h"
#include "listing/ListingTree.h"
#include "model/NumberedError.h"
#include "model/SelectedEntry.h"
#include "model/TextLimit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString formatName = QStringLiteral("sorvix-kept-picks");
// decode accepts exactly this number, so raising it makes lists kept under the old number come
// back as damaged and be set aside.
constexpr int formatVersion = 1;
const QString damagedSuffix = QStringLiteral(".damaged");

// The Corrupt number is what listingOpened tests for. The problem is set into the middle of a
// sentence there, so it starts in lower case and has no full stop.
NumberedError damaged(const QString &problem)
{
    return NumberedError(ErrorNumber::Corrupt, problem);
}

// Makes the path absolute without resolving symbolic links, so a listing reached through a link
// has a kept file of its own. The file's name and its "listing" value both come from here and must
// go on agreeing.
QString absoluteListing(const QString &dbName)
{
    return QFileInfo(dbName).absoluteFilePath();
}

// The folder and any missing folders above it, private to the person.
void makeFolder(const QString &folder)
{
    // Each round adds one part and creates that folder: "/a/b" makes "/a", then "/a/b". The slash
    // put before the first part means the folder must be given as an absolute path.
    QString path;
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        // A folder that is already there is the usual case and keeps the mode it has; 0700 goes to
        // new ones alone.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
            // Saved first, because building the message may itself change errno.
            const int error = errno;
            throw NumberedError(ErrorNumber::FileAccess,
                                QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
        }
    }
}

// The file's bytes; nothing when there is no file. Only a regular file of bounded size is read.
std::optional<QByteArray> readKept(const QString &path)
{
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the
    // open from waiting on a pipe that has no writer.
    const FileHandle file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const auto failed = [&](int error) {
        return NumberedError(ErrorNumber::FileAccess,
                             QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    };
    if (!file.isOpen()) {
        // Nothing kept, or no state folder to keep it in.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        if (errno == ELOOP)
            throw damaged(QStringLiteral("it is a symbolic link, not a file of the program's own"));
        throw failed(errno);
    }
    struct stat info
    {};
    // Asked of the open descriptor, not of the path, so the file checked is the one read even if
    // the name is given to another meanwhile.
    if (::fstat(file.get(), &info) != 0)
        throw failed(errno);
    if (!S_ISREG(info.st_mode))
        throw damaged(QStringLiteral("it is not a regular file"));
    // Checked before the buffer is made, since the size decides how much memory is taken.
    if (info.st_size > KeptPicks::maxFileSize)
        throw damaged(QStringLiteral("it is larger than any list the program keeps"));
    QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw failed(errno);
        // The file became shorter after its size was taken; what was read so far is kept.
        if (got == 0)
            break;
        done += got;
    }
    // The buffer began uninitialized, so the part that was never filled must be cut off.
    bytes.truncate(done);
    return bytes;
}

// The entry's itemData is the node number of its category, valid from 1 to tree.count(). A null
// string means that there is no category to name, and encode then writes the entry as if it had
// been typed.
QString categoryOf(const NodeCollection &tree, const ListBox::Entry &entry)
{
    if (SelectedEntry::isMisc(entry) || SelectedEntry::isOrphan(entry) || entry.itemData < 1 ||
        entry.itemData > tree.count())
        return {};
    const Node &category = tree.item(entry.itemData);
    return Listing::isItem(category) ? QString() : category.text();
}

QString checkedText(const QJsonValue &value, const char *what, bool mayBeEmpty)
{
    if (!value.isString())
        throw damaged(QStringLiteral("an entry's %1 is not a text").arg(QLatin1String(what)));
    const QString text = value.toString();
    if ((!mayBeEmpty && text.isEmpty()) || text.size() > MaxTextLength)
        throw damaged(QStringLiteral("an entry's %1 is empty or too long").arg(QLatin1String(what)));
    return text;
}

void showProblem(MainState &state, const QString &text)
{
    state.desktop.messageBox().show(text, MessageCode::Exclamation, Messages::editTitle);
}

// Renames the file instead of deleting it, so its contents can still be looked at. A file set
// aside earlier under the same name is replaced. If the rename fails, the message gives the reason
// and the file stays where it was.
void setAside(MainState &state, const QString &listing, const QString &file, const QString &problem)
{
    const QString aside = file + damagedSuffix;
    QString outcome;
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData()) == 0)
        outcome = QStringLiteral("It has been set aside as '%1'.").arg(aside);
    else
        outcome = QStringLiteral("It could not be set aside (%1).").arg(QString::fromLocal8Bit(std::strerror(errno)));
    showProblem(state, QStringLiteral("The Selected List kept for '%1' is damaged and cannot be restored: %2.  %3")
                           .arg(listing, problem, outcome));
}

// A missing file counts as removed, so closing with an empty list that was never kept shows no
// message.
void removeKept(MainState &state, const QString &listing)
{
    if (::unlink(QFile::encodeName(KeptPicks::fileFor(listing)).constData()) != 0 && errno != ENOENT)
        showProblem(state, QStringLiteral("The Selected List kept for '%1' cannot be removed: %2")
                               .arg(listing, QString::fromLocal8Bit(std::strerror(errno))));
}
} // namespace

namespace KeptPicks {
QString fileFor(const QString &listingPath)
{
    // The hash gives a name of fixed length without slashes, however long the path is. The path
    // cannot be had back from it, which is why the file also holds the path for decode to compare.
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(absoluteListing(listingPath)), QCryptographicHash::Sha256);
    return QDir(stateFolder()).filePath(QString::fromLatin1(hash.toHex()) + QStringLiteral(".picks"));
}

QByteArray encode(const QString &listingPath, const NodeCollection &tree, const ListBox &list)
{
    QJsonArray entries;
    for (const ListBox::Entry &entry : list.entries()) {
        // An item "Apple" of category "Fruit" becomes {"category":"Fruit","text":"Apple"}, and a
        // typed "Apple" just {"text":"Apple"}. Texts are kept and not node numbers, because
        // numbers may differ once the listing is loaded again.
        QJsonObject kept{{QStringLiteral("text"), entry.text}};
        const QString category = categoryOf(tree, entry);
        if (!SelectedEntry::isMisc(entry) && !category.isNull())
            kept.insert(QStringLiteral("category"), category);
        entries.append(kept);
    }
    const QJsonObject root{{QStringLiteral("format"), formatName},
                           {QStringLiteral("version"), formatVersion},
                           {QStringLiteral("listing"), absoluteListing(listingPath)},
                           {QStringLiteral("entries"), entries}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::vector<ListBox::Entry> decode(QByteArrayView bytes, const QString &listingPath, const NodeCollection &tree)
{
    // Checked here as well as in readKept, because callers may pass bytes that came from
    // elsewhere.
    if (bytes.size() > maxFileSize)
        throw damaged(QStringLiteral("it is larger than any list the program keeps"));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw damaged(QStringLiteral("it is not a list the program wrote"));
    const QJsonObject root = document.object();
    // QJsonObject::keys() comes back sorted, so this list must stay in alphabetical order and
    // match what encode writes; a key too many or too few refuses the file.
    const QStringList keys{QStringLiteral("entries"), QStringLiteral("format"), QStringLiteral("listing"),
                           QStringLiteral("version")};
    if (root.keys() != keys || root.value(QStringLiteral("format")).toString() != formatName)
        throw damaged(QStringLiteral("it is not a list the program wrote"));
    // A version that is missing or not a number becomes -1, which never equals formatVersion.
    if (root.value(QStringLiteral("version")).toInt(-1) != formatVersion)
        throw damaged(QStringLiteral("it was written by another version of the program"));
    if (root.value(QStringLiteral("listing")).toString() != absoluteListing(listingPath))
        throw damaged(QStringLiteral("it belongs to another listing"));
    const QJsonValue entriesValue = root.value(QStringLiteral("entries"));
    if (!entriesValue.isArray() || entriesValue.toArray().size() > maxEntries)
        throw damaged(QStringLiteral("its entries are not a list the program keeps"));

    // Each category text and item text once, with the number of the first category of that text holding it.
    QHash<std::pair<QString, QString>, int> items;
    for (int number = 1; number <= tree.count(); ++number) {
        const Node &node = tree.item(number);
        if (Listing::isItem(node) && node.parent())
            items.insert({node.parent()->text(), node.text()}, node.parent()->index());
    }

    std::vector<ListBox::Entry> entries;
    const QJsonArray kept = entriesValue.toArray();
    entries.reserve(static_cast<std::size_t>(kept.size()));
    for (const QJsonValue &value : kept) {
        if (!value.isObject())
            throw damaged(QStringLiteral("an entry is not one the program wrote"));
        const QJsonObject object = value.toObject();
        const bool hasCategory = object.contains(QStringLiteral("category"));
        // With "text" present, a count of 2 with a category or 1 without leaves no room for an
        // unknown key.
        if (object.size() != (hasCategory ? 2 : 1) || !object.contains(QStringLiteral("text")))
            throw damaged(QStringLiteral("an entry is not one the program wrote"));
        const QString text = checkedText(object.value(QStringLiteral("text")), "text", false);
        if (hasCategory) {
            const QString category = checkedText(object.value(QStringLiteral("category")), "category", true);
            const auto found = items.constFind({category, text});
            if (found != items.constEnd()) {
                // The number comes from the tree as it is now: if "Fruit" was node 5 at closing
                // and is node 2 today, the entry gets 2.
                entries.push_back({text, found.value(), 0, false});
                continue;
            }
        }
        // The item is gone from its category, or the entry was typed: it stays on the list as a typed entry.
        entries.push_back({text, SelectedEntry::miscCategory, SelectedEntry::miscFlag, false});
    }
    return entries;
}

void listingClosed(MainState &state)
{
    // Taken out before anything can fail, so the name is gone on each way out of here.
    const QString listing = std::exchange(state.picksListing, QString());
    if (!namesListingFile(listing))
        return;
    const QString file = fileFor(listing);
    try {
        // Without this the picks of an earlier time would come back although the list was emptied.
        if (state.lstSelected.count() == 0) {
            removeKept(state, listing);
            return;
        }
        const QByteArray bytes = encode(listing, state.tvListing, state.lstSelected);
        // decode refuses anything larger, so such a file would only be set aside at the next
        // opening.
        if (bytes.size() > maxFileSize)
            throw NumberedError(ErrorNumber::ResourceExceeded, QStringLiteral("the list is too long to keep"));
        makeFolder(QFileInfo(file).path());
        WholeFile::write(state.desktop.files(), file, bytes, 0600);
    } catch (const NumberedError &error) {
        showProblem(state, QStringLiteral("The Selected List of '%1' cannot be kept for the next time it opens: %2")
                               .arg(listing, error.description()));
    }
}

void listingOpened(MainState &state, const QString &path)
{
    const QString file = fileFor(path);
    // What cannot be read now stays as it is for the next time, and nothing is kept over it meanwhile.
    const auto leaveAsItIs = [&](const QString &problem) {
        showProblem(state, QStringLiteral("The Selected List kept for '%1' cannot be read: %2.  It is left as it is "
                                          "for the next time the listing opens.")
                               .arg(path, problem));
    };
    // Filled apart from the window's list, so a failure halfway through decoding leaves that list
    // untouched.
    std::vector<ListBox::Entry> entries;
    try {
        const std::optional<QByteArray> bytes = readKept(file);
        if (bytes)
            entries = decode(*bytes, path, state.tvListing);
    } catch (const NumberedError &error) {
        if (error.number() != ErrorNumber::Corrupt) {
            leaveAsItIs(error.description());
            return;
        }
        // What is picked from now on is kept afresh.
        state.picksListing = path;
        setAside(state, path, file, error.description());
        return;
    } catch (const std::bad_alloc &) {
        leaveAsItIs(QStringLiteral("there is not enough memory"));
        return;
    }
    // Set even when no file was found, since closing needs it to keep the first picks made for
    // this listing.
    state.picksListing = path;
    if (entries.empty())
        return;
    state.lstSelected.replaceAll(std::move(entries), -1);
    // Applied after the list is filled, so whatever reacts to the event finds the entries in
    // place.
    state.commands.apply(CommandEvent::SelectedEntryAdded);
}

void forget(MainState &state)
{
    // picksListing stays set, so a later close still keeps whatever is on the list by then.
    if (namesListingFile(state.picksListing))
        removeKept(state, state.picksListing);
}
} // namespace KeptPicks
