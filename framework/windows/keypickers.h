#pragma once
// The key pickers of the master tables: a modal pick grid over a seek view that
// lists the keys from the typed start value on, in key order, and answers the key
// picked at its field's full width, or "NOSHOW". Rows are read a page at a time as
// the user scrolls, so a picker opens as fast on a hundred thousand customers as
// on ten. Each picker is one declaration.
#include "framework/controls/pickparts.h"
#include "framework/controls/showgrid.h"

namespace zv::fw {

struct KeyPickerSpec {
    SeekPickerSpec seek;                // name, caption, seek view and columns
    QString internalName = "stdforms";  // names the adjust program
    bool placed = false;                // at the row and column arguments; else centred
    QVector<DerivedField> derived;      // columns made from other fields, named by their field
};

void registerKeyPicker(const KeyPickerSpec& spec);
// The picker's rows: the keys from `start` on (all when it is blank) in its seek
// view's order, with the fields of its columns.
RowQuery keyPickerQuery(const KeyPickerSpec& spec, const QString& start);
// Arguments: the start value, then a row and a column (only a placed picker uses them).
std::unique_ptr<PickWindow> makeKeyPicker(const KeyPickerSpec& spec, const QVariantList& args, QWidget* parent);

}  // namespace zv::fw
