#pragma once

#include <QString>

#include <vector>

// What a listing file holds. The table Category holds the top-level node and every category, the table Item
// every item, each row under a node number: a category's own (Key), an item's parent's (Cat).
struct ListingRow
{
    qint16 number;
    QString text;
};

struct ListingRows
{
    // The first Category row: the top-level node's.
    QString title;
    qint16 titleKey = 1;
    // Written in node-number order. Read, categories come in order of number, items in the order the file
    // holds them: the tree takes each category's items in that order, so that no reader sorts them.
    std::vector<ListingRow> categories;
    std::vector<ListingRow> items;
};
