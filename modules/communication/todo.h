#pragma once
// The to-do items: the entry window "待辦事項建立系統" (wkmsg), numbered by settings
// 5/97 and 5/98, with its query, result list, browse window and key picker.
#include "framework/document/docparts.h"

namespace zv::communication {

const fw::EntrySpec& todoSpec();

// An entry window over a table numbered by a kind of its own: New peeks the serial
// number, or in the date modes the number of the date in box Text1 when it is
// left (an empty one is asked for with `missingDate`); the save takes it.
class NumberedForm : public fw::EntryForm {
    Q_OBJECT
public:
    NumberedForm(const fw::EntrySpec& spec, fw::DocumentNumber number, QString missingDate, QWidget* parent);

protected:
    void newDocument() override;
    QString openingKey(const QVariantList& args) override;

private:
    void peekDateNumber();
    fw::DocumentNumber number_;
    QString missingDate_;
};

class TodoForm : public NumberedForm {
    Q_OBJECT
public:
    explicit TodoForm(QWidget* parent = nullptr);
    db::Cursor& item() const { return headerCursor(); }
};

QWidget* openTodoForm(const QVariantList& args);
void registerTodoWindows();

}  // namespace zv::communication
