#pragma once
// The bulk windows: one text (SMS) or one subject and text (mail) to many customers
// or suppliers. The clerk selects them by code range, staff member, postal code and
// address into a recipient list, corrects and ticks rows by hand, and sends to the
// ticked rows. Nothing is written to any table.
#include "framework/controls/stdforms.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace zv::fw {
class PChoiceW;
class XBrowse;
}  // namespace zv::fw

namespace zv::communication {

struct RecipientSpec {
    QString name;       // "smsgctm"
    QString caption;    // "客戶整批簡訊發送"
    QString table;      // "ctm" or "sup"
    QString key;        // "ctmno"
    QString nameField;  // "ctmname"
    QString codeLabel;  // "客戶代號 從"
    QString picker;     // "seekctm"
    QString who;        // "客戶": the grid's headers
    bool sms = true;    // SMS (mobtel) or mail (email)
    bool customers() const { return table == "ctm"; }
    QString contactField() const { return sms ? "mobtel" : "email"; }
};

const QVector<RecipientSpec>& recipientWindows();

class RecipientWindow : public fw::StdForm {
    Q_OBJECT
public:
    explicit RecipientWindow(const RecipientSpec& spec, QWidget* parent = nullptr);
    const RecipientSpec& spec() const { return spec_; }
    db::Cursor& list() const;
    fw::XBrowse* grid() const { return grid_; }

    // "查詢資料": the list replaced by the records the criteria select.
    void query();
    // The select-all toggle: by the first row's tick, every row unticked or ticked.
    void toggleAll();
    // The code cell of the current row left: its master's values copied in again.
    void fillFromMaster();
    // "發送簡訊" / "E-Mail".
    void send();

private:
    // Drops the rows that are not ticked or lack a code or an address; how many are left.
    int keepSendable();
    QStringList addresses() const;

    RecipientSpec spec_;
    QString alias_;
    fw::PChoiceW* range_;
    QComboBox* staff_ = nullptr;
    QLineEdit* area_;
    QLineEdit* address_;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* text_;
    fw::XBrowse* grid_;
};

void registerRecipientWindows();

}  // namespace zv::communication
