#pragma once
// The browse windows of the registers: the records of the register in a read-only
// grid, read a page at a time in the order of the sort the user chooses among a few
// fields (the sort column drawn green under a pale header), so that a browse opens as
// fast on a million records as on ten; the user searches by typing the beginning of
// a sort key; the key of the row chosen goes back to the entry form. Each member is
// one declaration. A sort's field wants a tag of its table: without one, every page
// sorts the whole table again.
#include "framework/controls/cursorgrid.h"
#include "framework/controls/pickparts.h"
#include "framework/controls/pickers.h"

namespace zv::fw {

class StdForm;

struct SortChoice {
    QString caption;
    QString field;  // a column's field
    // How the key reads: the stored text, the date as the session's date format
    // writes it, or the date as eight digits year, month, day.
    enum Key { Text, DateText, DateDigits } key = Text;
};

struct BrowseSpec {
    QString name;
    QString internalName = "stdforms";
    QString caption;
    QString table;                  // the register
    QVector<ColumnSpec> columns;    // column 1 is the key
    QVector<DerivedField> derived;  // columns made from other fields
    QVector<SortChoice> sorts;      // the first is the key
    QString seekLabel = QStringLiteral("速查");
    QString variable;  // the entry form's key variable
};

void registerBrowseWindow(const BrowseSpec& spec);
// The browse's rows in the order of its sort `sort` (an index into `sorts`; -1: key
// order): the sort's field, then the key (ties keep key order), a date as the text
// it sorts by.
RowQuery browseQuery(const BrowseSpec& spec, int sort);

// The entry form's browse step: the key variable to blanks of the key's width, a
// work cursor for the window's pages as its current cursor (its name in `cTfileBrs`),
// the window, the work cursor closed again. Returns the key the window left in the variable.
QString runBrowse(const QString& name, StdForm& caller);

// The pay terms text of the customer and supplier lists: "貨到" or "月結", the days
// of the cheque, "期票".
QString payTermsText(const QVariant& paytype, const QVariant& payday);
DerivedField payTermsField(const QString& name = "payterms");

}  // namespace zv::fw
