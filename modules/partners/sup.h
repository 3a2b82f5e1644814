#pragma once
// The supplier register `sup`: one record per supplier, declared as its table of
// fields over the supplier table, with the customer register's address keys, short
// name, copy, mail and message buttons, three addresses and a creation date.
#include "party.h"

namespace zv::partners {

class SupplierForm : public PartyForm {
    Q_OBJECT
public:
    // The three address boxes, in the order of their function keys F5 to F7.
    enum Address { Invoice, Company, Factory };

    explicit SupplierForm(QWidget* parent = nullptr);
    db::Cursor& supplier() const { return party(); }
};

const fw::EntrySpec& supplierSpec();

// Pad and function number, then a supplier number and a pending message number.
QWidget* openSupplierForm(const QVariantList& args);

// The copy-from picker `supcopy`.
std::unique_ptr<fw::PickWindow> makeSupcopy(const QVariantList& args, QWidget* parent);

}  // namespace zv::partners
