#pragma once
// The windows around the repair order: the browse over every order, the repair
// history of one vehicle with an order's lines on request, the order and warehouse
// key pickers, the customer query of the owner box, and the checklist and advice
// dialogs that edit the order's two memos in the repair order window's buffer.
#include <QString>
#include <QStringList>
#include <QVector>

namespace zv::repairs {

// The checklist's items as the window offers them: a caption, and for six of them
// the reading typed beside it.
struct ChecklistItem {
    QString caption;
    bool ticked = false;
    QString reading;
};

// The 44 items of the checklist in the order they are written, six of them with a
// reading box beside them.
struct ChecklistEntry {
    const char* caption;
    bool withReading;
};
const QVector<ChecklistEntry>& checklistEntries();

// The checklist memo after 附加取回 (from `memo` trimmed) or 清除取回 (from
// nothing): each ticked item, in order, as a comma, its trimmed caption and its
// trimmed reading.
QString checklistText(const QString& memo, const QVector<ChecklistItem>& items, bool append);

// The windows by their names: lookoutrvbrs, lookoutrvhis, seekoutrv, seekstock,
// outpcsfmt, outrvchk and outrvsug. The repair order window opens the two dialogs
// as pick windows over its own session with its mode as the argument; they edit
// outrv_v.rvchk and outrv_v.rvsug there, which its save stores or its undo drops.
void registerListWindows();

}  // namespace zv::repairs
