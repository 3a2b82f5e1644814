#pragma once
// What the vehicle windows share: opening modal or in the work area, finding a
// record through the register's query and browse windows, the display masks, and
// the attribute lists (kinds, brands, models, colours, oils) beside their boxes.
#include "framework/document/entryform.h"
#include "framework/controls/pickparts.h"

#include <functional>

namespace zv::vehicles {

// The query and the browse of a register move to the record they chose (the first
// record when it is not on file) and stay where they are when nothing was chosen:
// a blank answer or one beginning with "NOSHOW".
void moveOnlyWhenChosen(fw::EntryForm& form);

// The amount decimals of setting 1/252.
int amountDecimals();

// An attribute list beside a box: the rows of `table` whose `field` matches the
// box's trimmed text (every row when it is blank), in `order`, offered in `list`.
struct AttributeList {
    QString list;   // "lookcarkind"
    QString table;  // "carkind"
    QString field;  // the field compared with the box's text
    fw::Match::Kind match = fw::Match::AtLeast;
    QStringList order;          // empty: stored order
    bool sayWhenEmpty = false;  // `emptyText` instead of an empty list
    QString emptyText = QStringLiteral("S 查無資料");
};

// The lists beside the kind, model and brand criteria of the schedules and the
// free-vehicles report: kinds from the typed kind on; models of the typed brand
// on (answering the model); brands from the typed brand on.
enum class Criterion { Kind, Model, Brand };
const AttributeList& criterionList(Criterion c);

// Runs the list in the form's session, only while adding or editing. `chosen`
// gets the answer (never "NOSHOW") and the offered rows before they are closed;
// false when nothing was chosen.
bool pickFromList(fw::StdForm& form, const AttributeList& l, const QString& typed,
                  const std::function<void(const QString& answer, db::Cursor& offered)>& chosen);

}  // namespace zv::vehicles
