#pragma once
// The traffic ticket entry form rpunish "罰單資料管理系統": one ticket a record of
// table rpunish (the rental it belongs to, the renter, the driver, the offence,
// the fine, the officer, two pictures and whether it is closed). A ticket posts
// nothing; its save is the single-table save, which refuses a ticket another
// workstation changed since it was read.
#include "framework/document/entryform.h"

namespace zv::receivables {

const fw::EntrySpec& ticketSpec();

class TicketForm : public fw::EntryForm {
    Q_OBJECT
public:
    explicit TicketForm(QWidget* parent = nullptr);
    db::Cursor& ticket() const { return headerCursor(); }

    // The buttons of the window, run as the user's clicks.
    void takeOverRental();

protected:
    void newDocument() override;
    bool beforeSave() override;

private:
    void copyCustomer();
};

QWidget* openTicketForm(const QVariantList& args);
void registerTicketWindows();

}  // namespace zv::receivables
