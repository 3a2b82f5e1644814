#pragma once
// The to-do items: the entry window "待辦事項建立系統" (wkmsg), numbered by settings
// 5/97 and 5/98, with its query, result list, browse window and key picker.
#include "framework/document/documentspec.h"

namespace zv::communication {

const fw::EntrySpec& todoEntry();
const fw::DocumentSpec& todoSpec();

// How a to-do item or a message is numbered by its kind: New peeks the serial
// number, or in the date modes the number of its date when the date is left (an
// empty one asked for with `missingDate`); the save takes it. A blank number typed
// in the manual mode is refused.
fw::NumberSpec numberedItem(DocumentKind kind, const QString& keyCaption, const QString& missingDate);
// A new item's date: the working date.
void todayIntoDate(fw::Document& d);

class TodoForm : public fw::DocumentForm {
    Q_OBJECT
public:
    explicit TodoForm(QWidget* parent = nullptr);
    db::Cursor& item() const { return headerCursor(); }
};

QWidget* openTodoForm(const QVariantList& args);
void registerTodoWindows();

}  // namespace zv::communication
