#pragma once
// The result lists: a modal pick grid over the cursor its caller selected (the hits
// of a query, as a rule), in that cursor's order, answering a field of the row the
// user chooses at its full width. Each list is one declaration.
#include "framework/controls/cursorgrid.h"
#include "framework/controls/pickers.h"
#include "framework/controls/pickparts.h"

#include <QStringList>
#include <QVector>

namespace zv::fw {

class StdForm;

struct ResultListSpec {
    QString name;  // also its internal name
    QString caption;
    QVector<ColumnSpec> columns;  // Enter in column 1 and the confirm button answer column 1
    QString quitAnswer;           // 10 blanks, 15 blanks or "NOSHOW"
    // The field a double-click in column n answers (empty: the click does nothing).
    // Left empty: columns 1 and 2 answer column 1, the others do nothing.
    QStringList doubleClickFields;
    bool highlightRow = true;  // the current row drawn light cyan
    // Answered by writing this program-wide variable instead of the window's value.
    QString writesVariable;
    // Columns made from other fields of the listed row when it is drawn (a name
    // looked up by a code); a column shows one by naming it as its field.
    QVector<DerivedField> derived;
};

void registerResultList(const ResultListSpec& spec);
// The declaration of a list, or nullptr.
const ResultListSpec* resultList(const QString& name);
// The fields a list's cursor must hold: those of its columns and answers, and
// those its derived columns are made of.
QStringList resultFields(const ResultListSpec& spec);

// Opens the list over the selected cursor of the caller's session and returns its
// answer (what it wrote, for a list that writes a variable).
QString runResultList(const QString& name, QWidget* caller);
// The same over `rows`, made the selected cursor of `form`'s session for the list and
// closed again after it; the cursor selected before is selected again.
QString runResultListOver(StdForm& form, std::unique_ptr<db::Cursor> rows, const QString& name, QWidget* caller);

}  // namespace zv::fw
