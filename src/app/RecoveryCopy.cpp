/*
 * Carries the window's work between the live state, a plain Snapshot and a flat run of bytes.
 * take() copies the state, turning links between nodes into indexes that count from 1, and
 * encode() lays the snapshot out behind a header with version, length and checksum. decode() goes
 * the other way and throws a Corrupt error at the first value that breaks a rule, so restore() can
 * rebuild tree, list and commands without checks of its own. encode() and decode() must handle the
 * same fields in the same order and widths.
 */
#include "app/RecoveryCopy.h"

#include "app/MainState.h"
#include "listing/ListingTree.h"
#include "model/NumberedError.h"
#include "model/TextLimit.h"

#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace RecoveryCopy {
namespace {
constexpr char magic[8] = {'S', 'O', 'R', 'V', 'I', 'X', 'R', 'C'};
// 8 bytes of magic and three numbers of 4 bytes, for version, payload length and checksum: 20 in
// all.
constexpr qsizetype headerSize = sizeof magic + 3 * sizeof(quint32);
// The smallest a node or an entry can take in the payload: its numbers and two or one empty texts.
constexpr qsizetype minNodeSize = 2 + 3 + 2 * 4;
// Both minimums come to 13: a node has 2 bytes of parent, 3 of pictures and expanded flag and two
// text lengths of 4; an entry has itemData, flags, one flag byte and one text length.
constexpr qsizetype minEntrySize = 4 + 4 + 1 + 4;
// Up to the end of the year 9999, where dates stop being shown.
constexpr qint64 latestTime = 253402300799999;

// The pictures by their number.
const QString *const pictures[] = {nullptr, &Listing::imageOpen, &Listing::imageClosed, &Listing::imageLeaf};
// A picture's place in the table is the number stored in the file, so a new one belongs at the
// end: moving the others would make existing copies show the wrong pictures.
constexpr quint8 pictureCount = std::size(pictures);

// The search starts at 1 because place 0 holds a null pointer. An image outside the table becomes
// UnknownPicture, which encode() refuses.
Picture pictureOf(const QString &image)
{
    if (image.isEmpty())
        return NoPicture;
    for (quint8 number = 1; number < pictureCount; ++number) {
        if (*pictures[number] == image)
            return static_cast<Picture>(number);
    }
    return UnknownPicture;
}

// Returns a reference, so the empty text has to be static. The number must lie below pictureCount,
// as decode() makes sure.
const QString &imageOf(Picture picture)
{
    static const QString none;
    return picture == NoPicture ? none : *pictures[picture];
}

[[noreturn]] void damaged(const QString &what)
{
    throw NumberedError(ErrorNumber::Corrupt, what);
}

// Writes into a buffer sized beforehand.
class Writer
{
public:
    // No write checks for room, so the sizes added up in encode() must match its writes to the
    // byte.
    explicit Writer(char *at)
        : at_(at)
    {}
    // The width in the file is that of T, which is why callers cast to a type of fixed size first.
    template<typename T>
    void number(T value)
    {
        qToLittleEndian(value, at_);
        at_ += sizeof(T);
    }
    void text(const QString &text)
    {
        number(static_cast<quint32>(text.size()));
        qToLittleEndian<char16_t>(text.utf16(), text.size(), at_);
        at_ += text.size() * 2;
    }
    // A length of 4 bytes, then 2 for each UTF-16 unit: "ab" takes 8 bytes and an empty text 4.
    static qsizetype sizeOf(const QString &text) { return 4 + text.size() * 2; }

private:
    char *at_;
};

// Reads a payload that may hold anything: every read checks what remains first.
class Reader
{
public:
    // Keeps only pointers, so the bytes must outlive the reader.
    explicit Reader(QByteArrayView bytes)
        : at_(bytes.data())
        , end_(bytes.data() + bytes.size())
    {}
    qsizetype remaining() const { return end_ - at_; }
    template<typename T>
    T number()
    {
        need(sizeof(T));
        const T value = qFromLittleEndian<T>(at_);
        at_ += sizeof(T);
        return value;
    }
    bool flag()
    {
        // Only 0 and 1 pass, so a damaged byte is reported instead of being read as true.
        const quint8 value = number<quint8>();
        if (value > 1)
            damaged(QStringLiteral("A yes-or-no value holds %1").arg(value));
        return value == 1;
    }
    QString text()
    {
        const quint32 length = number<quint32>();
        // The length is checked against the limit and against what remains before the text takes
        // any memory. It is widened before doubling, so the product cannot wrap at 32 bits.
        if (length > MaxTextLength)
            damaged(QStringLiteral("A text is %1 characters long, longer than the %2 a text may hold")
                        .arg(length)
                        .arg(MaxTextLength));
        need(qsizetype(length) * 2);
        QString text(length, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(at_, length, text.data());
        at_ += qsizetype(length) * 2;
        return text;
    }
    // A count of records of at least minSize bytes each, which must fit in what remains.
    quint32 count(qsizetype minSize, qsizetype limit, const QString &what)
    {
        const quint32 count = number<quint32>();
        // With 100 bytes left and records of at least 13, a count of 7 needs 91 and passes, while
        // 8 needs 104 and is refused. Callers can thus resize to the count without a false number
        // claiming huge amounts of memory.
        if (count > limit || qsizetype(count) * minSize > remaining())
            damaged(QStringLiteral("It claims %1 %2, more than it can hold").arg(count).arg(what));
        return count;
    }

private:
    void need(qsizetype bytes) const
    {
        if (bytes > remaining())
            damaged(QStringLiteral("It ends too soon"));
    }

    const char *at_;
    const char *end_;
};

// The table of the common CRC-32, lowest bit first, built at compile time with one entry for each
// byte value. For n = 128, seven plain shifts leave 1, and the eighth step turns that into
// 0xedb88320.
constexpr std::array<quint32, 256> crcTable = [] {
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();
} // namespace

std::uint32_t checksum(QByteArrayView bytes)
{
    // Starting from all ones makes leading zero bytes change the result; no bytes at all give 0.
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes)
        crc = crcTable[(crc ^ static_cast<quint8>(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

// Fills a snapshot that may have been used before: clear() keeps the vectors' room, so a tree of
// similar size needs little new memory. Old values are still in it, so a field added to Snapshot
// must be set here too.
void take(const MainState &state, qint64 time, Snapshot &snapshot)
{
    snapshot.time = time;
    const NodeCollection &tree = state.tvListing;
    const int count = tree.count();
    snapshot.nodes.clear();
    snapshot.nodes.reserve(static_cast<std::size_t>(count));
    // The tree counts its nodes from 1, which leaves 0 free to mean no parent and, further down,
    // no selected node.
    for (int i = 1; i <= count; ++i) {
        const Node &node = tree.item(i);
        snapshot.nodes.push_back({node.text(), node.key(), node.parent() ? node.parent()->index() : 0,
                                  pictureOf(node.image()), pictureOf(node.expandedImage()), node.isExpanded()});
    }
    snapshot.selectedNode = tree.selectedItem() ? tree.selectedItem()->index() : 0;
    const ListBox &list = state.lstSelected;
    snapshot.entries.clear();
    snapshot.entries.reserve(static_cast<std::size_t>(list.count()));
    for (int row = 0; row < list.count(); ++row)
        snapshot.entries.push_back(list.entry(row));
    snapshot.listIndex = list.listIndex();
    snapshot.dbName = state.dbName;
    snapshot.bSaved = state.bSaved;
    for (std::size_t i = 0; i < snapshot.enabled.size(); ++i)
        snapshot.enabled[i] = state.commands.isEnabled(static_cast<Command>(i));
}

Snapshot take(const MainState &state, qint64 time)
{
    Snapshot snapshot;
    take(state, time, snapshot);
    return snapshot;
}

QByteArray encode(const Snapshot &snapshot)
{
    // In order: time, bSaved, the command bits, dbName, the node count, the selected node, the
    // entry count and the current row. A field added to the payload must be added here too.
    qsizetype payloadSize = 8 + 1 + 1 + Writer::sizeOf(snapshot.dbName) + 4 + 2 + 4 + 4;
    // minNodeSize already holds the two text lengths, which sizeOf() counts again, so 8 comes off.
    // A node with text "ab" and no key takes 5 + 8 + 4 = 17 bytes.
    for (const NodeRecord &node : snapshot.nodes)
        payloadSize += minNodeSize - 8 + Writer::sizeOf(node.text) + Writer::sizeOf(node.key);
    for (const ListBox::Entry &entry : snapshot.entries)
        payloadSize += minEntrySize - 4 + Writer::sizeOf(entry.text);

    QByteArray bytes(headerSize + payloadSize, Qt::Uninitialized);
    Writer payload(bytes.data() + headerSize);
    payload.number(snapshot.time);
    payload.number(static_cast<quint8>(snapshot.bSaved));
    quint8 enabled = 0;
    // One bit for each command: with only commands 0 and 2 enabled the byte is 1 + 4 = 5. More
    // than eight commands would not fit.
    for (std::size_t i = 0; i < snapshot.enabled.size(); ++i)
        enabled |= static_cast<quint8>(snapshot.enabled[i] << i);
    payload.number(enabled);
    payload.text(snapshot.dbName);
    payload.number(static_cast<quint32>(snapshot.nodes.size()));
    for (const NodeRecord &node : snapshot.nodes) {
        // Sixteen bits hold an index up to 65535, so NodeCollection::MaxCount must not go beyond
        // that.
        payload.number(static_cast<quint16>(node.parent));
        // The expanded picture may be missing, the normal one may not, which is the rule decode()
        // applies. Throwing here comes before any file is touched, so an earlier copy stays as it
        // was.
        if (node.image == NoPicture || node.image == UnknownPicture || node.expandedImage == UnknownPicture)
            throw NumberedError(ErrorNumber::Corrupt, QStringLiteral("A node shows a picture the copy does not know"));
        payload.number(static_cast<quint8>(node.image));
        payload.number(static_cast<quint8>(node.expandedImage));
        payload.number(static_cast<quint8>(node.expanded));
        payload.text(node.text);
        payload.text(node.key);
    }
    payload.number(static_cast<quint16>(snapshot.selectedNode));
    payload.number(static_cast<quint32>(snapshot.entries.size()));
    for (const ListBox::Entry &entry : snapshot.entries) {
        payload.number(entry.itemData);
        payload.number(entry.flags);
        payload.number(static_cast<quint8>(entry.selected));
        payload.text(entry.text);
    }
    // Signed, because -1 stands for no current entry.
    payload.number(static_cast<qint32>(snapshot.listIndex));

    // The header is filled last, as its checksum needs the finished payload. The checksum does not
    // cover the header itself.
    std::memcpy(bytes.data(), magic, sizeof magic);
    Writer header(bytes.data() + sizeof magic);
    header.number(version);
    header.number(static_cast<quint32>(payloadSize));
    header.number(checksum(QByteArrayView(bytes).sliced(headerSize)));
    return bytes;
}

Snapshot decode(QByteArrayView bytes)
{
    // The size is tested first, so that comparing the magic and slicing off the header stay within
    // the bytes.
    if (bytes.size() < headerSize || std::memcmp(bytes.data(), magic, sizeof magic) != 0)
        damaged(QStringLiteral("It is not a recovery copy of Sorvix"));
    Reader header(bytes.sliced(sizeof magic, headerSize - sizeof magic));
    const auto fileVersion = header.number<quint32>();
    // The version is judged before length and checksum, so a copy in another format is reported as
    // that and not as damage.
    if (fileVersion != version)
        damaged(QStringLiteral("It is of version %1, which this Sorvix does not read").arg(fileVersion));
    const auto length = header.number<quint32>();
    const auto sum = header.number<quint32>();
    const QByteArrayView body = bytes.sliced(headerSize);
    if (body.size() != qsizetype(length))
        damaged(body.size() < qsizetype(length) ? QStringLiteral("It ends too soon")
                                                : QStringLiteral("It goes on past its end"));
    // A matching sum shows only that the bytes are the ones written, not that the values make
    // sense, so each is still checked below.
    if (checksum(body) != sum)
        damaged(QStringLiteral("Its checksum does not match its contents"));

    Reader payload(body);
    Snapshot snapshot;
    snapshot.time = payload.number<qint64>();
    if (snapshot.time < 0 || snapshot.time > latestTime)
        damaged(QStringLiteral("Its time is out of range"));
    snapshot.bSaved = payload.flag();
    const auto enabled = payload.number<quint8>();
    // With four commands the highest value is 15, and 16 is refused: a bit beyond the last command
    // has nothing to stand for.
    if (enabled >= 1u << snapshot.enabled.size())
        damaged(QStringLiteral("It names commands that do not exist"));
    for (std::size_t i = 0; i < snapshot.enabled.size(); ++i)
        snapshot.enabled[i] = (enabled >> i) & 1;
    snapshot.dbName = payload.text();

    const quint32 nodeCount = payload.count(minNodeSize, NodeCollection::MaxCount, QStringLiteral("nodes"));
    if (nodeCount == 0)
        damaged(QStringLiteral("It holds no top-level node"));
    snapshot.nodes.resize(nodeCount);
    QSet<QString> keys;
    for (quint32 i = 1; i <= nodeCount; ++i) {
        NodeRecord &node = snapshot.nodes[i - 1];
        node.parent = payload.number<quint16>();
        // The first node is the only one without a parent, and each later one names a node before
        // it: node 3 may hang under 1 or 2, but not under 0, 3 or 4. That rules out loops and lets
        // restore() add the nodes in a single pass.
        if (i == 1 && node.parent != 0)
            damaged(QStringLiteral("Its first node hangs under another"));
        if (i > 1 && node.parent == 0)
            damaged(QStringLiteral("Node %1 is a second top-level node").arg(i));
        if (node.parent >= static_cast<int>(i))
            damaged(
                QStringLiteral("Node %1 hangs under node %2, which does not come before it").arg(i).arg(node.parent));
        const auto image = payload.number<quint8>();
        const auto expandedImage = payload.number<quint8>();
        // 0 is refused for the normal picture but allowed for the expanded one, where it means
        // none.
        if (image == 0 || image >= pictureCount || expandedImage >= pictureCount)
            damaged(QStringLiteral("Node %1 shows a picture the tree does not have").arg(i));
        node.image = static_cast<Picture>(image);
        node.expandedImage = static_cast<Picture>(expandedImage);
        node.expanded = payload.flag();
        node.text = payload.text();
        node.key = payload.text();
        // Any number of nodes may have an empty key; the others must all differ.
        if (!node.key.isEmpty()) {
            if (keys.contains(node.key))
                damaged(QStringLiteral("Two nodes have the key '%1'").arg(node.key));
            keys.insert(node.key);
        }
    }
    snapshot.selectedNode = payload.number<quint16>();
    // 0 passes and means that no node is selected.
    if (snapshot.selectedNode > static_cast<int>(nodeCount))
        damaged(QStringLiteral("Its selected node does not exist"));

    // The limit is that of a signed 32-bit number because listIndex, stored as one, must be able
    // to name each entry.
    const quint32 entryCount =
        payload.count(minEntrySize, std::numeric_limits<qint32>::max(), QStringLiteral("Selected List entries"));
    snapshot.entries.resize(entryCount);
    for (ListBox::Entry &entry : snapshot.entries) {
        entry.itemData = payload.number<qint32>();
        entry.flags = payload.number<quint32>();
        entry.selected = payload.flag();
        entry.text = payload.text();
    }
    snapshot.listIndex = payload.number<qint32>();
    // With no entries only -1 passes. The count is widened to a signed type, since against an
    // unsigned one a negative index would compare as a huge number.
    if (snapshot.listIndex < -1 || snapshot.listIndex >= static_cast<qint64>(entryCount))
        damaged(QStringLiteral("Its current entry does not exist"));
    // Bytes left over mean that the counts and the contents disagree, even if each value read so
    // far was in range.
    if (payload.remaining() != 0)
        damaged(QStringLiteral("It goes on past its end"));
    return snapshot;
}

// Expects a snapshot that keeps the rules of decode() and does not test them again.
void restore(MainState &state, const Snapshot &snapshot)
{
    NodeCollection &tree = state.tvListing;
    tree.replaceAll([&] {
        for (const NodeRecord &record : snapshot.nodes) {
            // Nodes are added in the order they were taken, so each gets its old index back and
            // record.parent names a node that is already in the tree.
            const NodeRelative parent = record.parent == 0 ? NodeRelative() : NodeRelative(record.parent);
            Node &node = tree.add(parent, record.key, record.text, imageOf(record.image));
            node.setExpandedImage(imageOf(record.expandedImage));
            tree.setExpanded(node, record.expanded);
        }
        // Comes after the loop, because the selected node may be any of them and must exist first.
        if (snapshot.selectedNode != 0)
            tree.item(snapshot.selectedNode).setSelected(true);
    });
    state.lstSelected.replaceAll(snapshot.entries, snapshot.listIndex);
    state.dbName = snapshot.dbName;
    state.bSaved = snapshot.bSaved;
    // The work comes back without its history: what was done before the crash cannot be undone.
    state.history.startAfresh();
    // Done last, so the commands end up as the snapshot has them, whatever the steps before did to
    // them.
    for (std::size_t i = 0; i < snapshot.enabled.size(); ++i)
        state.commands.set(static_cast<Command>(i), snapshot.enabled[i]);
}

QString listingName(const Snapshot &snapshot)
{
    // A dbName that names a listing file gives the last part of its path, as "tools.dat" from
    // "/srv/lists/tools.dat". Otherwise the first node's text serves, or the standard top-level
    // text when there are no nodes.
    if (namesListingFile(snapshot.dbName))
        return QFileInfo(snapshot.dbName).fileName();
    return snapshot.nodes.empty() ? Listing::topLevelText : snapshot.nodes.front().text;
}
} // namespace RecoveryCopy
