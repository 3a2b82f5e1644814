#pragma once
// The customer register `ctm`: one record per customer, on the framework's entry
// form over the customer table, with the address boxes and their keypad, the short
// name taken from the name, the user fields of the settings, the copy from another
// customer, and the mail, SMS and message buttons.
#include "framework/entryform.h"
#include "framework/keyednav.h"

#include <array>

class QToolButton;

namespace zv::partners {

class CustomerForm : public fw::EntryForm {
    Q_OBJECT
public:
    // The five address boxes, in the order of their function keys F5 to F9.
    enum Address { Invoice, Company, Delivery1, Delivery2, Delivery3 };
    static constexpr int kAddresses = 5;

    explicit CustomerForm(QWidget* parent = nullptr);
    ~CustomerForm() override;

    fw::KeyedRecords& records() const { return *records_; }
    db::Cursor& customer() const { return headerCursor(); }
    fw::BoundLineEdit* addressBox(Address a) const { return addressBoxes_[a]; }
    QToolButton* addressButton(Address a) const { return addressButtons_[a]; }
    QPushButton* button(const QString& name) const;

    // The pending message number an incoming call handed over.
    QString pmsgtno;

    // F4 to F9 in an address box.
    void addressKey(Address box, int key);
    // The keypad button of an address box.
    void addressPad(Address box);
    // "覆製": takes over most fields of another customer.
    void copyFromCustomer();
    // "傳郵件", "傳簡訊", "留言".
    void sendMail();
    void sendSms();
    void leaveMessage();
    // The calendar button of the change date.
    void pickChangeDate();

protected:
    // The rights, then the customer and message number the opener passes.
    void init(const QVariantList& args) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void placeControls();
    void fillLists();
    void applyUserFields();
    void wireBar();
    void afterRefresh();
    void fillShortName();
    void save();
    void goToCustomer(const QString& key);
    bool canSend(const QString& mark, const QString& zh) const;

    fw::KeyedRecords* records_;
    std::array<fw::BoundLineEdit*, kAddresses> addressBoxes_{};
    std::array<QToolButton*, kAddresses> addressButtons_{};
};

// Opens the register with the arguments of its callers: pad and function number,
// then a customer number and a pending message number, or (five arguments) a blank,
// a customer number and the window type (1 modal).
QWidget* openCustomerForm(const QVariantList& args);

// The copy-from picker `ctmcopy`: a customer number on file, or blank; answers it
// at 10 positions, or an empty text when cancelled.
std::unique_ptr<fw::PickWindow> makeCtmcopy(const QVariantList& args, QWidget* parent);

}  // namespace zv::partners
