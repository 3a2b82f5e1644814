#pragma once
// The record of calls and messages: the entry window "留言記錄管理系統" (svevent),
// numbered by settings 5/49 and 5/50, its query, result list, browse window, key
// picker and history list, and the open-message board's quick edit.
#include "todo.h"

namespace zv::communication {

const fw::EntrySpec& messageEntry();
const fw::DocumentSpec& messageSpec();

class MessageForm : public fw::DocumentForm {
    Q_OBJECT
public:
    explicit MessageForm(QWidget* parent = nullptr);
    db::Cursor& message() const { return headerCursor(); }
};

QWidget* openMessageForm(const QVariantList& args);

// The contact fields of a message (name, address, telephone, fax, contact, e-mail)
// from the customer or supplier of that code; empty when it is not on file.
QVariantList contactFields(bool customer, const QString& code);
const QStringList& contactFieldNames();

void registerMessageWindows();

}  // namespace zv::communication
