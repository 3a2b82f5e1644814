#pragma once
// The ten reference code lists, each one grid over its whole table, edited at
// once and saved in one transaction: customer kinds, ID types, rent types,
// departments, charge items, vehicle kinds, colours, engine oils, currencies and
// warehouses. Each list adds its row numbering and clamps to the grid's save.
#include "framework/controls/cmdmenu2.h"

namespace zv::partners {

// How a list numbers its rows `pkno` at save.
enum class RowNumbers {
    None,
    AfterDrop,   // the highest number is read, blank rows go, then rows with 0 get the next ones
    BeforeDrop,  // the same, but the blank rows take numbers before they go
};

struct ReferenceListSpec {
    fw::CodeListSpec list;
    RowNumbers numbers = RowNumbers::None;
    bool modal = false;
    QString clampField;            // a whole number kept in 0..3 (the vehicle kind's inspection rule)
    QStringList legend;            // lines shown under the grid
    bool setsEnvironment = false;  // a list in its caller's session that sets the environment again
};

const QVector<ReferenceListSpec>& referenceLists();

class ReferenceList : public fw::CodeListForm {
    Q_OBJECT
public:
    explicit ReferenceList(const ReferenceListSpec& spec, QWidget* parent = nullptr);
    db::Cursor& rows();

    // The list's own steps of a save, before the grid's save drops and writes.
    void prepareSave();

private:
    ReferenceListSpec spec_;
};

void registerReferenceLists();

}  // namespace zv::partners
