/*
 * Carries a node's texts out of the tree to the clipboard or a drag, and back in. nodesOf copies
 * the texts, a NodesMimeData holds them, and retrieveData makes bytes or plain text from them when
 * a format is asked for. On the way in, nodesIn prefers the held texts, then the program's own
 * type through decode, then the lines of plain text. encode, decode and readHeader share one field
 * order and one stream version, so they must change together.
 */
#include "listing/NodeTransfer.h"

#include "listing/ListingTree.h"
#include "model/TextLimit.h"

#include <QDataStream>
#include <QIODevice>
#include <QRegularExpression>

namespace NodeTransfer {
namespace {
constexpr quint32 magic = 0x53584e31;
constexpr quint8 version = 1;

// A category "A" with items "b" and "c" becomes the lines "A", "  b" and "  c". lines() trims the
// indent again, so read back as plain text they are three items.
QString plainText(const Nodes &nodes)
{
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(nodes.items.size()) + 1);
    if (nodes.category)
        lines.push_back(nodes.text);
    for (const QString &item : nodes.items)
        lines.push_back(nodes.category ? QStringLiteral("  ") + item : item);
    return lines.join(QLatin1Char('\n'));
}

// Reads the start of the program's own type; false when it is not that.
bool readHeader(QDataStream &in, bool &category)
{
    quint32 readMagic = 0;
    quint8 readVersion = 0;
    in >> readMagic >> readVersion >> category;
    // Input that ends too early shows only in the stream's status, so that is tested along with
    // the values.
    return in.status() == QDataStream::Ok && readMagic == magic && readVersion == version;
}
} // namespace

Nodes nodesOf(const Node &node)
{
    Nodes nodes;
    if (!Listing::isItem(node)) {
        nodes.category = true;
        nodes.text = node.text();
        // The list starts with the node itself, which is already in text, so it is skipped. The
        // cast serves subtreeNodes' signature; the nodes are only read.
        for (const Node *item : NodeCollection::subtreeNodes(const_cast<Node &>(node))) {
            if (item != &node)
                nodes.items.push_back(item->text());
        }
    } else {
        nodes.items.push_back(node.text());
    }
    return nodes;
}

QString cutToLimit(const QString &text)
{
    if (text.size() <= MaxTextLength)
        return text;
    // The limit counts UTF-16 units, so the cut can fall inside a surrogate pair; the result is
    // then one unit shorter than the limit.
    QString cut = text.left(MaxTextLength);
    // Half a character is no character.
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

std::vector<QString> lines(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n|\u2028|\u2029"));
    std::vector<QString> kept;
    for (const QString &line : text.split(lineBreak)) {
        // Trimming comes before the cut, so that leading spaces use up none of the limit.
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            kept.push_back(cutToLimit(trimmed));
    }
    return kept;
}

QByteArray encode(const Nodes &nodes)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << magic << version << nodes.category << nodes.text << static_cast<quint32>(nodes.items.size());
    for (const QString &item : nodes.items)
        out << item;
    return bytes;
}

std::optional<Nodes> decode(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    Nodes nodes;
    quint32 count = 0;
    if (!readHeader(in, nodes.category))
        return std::nullopt;
    in >> nodes.text >> count;
    // The count is checked before reserve, so that a false one cannot ask for a huge block of
    // memory. A category may be empty, but a list without a category needs an item.
    if (in.status() != QDataStream::Ok || count > static_cast<quint32>(NodeCollection::MaxCount) ||
        (!nodes.category && count == 0))
        return std::nullopt;
    nodes.text = cutToLimit(nodes.text);
    nodes.items.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        QString item;
        in >> item;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        nodes.items.push_back(cutToLimit(item));
    }
    // Bytes left over after the last item mean this is not a list that encode wrote.
    if (!in.atEnd())
        return std::nullopt;
    return nodes;
}

NodesMimeData::NodesMimeData(Nodes nodes, const NodeCollection *tree, int number)
    : nodes_(std::move(nodes))
    , tree_(tree)
    , number_(number)
{}

QStringList NodesMimeData::formats() const
{
    return {mimeType, QStringLiteral("text/plain")};
}

bool NodesMimeData::hasFormat(const QString &type) const
{
    return formats().contains(type);
}

QVariant NodesMimeData::retrieveData(const QString &type, QMetaType wanted) const
{
    if (type == mimeType)
        return encode(nodes_);
    if (type == QLatin1String("text/plain")) {
        const QString text = plainText(nodes_);
        return wanted.id() == QMetaType::QByteArray ? QVariant(text.toUtf8()) : QVariant(text);
    }
    return {};
}

std::optional<Nodes> nodesIn(const QMimeData &data)
{
    if (const auto *own = dynamic_cast<const NodesMimeData *>(&data))
        return own->nodes();
    // Data that offers the program's own type is judged by that alone: if decode refuses it, its
    // plain text is not tried.
    if (data.hasFormat(mimeType))
        return decode(data.data(mimeType));
    if (data.hasText()) {
        Nodes nodes;
        nodes.items = lines(data.text());
        if (!nodes.items.empty())
            return nodes;
    }
    return std::nullopt;
}

bool holdsCategory(const QMimeData &data)
{
    if (const auto *own = dynamic_cast<const NodesMimeData *>(&data))
        return own->nodes().category;
    if (!data.hasFormat(mimeType))
        return false;
    // The category flag sits in the header, so the texts after it need not be decoded.
    QDataStream in(data.data(mimeType));
    in.setVersion(QDataStream::Qt_6_0);
    bool category = false;
    return readHeader(in, category) && category;
}

// This looks only at the types on offer, so nodesIn may still give nothing, for example for text
// made of blank lines.
bool holdsNodes(const QMimeData &data)
{
    return dynamic_cast<const NodesMimeData *>(&data) || data.hasFormat(mimeType) || data.hasText();
}
} // namespace NodeTransfer
