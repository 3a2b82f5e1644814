#pragma once
// The postal-address tree (table addr): its conversion from a flat list of roads and
// its import. A node's number (`serno`) is its level (1 counties and cities,
// 2 townships and districts, 3 roads) times 100000 plus its running number within
// the level; `fatherno` names the parent node.
#include "xbasefile.h"

#include "services/db/database.h"

#include <QString>
#include <QVector>

#include <optional>

namespace zv::settings {

struct AddressNode {
    QString serno, fatherno, name, areano, type, scoop;
    QString city;  // the county or city the node lies in
};

// What a conversion or an import ends with: the message to show, whose first
// character is the kind of message box.
struct AddressOutcome {
    bool ok = false;
    QString message;
};

// The nodes built from a flat list with the columns city, area, road, zipcode,
// zip3a and scoop: counties first (numbered by the zipcode of their first road),
// then districts (by city and area), then every road in list order. Nothing when a
// column is missing, a parent is not found or a level runs out of numbers.
std::optional<QVector<AddressNode>> buildAddressTree(const XbaseTable& source);

// Converts the list in `sourcePath` (by default "rall1.dbf") into the import file
// `outputPath` (by default "oaddr.dbf"): the six fields of addr plus `city`.
AddressOutcome addrtran2(const QString& sourcePath, const QString& outputPath);

// The children of a node (`parent` blank: the counties and cities), by serial.
QVector<AddressNode> addressChildren(db::Database& db, const QString& parent);

// A row of the maintenance grid to save: the node of that serial changed (blank:
// a new node under the parent).
struct AddressEdit {
    QString serno, name, areano, scoop;
};

// Saves the rows in one transaction: a node of the row's serial anywhere in the
// tree takes its name, code and scope; a row without one becomes a child of
// `parent`, numbered in its level (the parent's level plus one) after the highest
// serial of that level, with the level kind of the parent's last child (without
// children: "1" for roads, "0" above them). A failed save writes nothing.
AddressOutcome saveAddressNodes(db::Database& db, const QString& parent, const QVector<AddressEdit>& rows);

// Replaces the address tree with the rows of an import file, in one exclusive
// transaction: a failed import leaves the old tree.
AddressOutcome addrtran(db::Database& db, const QString& path);

}  // namespace zv::settings
