#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Builds listing-shaped Jet 3 databases from nothing, as DAO wrote them for the Windows program:
// page 0 with its encoded header, a minimal MSysObjects catalog, and the tables Category
// (SX_Valid_Table, Key, Desc) and Item (Cat, Desc) with their data pages. No tool writes such files,
// so the tests make their own; texts are stored in code page 1252.
namespace JetListingWriter {
struct CategoryRow
{
    std::optional<bool> marker; // no value: Null
    qint16 key;
    QString desc;
};

struct ItemRow
{
    qint16 cat;
    QString desc;
};

struct Listing
{
    std::vector<CategoryRow> categories;
    std::vector<ItemRow> items;
    bool withItemTable = true;
};

QByteArray jet3(const Listing &listing);

// A listing of `categories` categories after the top-level row, with `items` items spread over them.
Listing generated(int categories, int items);
} // namespace JetListingWriter
