#pragma once
// What the customer and supplier registers share: address boxes whose function keys
// copy addresses among them and whose keypad button also gives the postal code,
// the short name taken from the name, the copy from another record, and the mail,
// SMS and message buttons, with the opener's record and pending message number.
#include "framework/document/entryform.h"

#include <QStringList>

#include <memory>

class QToolButton;

namespace zv::fw {
class PickWindow;
}

namespace zv::partners {

struct PartyTraits {
    QString who;                // "客戶": the party kind the message windows record
    QString nameField;          // "ctmname"
    QStringList addressFields;  // in the order of F5, F6, ...; the second is the company address
    QStringList addressBoxes;   // their boxes
    QStringList copied;         // the fields the copy takes over
    QString copyPicker;         // "ctmcopy"
};

class PartyForm : public fw::EntryForm {
    Q_OBJECT
public:
    PartyForm(const fw::EntrySpec& spec, PartyTraits traits, QWidget* parent = nullptr);

    db::Cursor& party() const { return headerCursor(); }
    int addresses() const { return int(traits_.addressFields.size()); }
    fw::BoundLineEdit* addressBox(int a) const;
    QToolButton* addressButton(int a) const;
    QPushButton* button(const QString& name) const;

    // The pending message number an incoming call handed over.
    QString pmsgtno;

    // F4 to F9 in address box `a`: F4 fills the first three addresses that are blank
    // with the box's text; F5 onwards replace the box's text by that address.
    void addressKey(int a, int key);
    // "覆製" / "複製": takes over the traits' fields of another record.
    void copyFromParty();
    // "傳郵件", "傳簡訊", "留言".
    void sendMail();
    void sendSms();
    void leaveMessage();

protected:
    // Pad, function number, the record to show and the pending message number.
    QString openingKey(const QVariantList& args) override;
    void picked(const fw::FieldSpec& field, const QString& answer) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void fillShortName();
    bool canSend(const QString& mark, const QString& zh) const;
    void tellWho() const;

    PartyTraits traits_;
};

// 查詢 and 瀏灠 of a register that leave it on its record when nothing was chosen
// (the framework's move to the first record stays for the other).
void stayWhenNothingChosen(fw::EntryForm& form, bool query, bool browse);

}  // namespace zv::partners
