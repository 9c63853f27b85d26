#pragma once

#include "model/NodeCollection.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <optional>
#include <vector>

// Nodes on their way through the clipboard or a drag, as the program's own type beside plain text.
namespace NodeTransfer {
inline const QString mimeType = QStringLiteral("application/x-sorvix-nodes");

// A category with its items, or items alone.
struct Nodes
{
    bool category = false;
    QString text;
    std::vector<QString> items;
};

inline int nodeCount(const Nodes &nodes)
{
    return static_cast<int>(nodes.items.size()) + (nodes.category ? 1 : 0);
}

// The node with the items under it.
Nodes nodesOf(const Node &node);

// Texts as a tree takes them: a text past the text limit is cut there, as the in-place editor cuts it.
QString cutToLimit(const QString &text);
// Each non-empty line of the text, trimmed and cut at the text limit.
std::vector<QString> lines(const QString &text);

QByteArray encode(const Nodes &nodes);
// Reads the program's own type as untrusted input: anything but a whole, well-formed list of nodes gives nothing.
std::optional<Nodes> decode(const QByteArray &bytes);

// The data the program puts on the clipboard or into a drag. The texts are kept, not the nodes, so that what was
// copied stays as it was; the bytes of each type are made only when another program asks for them.
class NodesMimeData : public QMimeData
{
public:
    // A drag names the tree and node it started from, so that a drop into the same tree moves the node.
    explicit NodesMimeData(Nodes nodes, const NodeCollection *tree = nullptr, int number = 0);

    const Nodes &nodes() const { return nodes_; }
    const NodeCollection *draggedFrom() const { return tree_; }
    int draggedNumber() const { return number_; }

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    Nodes nodes_;
    const NodeCollection *tree_;
    int number_;
};

// What the data holds for a tree: nodes of this program's, or failing that the lines of its text as items.
std::optional<Nodes> nodesIn(const QMimeData &data);
// Whether data would give a category, without reading all of it: a drag asks at every move of the pointer.
bool holdsCategory(const QMimeData &data);
// Whether data holds anything a tree can take.
bool holdsNodes(const QMimeData &data);
} // namespace NodeTransfer
