#pragma once
// The customer register `ctm`: one record per customer, declared as its table of
// fields on the framework's entry form over the customer table. Its own rules: the
// address function keys and the postal code from the company address, the short
// name taken from the name, the copy from another customer, the mail, SMS and
// message buttons, and what its callers hand it on opening.
#include "party.h"

namespace zv::partners {

class CustomerForm : public PartyForm {
    Q_OBJECT
public:
    // The five address boxes, in the order of their function keys F5 to F9.
    enum Address { Invoice, Company, Delivery1, Delivery2, Delivery3 };
    static constexpr int kAddresses = 5;

    explicit CustomerForm(QWidget* parent = nullptr);

    db::Cursor& customer() const { return party(); }
    void copyFromCustomer() { copyFromParty(); }

protected:
    // The customer and message number the opener passes, or the counter's customer.
    QString openingKey(const QVariantList& args) override;
};

// The register's declaration.
const fw::EntrySpec& customerSpec();

// Opens the register with the arguments of its callers: pad and function number,
// then a customer number and a pending message number, or (five arguments) a blank,
// a customer number and the window type (1 modal).
QWidget* openCustomerForm(const QVariantList& args);

// The copy-from picker `ctmcopy`: a customer number on file, or blank; answers it
// at 10 positions, or an empty text when cancelled.
std::unique_ptr<fw::PickWindow> makeCtmcopy(const QVariantList& args, QWidget* parent);

}  // namespace zv::partners
