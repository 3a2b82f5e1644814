#pragma once
// The traffic ticket entry form rpunish "罰單資料管理系統": one ticket a record of
// table rpunish (the rental it belongs to, the renter, the driver, the offence,
// the fine, the officer, two pictures and whether it is closed). A ticket posts
// nothing; its save is the single-table save, which refuses a ticket another
// workstation changed since it was read.
#include "framework/document/entryform.h"
#include "framework/document/documentspec.h"

namespace zv::receivables {

const fw::DocumentSpec& ticketDocument();
const fw::EntrySpec& ticketSpec();

// The ticket's rules over its document (rpunish_v).
namespace ticketrules {
// The renter's snapshot follows the customer only while no rental is named.
void copyCustomer(fw::Document& d);
// Saved while documents carry a currency: the ticket's.
bool prepareSave(fw::Document& d);
}  // namespace ticketrules

class TicketForm : public fw::DocumentForm {
    Q_OBJECT
public:
    explicit TicketForm(QWidget* parent = nullptr);
    db::Cursor& ticket() const { return headerCursor(); }

protected:
    void newDocument() override;
};

QWidget* openTicketForm(const QVariantList& args);
void registerTicketWindows();

}  // namespace zv::receivables
