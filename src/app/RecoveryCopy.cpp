/*
 * Turns the window's state into a flat snapshot, the snapshot into bytes, and both back again. On
 * the way out, take() fills a Snapshot, encode() writes it whole, and journalRecord() writes only
 * the difference between two of them. On the way back, decode() rebuilds the snapshot from the
 * copy, replay() applies the journal's records on top of it, and restore() puts the result into
 * the state. Both reading paths end in checkShape(), on which restore() relies. The size
 * functions, the writers and the readers describe the same layout three times, so a field added to
 * one must be added to the others in the same place.
 */
#include "app/RecoveryCopy.h"

#include "document/MainState.h"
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
constexpr char journalMagic[8] = {'S', 'O', 'R', 'V', 'I', 'X', 'R', 'J'};
// Eight bytes of magic and three 32-bit numbers make 20. The version therefore lies at byte 8, the
// length at 12 and the checksum at 16; decode(), journalHeader() and replay() use the 12 as a
// plain number, so a new header field must not move them.
static_assert(headerSize == sizeof magic + 3 * sizeof(quint32));
static_assert(journalHeaderSize == sizeof journalMagic + 3 * sizeof(quint32));
// A record's length and checksum.
constexpr qsizetype recordHeaderSize = 8;
// The smallest a node or an entry can take in the payload: its numbers and two or one empty texts.
constexpr qsizetype minNodeSize = 2 + 3 + 2 * 4;
// Data, flags, the selected byte and the length of an empty text: 13 bytes. count() uses this to
// judge whether a claimed number of entries can be there at all, so it must never be larger than
// the smallest real entry.
constexpr qsizetype minEntrySize = 4 + 4 + 1 + 4;
// Up to the end of the year 9999, where dates stop being shown.
constexpr qint64 latestTime = 253402300799999;

// The pictures by their number.
const QString *const pictures[] = {nullptr, &Listing::imageOpen, &Listing::imageClosed, &Listing::imageLeaf};
constexpr quint8 pictureCount = std::size(pictures);

// An image that is neither empty nor one of the listed ones becomes UnknownPicture rather than an
// error, so that taking a snapshot does not fail; writeNode() refuses it later.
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

// Needs a picture below pictureCount, since the number is used as an index without a check;
// UnknownPicture would read far past the table. Nodes that came through readNode() meet this.
const QString &imageOf(Picture picture)
{
    static const QString none;
    return picture == NoPicture ? none : *pictures[picture];
}

// Every complaint about the contents leaves through here as a NumberedError, which replay()
// catches to keep the records before it. It does not return, so the code after a failed check can
// rely on the check having passed.
[[noreturn]] void damaged(const QString &what)
{
    throw NumberedError(ErrorNumber::Corrupt, what);
}

// Writes into a buffer sized beforehand.
class Writer
{
public:
    // Nothing here checks for the end of the buffer. The caller must have added up exactly what it
    // is going to write, with sizeOf() for the texts, or the writes run past the allocation.
    explicit Writer(char *at)
        : at_(at)
    {}
    template<typename T>
    void number(T value)
    {
        qToLittleEndian(value, at_);
        at_ += sizeof(T);
    }
    // The length counts UTF-16 units, not bytes. "ab" takes 8 bytes: 2 as a 32-bit number, then
    // two units of two bytes each, which is what sizeOf() gives as 4 + 2 * 2.
    void text(const QString &text)
    {
        number(static_cast<quint32>(text.size()));
        qToLittleEndian<char16_t>(text.utf16(), text.size(), at_);
        at_ += text.size() * 2;
    }
    static qsizetype sizeOf(const QString &text) { return 4 + text.size() * 2; }

private:
    char *at_;
};

// Reads a payload that may hold anything: every read checks what remains first.
class Reader
{
public:
    // Only points into the bytes, so they must outlive the reader.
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
        const quint8 value = number<quint8>();
        if (value > 1)
            damaged(QStringLiteral("A yes-or-no value holds %1").arg(value));
        return value == 1;
    }
    QString text()
    {
        // The length is checked against the limit and then against what remains before the string
        // is allocated, so a damaged length cannot ask for a huge amount of memory. It is widened
        // to qsizetype before doubling, which would otherwise wrap in 32 bits.
        const quint32 length = number<quint32>();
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
        // The callers size a vector by this count, so it is tested against the bytes left first.
        // With 100 bytes remaining and nodes of at least 13 bytes, 7 nodes (91 bytes) pass and 8
        // (104 bytes) are refused.
        const quint32 count = number<quint32>();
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

// The table for the reflected CRC-32 polynomial, worked out at compile time: each entry is the
// result of pushing one byte value through the register bit by bit, so that checksum() can take a
// whole byte per step.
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

// The register starts with all bits set and is inverted at the end, as the standard CRC-32 asks;
// empty input gives 0. The cast to quint8 matters because char may be signed, and a negative value
// would spread its sign over the upper bits.
std::uint32_t checksum(QByteArrayView bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes)
        crc = crcTable[(crc ^ static_cast<quint8>(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

void take(const MainState &state, qint64 time, Snapshot &snapshot)
{
    snapshot.time = time;
    const NodeCollection &tree = state.tvListing;
    const int count = tree.count();
    // clear() keeps the vector's capacity, so a snapshot used again allocates nothing here unless
    // the tree has grown. The entries below are treated the same way.
    snapshot.nodes.clear();
    snapshot.nodes.reserve(static_cast<std::size_t>(count));
    // Node numbers start at 1 while the vector starts at 0, so node i lands at nodes[i - 1].
    // Parents are kept as node numbers, which leaves 0 free to mean that there is none.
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

namespace {
// The small fields that come first in a copy and in each record.
qsizetype headSize(const Snapshot &snapshot)
{
    return 8 + 1 + 1 + Writer::sizeOf(snapshot.dbName);
}

// minNodeSize already counts the two text lengths, which sizeOf() counts again, so 8 is taken off.
// A node with the text "abc" and no key takes 5 + 10 + 4 = 19 bytes. entrySize() takes off 4 for
// its single text in the same way.
qsizetype nodeSize(const NodeRecord &node)
{
    return minNodeSize - 8 + Writer::sizeOf(node.text) + Writer::sizeOf(node.key);
}

qsizetype entrySize(const ListBox::Entry &entry)
{
    return minEntrySize - 4 + Writer::sizeOf(entry.text);
}

void writeHead(Writer &payload, const Snapshot &snapshot)
{
    payload.number(snapshot.time);
    payload.number(static_cast<quint8>(snapshot.bSaved));
    // One bit per command, the first in the lowest bit: with only the first and third enabled the
    // byte is 1 + 4 = 5. A byte has room for eight, so a longer array would need a wider field
    // here, in readHead() and in headSize().
    quint8 enabled = 0;
    for (std::size_t i = 0; i < snapshot.enabled.size(); ++i)
        enabled |= static_cast<quint8>(snapshot.enabled[i] << i);
    payload.number(enabled);
    payload.text(snapshot.dbName);
}

void readHead(Reader &payload, Snapshot &snapshot)
{
    snapshot.time = payload.number<qint64>();
    if (snapshot.time < 0 || snapshot.time > latestTime)
        damaged(QStringLiteral("Its time is out of range"));
    snapshot.bSaved = payload.flag();
    const auto enabled = payload.number<quint8>();
    // With four commands the largest valid byte is 15; 16 or more has a bit set that belongs to no
    // command.
    if (enabled >= 1u << snapshot.enabled.size())
        damaged(QStringLiteral("It names commands that do not exist"));
    for (std::size_t i = 0; i < snapshot.enabled.size(); ++i)
        snapshot.enabled[i] = (enabled >> i) & 1;
    snapshot.dbName = payload.text();
}

void writeNode(Writer &payload, const NodeRecord &node)
{
    payload.number(static_cast<quint16>(node.parent));
    // A node must have a normal picture but may go without an expanded one, which is the same rule
    // readNode() applies. Throwing here abandons the whole copy or record, so no bytes are handed
    // out that could not be read back.
    if (node.image == NoPicture || node.image == UnknownPicture || node.expandedImage == UnknownPicture)
        throw NumberedError(ErrorNumber::Corrupt, QStringLiteral("A node shows a picture the copy does not know"));
    payload.number(static_cast<quint8>(node.image));
    payload.number(static_cast<quint8>(node.expandedImage));
    payload.number(static_cast<quint8>(node.expanded));
    payload.text(node.text);
    payload.text(node.key);
}

// What the node holds; where it hangs is checked with the whole tree.
void readNode(Reader &payload, NodeRecord &node, std::size_t number)
{
    node.parent = payload.number<quint16>();
    const auto image = payload.number<quint8>();
    const auto expandedImage = payload.number<quint8>();
    if (image == 0 || image >= pictureCount || expandedImage >= pictureCount)
        damaged(QStringLiteral("Node %1 shows a picture the tree does not have").arg(number));
    node.image = static_cast<Picture>(image);
    node.expandedImage = static_cast<Picture>(expandedImage);
    node.expanded = payload.flag();
    node.text = payload.text();
    node.key = payload.text();
}

void writeEntry(Writer &payload, const ListBox::Entry &entry)
{
    payload.number(entry.itemData);
    payload.number(entry.flags);
    payload.number(static_cast<quint8>(entry.selected));
    payload.text(entry.text);
}

void readEntry(Reader &payload, ListBox::Entry &entry)
{
    entry.itemData = payload.number<qint32>();
    entry.flags = payload.number<quint32>();
    entry.selected = payload.flag();
    entry.text = payload.text();
}

// Only a tree the program can make: one top-level node first, each node under one before it (so no cycle),
// no deeper than a listing's levels, keys once. One pass in node order, without recursion.
void checkShape(const Snapshot &snapshot)
{
    const std::size_t count = snapshot.nodes.size();
    if (count == 0)
        damaged(QStringLiteral("It holds no top-level node"));
    if (count > std::size_t(NodeCollection::MaxCount))
        damaged(QStringLiteral("It claims %1 nodes, more than a tree can hold").arg(count));
    // Holds the level of each node by its number, with level 0 in place 0 for the missing parent.
    // The top-level node thus gets 1, a node under it 2 and the next 3; a child of that one would
    // get 4 and is refused.
    std::vector<quint8> levels(count + 1, 0);
    QSet<QString> keys;
    for (std::size_t i = 1; i <= count; ++i) {
        const NodeRecord &node = snapshot.nodes[i - 1];
        if (i == 1 && node.parent != 0)
            damaged(QStringLiteral("Its first node hangs under another"));
        if (i > 1 && node.parent == 0)
            damaged(QStringLiteral("Node %1 is a second top-level node").arg(i));
        // This must come before the lookup below: a parent with a smaller number already has its
        // level worked out and lies within the vector.
        if (node.parent < 0 || std::size_t(node.parent) >= i)
            damaged(
                QStringLiteral("Node %1 hangs under node %2, which does not come before it").arg(i).arg(node.parent));
        levels[i] = static_cast<quint8>(levels[std::size_t(node.parent)] + 1);
        if (levels[i] > maxLevels)
            damaged(QStringLiteral("Node %1 lies deeper than the %2 levels of a listing").arg(i).arg(maxLevels));
        // Nodes without a key are left out of the comparison, so there may be several of them.
        if (!node.key.isEmpty()) {
            if (keys.contains(node.key))
                damaged(QStringLiteral("Two nodes have the key '%1'").arg(node.key));
            keys.insert(node.key);
        }
    }
    // 0 is valid here and means no selection, while for the list index below the value for none is
    // -1, since rows start at 0.
    if (snapshot.selectedNode < 0 || std::size_t(snapshot.selectedNode) > count)
        damaged(QStringLiteral("Its selected node does not exist"));
    if (snapshot.listIndex < -1 || snapshot.listIndex >= static_cast<qint64>(snapshot.entries.size()))
        damaged(QStringLiteral("Its current entry does not exist"));
}

// The header's version, length and checksum, checked against the bytes that follow it.
QByteArrayView checkedBody(QByteArrayView bytes, const char (&expected)[8], qsizetype size)
{
    if (bytes.size() < size || std::memcmp(bytes.data(), expected, sizeof expected) != 0)
        damaged(QStringLiteral("It is not a recovery copy of Sorvix"));
    Reader header(bytes.sliced(sizeof expected, size - qsizetype(sizeof expected)));
    const auto fileVersion = header.number<quint32>();
    if (fileVersion > version)
        throw NewerFormat{fileVersion};
    if (fileVersion != version)
        damaged(QStringLiteral("It is of version %1, which this Sorvix does not read").arg(fileVersion));
    return bytes.sliced(size);
}

bool sameText(const QString &a, const QString &b)
{
    // Texts the window has not changed since the last copy still share their characters with it.
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

bool sameContents(const NodeRecord &a, const NodeRecord &b)
{
    return a.image == b.image && a.expandedImage == b.expandedImage && a.expanded == b.expanded &&
           sameText(a.text, b.text) && sameText(a.key, b.key);
}

bool sameEntry(const ListBox::Entry &a, const ListBox::Entry &b)
{
    return a.itemData == b.itemData && a.flags == b.flags && a.selected == b.selected && sameText(a.text, b.text);
}

// The run that changed: `to` is `from` with from[at, at + removed) replaced by to[at, at + added).
struct Run
{
    std::size_t at = 0;
    std::size_t removed = 0;
    std::size_t added = 0;
};

// Counts equal items from the start, then from the end, and calls everything between them changed.
// From A B C D to A X C D the start is 1 and the end 2, giving at 1, removed 1, added 1. The end
// may not reach into the start: from A A to A the start takes the only item of the shorter list,
// so the end stays 0 and the run is at 1, removed 1, added 0.
template<typename T, typename SameStart, typename SameEnd>
Run changedRun(const std::vector<T> &from, const std::vector<T> &to, SameStart sameStart, SameEnd sameEnd)
{
    const std::size_t shortest = std::min(from.size(), to.size());
    std::size_t prefix = 0;
    while (prefix < shortest && sameStart(from[prefix], to[prefix]))
        ++prefix;
    std::size_t suffix = 0;
    while (prefix + suffix < shortest && sameEnd(from[from.size() - 1 - suffix], to[to.size() - 1 - suffix]))
        ++suffix;
    return {prefix, from.size() - prefix - suffix, to.size() - prefix - suffix};
}

// Where a node of the unchanged end hangs after the run: under a node of the unchanged start, under one of the
// run when the run keeps its length, or under one of the unchanged end, moved as the run grew or shrank.
bool keepsParent(int parent, const Run &run)
{
    return std::size_t(parent) <= run.at || std::size_t(parent) > run.at + run.removed || run.added == run.removed;
}

int parentAfter(int parent, const Run &run)
{
    return std::size_t(parent) > run.at + run.removed ? parent + int(run.added) - int(run.removed) : parent;
}

Run changedNodes(const std::vector<NodeRecord> &from, const std::vector<NodeRecord> &to)
{
    // The start compares parents too, because numbers before the run do not move. The end leaves
    // them out, as they shift with the run. If a node is inserted as number 4 of a tree of five,
    // the run is at 3, removed 0, added 1; an old node 5 under node 4 becomes node 6 under node 5,
    // and parentAfter() gives 4 + 1 = 5, so it need not be written.
    Run run = changedRun(
        from, to, [](const NodeRecord &a, const NodeRecord &b) { return a.parent == b.parent && sameContents(a, b); },
        sameContents);
    // The unchanged end must hang where the replay puts it. A node that does not shortens the end to the nodes
    // after it, which can change where their parents lie; a few rounds settle any change the window makes.
    for (int round = 0;; ++round) {
        const std::size_t end = from.size() - run.at - run.removed;
        std::size_t kept = end;
        for (std::size_t back = 0; back < end; ++back) {
            const int parent = from[from.size() - 1 - back].parent;
            if (!keepsParent(parent, run) || parentAfter(parent, run) != to[to.size() - 1 - back].parent) {
                kept = back;
                break;
            }
        }
        if (kept == end)
            return run;
        // After three shortened ends, gives up and rewrites everything behind the unchanged start.
        // The record gets larger but stays correct, and the next round finds an empty end and
        // returns.
        if (round == 3)
            kept = 0;
        run.removed = from.size() - run.at - kept;
        run.added = to.size() - run.at - kept;
    }
}

template<typename T>
void spliced(std::vector<T> &into, const Run &run, std::vector<T> added)
{
    into.erase(into.begin() + std::ptrdiff_t(run.at), into.begin() + std::ptrdiff_t(run.at + run.removed));
    into.insert(into.begin() + std::ptrdiff_t(run.at), std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
}

Run readRun(Reader &payload, std::size_t size, qsizetype minSize, qsizetype limit, const QString &what)
{
    Run run;
    run.at = payload.number<quint32>();
    run.removed = payload.number<quint32>();
    // The order of the two tests matters: once `at` is known to be within the size, the unsigned
    // subtraction cannot wrap, and neither can the sum of the two when the run is cut out later.
    if (run.at > size || run.removed > size - run.at)
        damaged(QStringLiteral("It changes %1 that do not exist").arg(what));
    run.added = payload.count(minSize, limit, what);
    if (size - run.removed + run.added > std::size_t(limit))
        damaged(QStringLiteral("It makes more %1 than the copy can hold").arg(what));
    return run;
}

// One record's change, applied to the snapshot only once the whole record has been read and checked.
void applyRecord(Snapshot &snapshot, QByteArrayView bytes)
{
    Reader payload(bytes);
    Snapshot fields;
    readHead(payload, fields);
    fields.selectedNode = payload.number<quint16>();
    fields.listIndex = payload.number<qint32>();

    const Run nodeRun =
        readRun(payload, snapshot.nodes.size(), minNodeSize, NodeCollection::MaxCount, QStringLiteral("nodes"));
    std::vector<NodeRecord> nodes(nodeRun.added);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        readNode(payload, nodes[i], nodeRun.at + i + 1);
    const Run entryRun = readRun(payload, snapshot.entries.size(), minEntrySize, std::numeric_limits<qint32>::max(),
                                 QStringLiteral("Selected List entries"));
    std::vector<ListBox::Entry> entries(entryRun.added);
    for (ListBox::Entry &entry : entries)
        readEntry(payload, entry);
    if (payload.remaining() != 0)
        damaged(QStringLiteral("It goes on past its end"));

    // The change is built in a copy of the snapshot and moved over it only after checkShape() has
    // passed, so a throw at any earlier point leaves the caller's snapshot as it was.
    Snapshot next;
    next.time = fields.time;
    next.bSaved = fields.bSaved;
    next.enabled = fields.enabled;
    next.dbName = fields.dbName;
    next.selectedNode = fields.selectedNode;
    next.listIndex = fields.listIndex;
    next.nodes = snapshot.nodes;
    // Runs before the splice, while the nodes behind the run still have their old places. It uses
    // the same parentAfter() that changedNodes() tested against when the record was made; a change
    // to that function alters what existing journals mean.
    for (std::size_t i = nodeRun.at + nodeRun.removed; i < next.nodes.size(); ++i)
        next.nodes[i].parent = parentAfter(next.nodes[i].parent, nodeRun);
    spliced(next.nodes, nodeRun, std::move(nodes));
    next.entries = snapshot.entries;
    spliced(next.entries, entryRun, std::move(entries));
    checkShape(next);
    snapshot = std::move(next);
}
} // namespace

QByteArray encode(const Snapshot &snapshot)
{
    // Besides the head, the fixed fields are the node count (4), the selected node (2), the entry
    // count (4) and the list index (4).
    qsizetype payloadSize = headSize(snapshot) + 4 + 2 + 4 + 4;
    for (const NodeRecord &node : snapshot.nodes)
        payloadSize += nodeSize(node);
    for (const ListBox::Entry &entry : snapshot.entries)
        payloadSize += entrySize(entry);

    // The buffer starts uninitialized, so every byte counted above must also be written, or
    // leftover memory would end up in the file.
    QByteArray bytes(headerSize + payloadSize, Qt::Uninitialized);
    Writer payload(bytes.data() + headerSize);
    writeHead(payload, snapshot);
    payload.number(static_cast<quint32>(snapshot.nodes.size()));
    for (const NodeRecord &node : snapshot.nodes)
        writeNode(payload, node);
    payload.number(static_cast<quint16>(snapshot.selectedNode));
    payload.number(static_cast<quint32>(snapshot.entries.size()));
    for (const ListBox::Entry &entry : snapshot.entries)
        writeEntry(payload, entry);
    payload.number(static_cast<qint32>(snapshot.listIndex));

    // The header is filled in last because its checksum covers the finished payload.
    std::memcpy(bytes.data(), magic, sizeof magic);
    Writer header(bytes.data() + sizeof magic);
    header.number(version);
    header.number(static_cast<quint32>(payloadSize));
    header.number(checksum(QByteArrayView(bytes).sliced(headerSize)));
    return bytes;
}

Snapshot decode(QByteArrayView bytes)
{
    const QByteArrayView body = checkedBody(bytes, magic, headerSize);
    // Skips the magic and the version, which checkedBody() has dealt with, and reads the length
    // and checksum at bytes 12 to 19. That call has also made sure these bytes exist.
    Reader header(bytes.sliced(12, 8));
    const auto length = header.number<quint32>();
    const auto sum = header.number<quint32>();
    if (body.size() != qsizetype(length))
        damaged(body.size() < qsizetype(length) ? QStringLiteral("It ends too soon")
                                                : QStringLiteral("It goes on past its end"));
    if (checksum(body) != sum)
        damaged(QStringLiteral("Its checksum does not match its contents"));

    Reader payload(body);
    Snapshot snapshot;
    readHead(payload, snapshot);
    const quint32 nodeCount = payload.count(minNodeSize, NodeCollection::MaxCount, QStringLiteral("nodes"));
    snapshot.nodes.resize(nodeCount);
    for (std::size_t i = 0; i < snapshot.nodes.size(); ++i)
        readNode(payload, snapshot.nodes[i], i + 1);
    snapshot.selectedNode = payload.number<quint16>();
    const quint32 entryCount =
        payload.count(minEntrySize, std::numeric_limits<qint32>::max(), QStringLiteral("Selected List entries"));
    snapshot.entries.resize(entryCount);
    for (ListBox::Entry &entry : snapshot.entries)
        readEntry(payload, entry);
    snapshot.listIndex = payload.number<qint32>();
    if (payload.remaining() != 0)
        damaged(QStringLiteral("It goes on past its end"));
    // Comes last because the selected node and the list index can only be judged once all nodes
    // and entries have been read.
    checkShape(snapshot);
    return snapshot;
}

// Repeating the copy's length and checksum ties the journal to that one copy: when the copy is
// written anew with other contents, replay() sees that they differ and leaves the journal alone.
QByteArray journalHeader(QByteArrayView copy)
{
    QByteArray bytes(journalHeaderSize, Qt::Uninitialized);
    std::memcpy(bytes.data(), journalMagic, sizeof journalMagic);
    Writer header(bytes.data() + sizeof journalMagic);
    header.number(version);
    // The copy's length and checksum, as its header holds them.
    std::memcpy(bytes.data() + 12, copy.data() + 12, 8);
    return bytes;
}

QByteArray journalRecord(const Snapshot &from, const Snapshot &to)
{
    const Run nodeRun = changedNodes(from.nodes, to.nodes);
    const Run entryRun = changedRun(from.entries, to.entries, sameEntry, sameEntry);
    // The time counts as a difference, so two snapshots with equal work but different times still
    // give a record.
    if (nodeRun.removed == 0 && nodeRun.added == 0 && entryRun.removed == 0 && entryRun.added == 0 &&
        from.time == to.time && from.bSaved == to.bSaved && from.enabled == to.enabled && from.dbName == to.dbName &&
        from.selectedNode == to.selectedNode && from.listIndex == to.listIndex)
        return {};

    // After the head come the selected node (2), the list index (4) and two runs of three 32-bit
    // numbers each. With an empty dbName and no changed nodes or entries that is 14 + 6 + 24 = 44
    // bytes, or 52 with the record's own header.
    qsizetype payloadSize = headSize(to) + 2 + 4 + 2 * 12;
    for (std::size_t i = nodeRun.at; i < nodeRun.at + nodeRun.added; ++i)
        payloadSize += nodeSize(to.nodes[i]);
    for (std::size_t i = entryRun.at; i < entryRun.at + entryRun.added; ++i)
        payloadSize += entrySize(to.entries[i]);

    QByteArray bytes(recordHeaderSize + payloadSize, Qt::Uninitialized);
    Writer payload(bytes.data() + recordHeaderSize);
    writeHead(payload, to);
    payload.number(static_cast<quint16>(to.selectedNode));
    payload.number(static_cast<qint32>(to.listIndex));
    payload.number(static_cast<quint32>(nodeRun.at));
    payload.number(static_cast<quint32>(nodeRun.removed));
    payload.number(static_cast<quint32>(nodeRun.added));
    for (std::size_t i = nodeRun.at; i < nodeRun.at + nodeRun.added; ++i)
        writeNode(payload, to.nodes[i]);
    payload.number(static_cast<quint32>(entryRun.at));
    payload.number(static_cast<quint32>(entryRun.removed));
    payload.number(static_cast<quint32>(entryRun.added));
    for (std::size_t i = entryRun.at; i < entryRun.at + entryRun.added; ++i)
        writeEntry(payload, to.entries[i]);

    Writer header(bytes.data());
    header.number(static_cast<quint32>(payloadSize));
    header.number(checksum(QByteArrayView(bytes).sliced(recordHeaderSize)));
    return bytes;
}

// The snapshot must be the one decoded from `copy`, since each record only says how to change the
// state before it. For the same reason the loop stops at the first record it cannot apply: later
// ones would be laid over the wrong state.
Replay replay(Snapshot &snapshot, QByteArrayView copy, QByteArrayView journal)
{
    Replay replay;
    // Its header was being written when the program stopped: it holds no change yet.
    if (journal.size() < journalHeaderSize)
        return replay;
    QByteArrayView records;
    try {
        records = checkedBody(journal, journalMagic, journalHeaderSize);
    } catch (const NumberedError &error) {
        replay.problem = error.description();
        return replay;
    }
    // A journal left from before the copy was last written whole.
    if (copy.size() < headerSize || std::memcmp(journal.data() + 12, copy.data() + 12, 8) != 0)
        return replay;
    // Each turn moves on by at least the 8 bytes of a record header, so the loop ends even for
    // records of length 0, which fail in applyRecord() anyway.
    while (!records.isEmpty()) {
        Reader header(records);
        if (header.remaining() < recordHeaderSize)
            break;
        const auto length = header.number<quint32>();
        const auto sum = header.number<quint32>();
        // The last record was being written when the program stopped.
        if (qsizetype(length) > header.remaining())
            break;
        const QByteArrayView body = records.sliced(recordHeaderSize, length);
        try {
            if (checksum(body) != sum)
                damaged(QStringLiteral("Its checksum does not match its contents"));
            applyRecord(snapshot, body);
        } catch (const NumberedError &error) {
            replay.problem = error.description();
            break;
        }
        // Counted only after the record has been applied, so the number returned is that of the
        // changes really in the snapshot.
        ++replay.records;
        records = records.sliced(recordHeaderSize + length);
    }
    return replay;
}

void restore(MainState &state, const Snapshot &snapshot)
{
    NodeCollection &tree = state.tvListing;
    // Adding in node order gives each node its old number again, and a parent is always there
    // before its children because checkShape() refuses any other order. The selection waits until
    // all nodes exist, as it may name any of them.
    tree.replaceAll([&] {
        for (const NodeRecord &record : snapshot.nodes) {
            const NodeRelative parent = record.parent == 0 ? NodeRelative() : NodeRelative(record.parent);
            Node &node = tree.add(parent, record.key, record.text, imageOf(record.image));
            node.setExpandedImage(imageOf(record.expandedImage));
            tree.setExpanded(node, record.expanded);
        }
        if (snapshot.selectedNode != 0)
            tree.item(snapshot.selectedNode).setSelected(true);
    });
    state.lstSelected.replaceAll(snapshot.entries, snapshot.listIndex);
    state.dbName = snapshot.dbName;
    state.bSaved = snapshot.bSaved;
    // The work comes back without its history: what was done before the crash cannot be undone.
    state.history.startAfresh();
    for (std::size_t i = 0; i < snapshot.enabled.size(); ++i)
        state.commands.set(static_cast<Command>(i), snapshot.enabled[i]);
}

// The test for an empty tree protects front(), which must not be called on an empty vector; a
// default Snapshot has no nodes.
QString listingName(const Snapshot &snapshot)
{
    if (namesListingFile(snapshot.dbName))
        return QFileInfo(snapshot.dbName).fileName();
    return snapshot.nodes.empty() ? Listing::topLevelText : snapshot.nodes.front().text;
}
} // namespace RecoveryCopy
