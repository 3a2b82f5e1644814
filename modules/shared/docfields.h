#pragma once
// The blocks of fields the document windows and the counter's quick windows show
// alike: the customer's rows, the agreed period, the sex, the vehicle's code, the
// staff member, the remark and the tax option. Each window places them with its own
// rows, box names and captions.
#include "framework/document/docparts.h"

#include <optional>

namespace zv::reservations {

// The customer's code on `row` (with the query button beside it when `query` names
// one), its name beside it over two columns; on the row below the telephone, the
// mobile and, with a caption for it, the mail. The name's box is Text<text>, the
// next three boxes by number follow it.
struct CustomerRows {
    QString key;  // the code's box: "Fgetkey2"
    int text = 0;
    int row = 0;
    QString query;
    QString queryCaption = QStringLiteral(".....");
    int nameWidth = 0;  // 0: the field's
    QString phone = QStringLiteral("電        話");
    QString mobile = QStringLiteral("行        動");
    QString mail = QStringLiteral("E_MAIL");
};
QVector<fw::FieldSpec> customerRows(const fw::DocumentFields& f, const CustomerRows& r);

// The customer's address Text<n> on `row` over two columns, with the address pad
// behind Addrbtn1.
fw::FieldSpec customerAddress(const fw::DocumentFields& f, const QString& name, int row, int width = 0);

// The agreed period: the rent date and time on `row` (then `beside`, when there is
// one), the agreed return date and time below, the times with the time dialog behind
// Timebtn1 and Timebtn2. The rent date's box is Text<text>, the next boxes by number
// follow it. A return shows its own date and time in the rent's place.
struct PeriodRows {
    int text = 0;
    int row = 0;
    QString rent = QStringLiteral("租車");  // the rent's word in its captions: 租車日期, 租車時間
    std::optional<fw::FieldSpec> beside;
    QString dateField = QStringLiteral("rentdate");
    QString timeField = QStringLiteral("renttime");
};
QVector<fw::FieldSpec> periodRows(const fw::DocumentFields& f, const PeriodRows& p);

// The option group Opkey1 of the customer's sex: 男, 女 and, with `legalPerson`, 法人.
fw::FieldSpec sexOption(const fw::DocumentFields& f, const QString& caption, int row, int column, bool legalPerson = true);

// The rent type's list Combo1 (of renttype_v; a name not listed may be typed).
fw::FieldSpec rentTypeList(const fw::DocumentFields& f, int row, int column);

// The tick "代駕駛" of a vehicle hired with its driver.
fw::FieldSpec withDriver(const fw::DocumentFields& f, const QString& name, int row, int column);

// The department's code with its picker.
fw::FieldSpec departmentKey(const fw::DocumentFields& f, const QString& name, int row, int column, int width = 10);
// The department's code with its picker and its name shown beside it.
QVector<fw::FieldSpec> departmentRow(const fw::DocumentFields& f, const QString& key, const QString& name, int row,
                                     int keyWidth = 10, int nameWidth = 16);

// The vehicle's code with its picker.
fw::FieldSpec vehicleKey(const fw::DocumentFields& f, const QString& name, const QString& caption, int row, int column,
                         int width = 10);

// The staff member's code with the staff picker, and beside it (one column on) the
// name the staff list holds for the code in `field`.
struct StaffPair {
    QString key;   // the code's box: "Fgetkey3"
    QString name;  // the name's box: "Text8"
    int row = 0;
    int column = 0;
    QString field = QStringLiteral("salesno");
    QString codeCaption = QStringLiteral("業務代號");
    QString nameCaption = QStringLiteral("業務名稱");
    int keyWidth = 10;
    int nameWidth = 16;
    QString exitCondition;  // the code box's own check on leaving it, when it has one
};
QVector<fw::FieldSpec> staffPair(const fw::DocumentFields& f, const StaffPair& s);

// The remark over the whole row on `row`, with the phrases.
fw::FieldSpec remarkWithPhrases(const fw::DocumentFields& f, const QString& name, int row,
                                const QString& caption = QStringLiteral("備        註"));

// The option group Opkey2 of the tax: 三聯, 二聯, 零稅.
fw::FieldSpec taxOption(const fw::DocumentFields& f, int row, int column);

}  // namespace zv::reservations
