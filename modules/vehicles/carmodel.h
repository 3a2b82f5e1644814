#pragma once
// The car-model window's save (one brand with its model lines) and the saves of
// the vehicle kind, colour and engine-oil lists.
#include "services/db/cursor.h"

#include <QDate>

namespace zv::vehicles {

struct StampOptions {
    bool stampToday = false;  // setting 1/257 is "1": every save sets the record date to today
    QDate today;
};

// The steps before the commit, on the current brand of `header` (carmodel_v) and
// its lines (carmitem_v): drops the lines whose item number is 0 and those whose
// category, model and engine size are all blank, writes the brand's number, name and
// English name into every line, renumbers the lines 1, 2, 3 ... in grid order and
// stamps the creation date.
void prepareCarModelSave(db::Cursor& header, db::Cursor& lines, const StampOptions& options);

// prepareCarModelSave, then the brand and its lines committed in one transaction.
db::SaveResult saveCarModel(db::Database& db, db::Cursor& header, db::Cursor& lines, const StampOptions& options);

// The list windows' save (carkind_v, colortype_v, caroil_v): rows with a blank code
// are removed and a vehicle kind's inspection rule outside 0 to 3 becomes 0.
void prepareAttributeListSave(db::Cursor& list);

}  // namespace zv::vehicles
