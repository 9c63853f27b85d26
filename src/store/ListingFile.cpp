#include "store/ListingFile.h"

#include "listing/ListingTree.h"
#include "platform/JetDatabase.h"
#include "platform/NumberedError.h"
#include "platform/TextLimit.h"

#include <QHash>
#include <QSet>

#include <new>
#include <numeric>

namespace ListingFile {
namespace {
QString categoryKey(qint16 number)
{
    return QStringLiteral("UK") + QString::number(number);
}

struct Rows
{
    Snapshot categories;
    Snapshot items;
};

// Only real tables make a listing; a view or anything else of that name is a foreign file, and so is a table
// with a column its rows do not store: such a column is worked out on reading, as slowly and as large as its
// maker wishes. The rows are put in order here, after reading.
std::optional<Rows> readRows(DbEngine &engine, const QString &path, std::size_t maxRows)
{
    Database db = engine.workspace(0).openDatabase(path);
    for (const QString &table : {categoryTable, itemTable}) {
        if (!db.hasTable(table))
            throw tableNotFound(table);
    }
    for (const QString &table : {categoryTable, itemTable}) {
        if (!db.hasOnlyStoredColumns(table)) {
            db.close();
            return std::nullopt;
        }
    }
    Rows rows{db.openSnapshot(categoryQuery, maxRows), db.openSnapshot(itemQuery, maxRows)};
    db.close();
    rows.categories.sortBy(keyField);
    rows.items.sortBy(catField);
    return rows;
}

// The Windows program's listing files: the same tables in the same order, read without running a query.
std::optional<Rows> readJetRows(DbEngine &engine, const QString &path, std::size_t maxRows)
{
    JetDatabase db = JetDatabase::open(engine, path, {categoryTable, itemTable}, maxRows);
    for (const QString &table : {categoryTable, itemTable}) {
        if (!db.hasTable(table))
            throw tableNotFound(table);
    }
    Rows rows{db.openSnapshot(categoryTable, keyField), db.openSnapshot(itemTable, catField)};
    db.close();
    return rows;
}

QString listingText(const Snapshot &rows, const QString &field)
{
    QString text = rows.textValue(field);
    if (text.size() > MaxTextLength)
        throw textTooLong();
    return text;
}

void writeTree(DbEngine &engine, const QString &path, const NodeCollection &tree)
{
    Workspace &wsCurrent = engine.workspace(0);
    Database dbCurrent = wsCurrent.createDatabase(path);
    dbCurrent.beginTrans();

    TableDef tCat = dbCurrent.createTableDef(categoryTable);
    tCat.appendField(tCat.createField(markerField, FieldType::Boolean));
    tCat.appendField(tCat.createField(keyField, FieldType::Integer));
    tCat.appendField(tCat.createField(descField, FieldType::Text));
    dbCurrent.appendTableDef(tCat);

    TableDef tItem = dbCurrent.createTableDef(itemTable);
    tItem.appendField(tItem.createField(catField, FieldType::Integer));
    tItem.appendField(tItem.createField(descField, FieldType::Text));
    dbCurrent.appendTableDef(tItem);

    TableRecordset categories = dbCurrent.openTable(categoryTable);
    TableRecordset items = dbCurrent.openTable(itemTable);
    const int count = tree.count();
    for (int i = 1; i <= count; ++i) {
        const Node &node = tree.item(i);
        if (!Listing::isItem(node)) {
            categories.addNew();
            categories.setValue(markerField, true);
            categories.setValue(keyField, node.index());
            categories.setValue(descField, node.text());
            categories.update();
        } else {
            items.addNew();
            items.setValue(catField, node.parent()->index());
            items.setValue(descField, node.text());
            items.update();
        }
    }
    items.close();
    categories.close();
    dbCurrent.commitTrans();
    dbCurrent.close();
}

std::optional<Contents> readListing(DbEngine &engine, const QString &path)
{
    const auto maxRows = static_cast<std::size_t>(NodeCollection::MaxCount);
    std::optional<Rows> rows =
        JetDatabase::isJetFile(path) ? readJetRows(engine, path, maxRows) : readRows(engine, path, maxRows);
    if (!rows)
        return std::nullopt;
    auto &[categoryRows, itemRows] = *rows;
    if (!categoryRows.booleanValue(markerField)) {
        itemRows.close();
        categoryRows.close();
        return std::nullopt;
    }

    Contents contents;
    contents.title = listingText(categoryRows, descField);
    contents.titleKey = categoryRows.integerValue(keyField);
    QSet<qint16> keys{contents.titleKey};
    contents.categories.reserve(categoryRows.recordCount());
    contents.items.reserve(itemRows.recordCount());
    for (categoryRows.moveNext(); !categoryRows.eof(); categoryRows.moveNext()) {
        const qint16 key = categoryRows.integerValue(keyField);
        if (keys.contains(key))
            throw NumberedError(ErrorNumber::KeyNotUnique,
                                QStringLiteral("The listing holds more than one category numbered %1.").arg(key));
        keys.insert(key);
        contents.categories.push_back({key, listingText(categoryRows, descField)});
    }
    for (; !itemRows.eof(); itemRows.moveNext())
        contents.items.push_back({itemRows.integerValue(catField), listingText(itemRows, descField)});
    itemRows.close();
    categoryRows.close();

    const std::size_t nodes = 1 + contents.categories.size() + contents.items.size();
    if (nodes > static_cast<std::size_t>(NodeCollection::MaxCount))
        throw NumberedError(ErrorNumber::Overflow,
                            QStringLiteral("The listing holds %1 entries; a tree holds %2 at most.")
                                .arg(nodes)
                                .arg(NodeCollection::MaxCount));
    return contents;
}
} // namespace

void write(DbEngine &engine, const QString &path, const NodeCollection &tree)
{
    try {
        writeTree(engine, path, tree);
    } catch (const std::bad_alloc &) {
        throw outOfMemory();
    }
}

std::optional<Contents> read(DbEngine &engine, const QString &path)
{
    try {
        return readListing(engine, path);
    } catch (const std::bad_alloc &) {
        throw outOfMemory();
    }
}

void rebuild(NodeCollection &tree, const Contents &contents)
{
    Node &top = Listing::addTopLevelNode(tree);
    top.setSelected(true);
    top.setText(contents.title);

    // Items in stored order, grouped by the category they name: counted per group, then placed, so that a
    // listing of tens of thousands of items needs one list of them rather than one per category. The last
    // group holds the items that name no category.
    const std::size_t categories = contents.categories.size();
    QHash<qint16, std::size_t> groupOfNumber;
    groupOfNumber.reserve(static_cast<qsizetype>(categories));
    for (std::size_t c = 0; c < categories; ++c)
        groupOfNumber.insert(contents.categories[c].number, c);
    auto groupOf = [&](const Row &item) { return groupOfNumber.value(item.number, categories); };
    // Group g takes the places first[g] up to first[g + 1].
    std::vector<std::size_t> first(categories + 2, 0);
    for (const Row &item : contents.items)
        ++first[groupOf(item) + 1];
    std::partial_sum(first.begin(), first.end(), first.begin());
    std::vector<std::size_t> next(first.begin(), first.end() - 1);
    std::vector<const Row *> grouped(contents.items.size());
    for (const Row &item : contents.items)
        grouped[next[groupOf(item)]++] = &item;

    for (std::size_t c = 0; c < categories; ++c) {
        const Row &category = contents.categories[c];
        Node &node = Listing::newCategoryNode(tree, category.text, categoryKey(category.number));
        node.ensureVisible();
        for (std::size_t i = first[c]; i < first[c + 1]; ++i)
            Listing::newItemNode(tree, node, grouped[i]->text);
    }
    for (std::size_t i = first[categories]; i < first[categories + 1]; ++i)
        Listing::newItemNode(tree, top, grouped[i]->text);
}
} // namespace ListingFile
