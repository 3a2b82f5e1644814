/*
 * Connects the charge arithmetic, the customer and vehicle records and the counter's values to
 * cursors and entry forms. A charge entry passes from chargeLineAmounts to enterCursorLine, which
 * has enterLine compute the line and writes the results into the current row. The counter's values
 * arrive through environment variables: startsFromCounter tests them, and fillFromCounterWhenOpen
 * queues a fill that opens a new document before it stores anything. Copying a customer or vehicle
 * starts from the code in the header, so that code has to be stored first.
 */
#include "docrules.h"

#include "framework/controls/guard.h"

#include "services/clock.h"
#include "services/env.h"
#include "services/runtime.h"

#include <QLineEdit>

namespace zv::reservations {

QVariant chargeItemName(const db::Cursor& line) {
    db::Statement& s = Runtime::instance().database()->cached("SELECT itemname FROM rc.costi WHERE itemno = ? LIMIT 1");
    s.bind(1, line.text("itemno").trimmed());
    const QString name = s.step() ? s.column(0).toString() : QString();
    // The cached statement is shared between calls, so it is reset once the name has been taken
    // out, leaving it ready for the next code. A code not on file gives an empty name.
    s.reset();
    return name;
}

QVector<fw::ColumnSpec> chargeLineColumns() {
    // Narrow enough that the line total shows on a laptop's screen beside the names.
    using fw::gridColumn;
    // The names tradeqty, saleprice2, discrate, saleprice and gamount must match the keys in
    // enterCursorLine; a column renamed only here would no longer recompute its line. The itemname
    // column takes its value from chargeItemName and so follows the item code.
    return {gridColumn("line_no", QStringLiteral("項次"), 4),
            {"itemno",
             QStringLiteral("科目代號"),
             10,
             {{"pshowform", "seekcosti"}, {"pshowselect", "costi"}, {"pshowkey", "itemno"}}},
            {"itemname", QStringLiteral("科目名稱"), 12, {}, 0, &chargeItemName},
            // Enter walks the line through its quantity: leaving it makes the line
            // total, also after the item code put a price in.
            fw::enteredAsLeft(gridColumn("tradeqty", QStringLiteral("數量"), 7, 250)),
            gridColumn("unit", QStringLiteral("單位"), 4),
            gridColumn("saleprice2", QStringLiteral("單位金額"), 9, 251),
            gridColumn("discrate", QStringLiteral("折數%"), 6, 254),
            gridColumn("saleprice", QStringLiteral("單價"), 9, 251),
            gridColumn("gamount", QStringLiteral("總價"), 11, 252),
            gridColumn("pkno", QStringLiteral("序"), 3)};
}

bool enterCursorLine(db::Cursor& l, const QString& field, LineRules rules, const ChargeSettings& s) {
    static const QHash<QString, LineInput> inputs = {{"tradeqty", LineInput::Quantity},
                                                     {"saleprice2", LineInput::ListPrice},
                                                     {"discrate", LineInput::Rate},
                                                     {"saleprice", LineInput::NetPrice},
                                                     {"gamount", LineInput::Amount}};
    // Without a current row, or for a column such as unit or itemno, nothing is computed or
    // written.
    if (l.eof() || !inputs.contains(field)) return false;
    ChargeLine line{l.decimal("tradeqty"), l.decimal("saleprice2"), l.decimal("discrate"), l.decimal("saleprice"),
                    l.decimal("gamount")};
    enterLine(line, inputs.value(field), rules, s);
    // Quantity and list price are input only and are not written back. By the Reservation rules, a
    // net price of 150 entered with quantity 3 and list price 200 gives rate 75 and amount 450.
    l.setValue("saleprice", QVariant::fromValue(line.saleprice));
    l.setValue("discrate", QVariant::fromValue(line.discrate));
    l.setValue("gamount", QVariant::fromValue(line.gamount));
    return true;
}

bool copyCustomer(db::Database& db, db::Cursor& header, const QStringList& fields, bool blankWhenMissing) {
    return fw::copyFromRecord(db, header, "ctm", "ctmno", "ctmno", fields, blankWhenMissing);
}

bool copyVehicle(db::Database& db, db::Cursor& header, const QStringList& fields) {
    return fw::copyFromRecord(db, header, "ctmr", "carno", "carno", fields);
}

void queryCustomer(fw::EntryForm& form, const std::function<void()>& copy, const QString& keyBox) {
    if (!form.inputAllowed()) return;
    // `copy` runs only when storeChoice reports success, and by then ctmno holds the new code that
    // it reads. The focus below moves whether or not a customer was chosen.
    if (fw::storeChoice(form, "ctmno", fw::queryChoice(form, "ctmsfmt", "cCtmno", 10))) copy();
    if (!keyBox.isEmpty())
        if (QLineEdit* box = form.lineEdit(keyBox)) box->setFocus(Qt::OtherFocusReason);
}

QString chosenBrand(fw::StdForm& form, const QString& brand) {
    return fw::rowChoice(form, {"carmodel", {}, {}, {{fw::Match::AtLeastShorter, "carbrand", brand.trimmed()}}, {"carbrand"}},
                         "lookcarmodel");
}

QString chosenModel(fw::StdForm& form, const QString& brand) {
    return fw::rowChoice(
        form,
        {"carmitem", {}, {}, {{fw::Match::AtLeastShorter, "carbrand", brand.trimmed()}}, {"carbrand", "cartype", "carsize"}},
        "lookcarmitem");
}

void pickBrand(fw::EntryForm& form) {
    if (!form.inputAllowed()) return;
    fw::storeChoice(form, "carbrand", chosenBrand(form, form.headerCursor().text("carbrand")));
    form.refresh();
}

QString pickModel(fw::EntryForm& form) {
    if (!form.inputAllowed()) return {};
    // The list starts from the header's carbrand as it is now, so a brand picked just before
    // already applies.
    const QString model = chosenModel(form, form.headerCursor().text("carbrand"));
    fw::storeChoice(form, "carsize", model);
    form.refresh();
    return model;
}

bool startsFromCounter(const QVariantList& args) {
    // The size is tested first because args[3] exists only from four arguments on.
    if (args.size() < 4 || !args[3].canConvert<int>()) return false;
    // Values are trimmed before the test, so variables holding nothing but blanks do not start a
    // document.
    return !env().text("lcCtmno").trimmed().isEmpty() || !env().text("lcCtmname").trimmed().isEmpty() ||
           !env().text("lcCarno").trimmed().isEmpty();
}

void takeCounterHandover(fw::EntryForm& form, const std::function<void()>& copyCustomer,
                         const std::function<void()>& copyVehicle) {
    const QString alias = form.spec().header;
    const QString ctmno = env().text("lcCtmno").trimmed();
    if (!ctmno.isEmpty()) {
        // The code must be in the header before copyCustomer runs, since the copy looks the
        // customer up by it. The counter's own name, telephones and address are used only when
        // there is no code.
        form.storeValue(alias + ".ctmno", ctmno);
        copyCustomer();
    } else {
        for (const auto& [field, variable] :
             {std::pair{"ctmname", "lcCtmname"}, {"tel1", "lcTel1"}, {"mobtel", "lcMobtel"}, {"addressc", "lcAddressc"}})
            form.storeValue(alias + "." + field, env().text(variable));
    }
    // Stored even when blank, so copyVehicle works from the counter's value and not from a vehicle
    // already in the header.
    form.storeValue(alias + ".carno", env().text("lcCarno").trimmed());
    copyVehicle();
}

namespace {
void fillFromCounter(fw::EntryForm& form, const std::function<void()>& copyCustomer, const std::function<void()>& copyVehicle) {
    const QString alias = form.spec().header;
    // New has to come first: the values stored below belong to the row it opens.
    form.bar()->click(fw::CmdMenu::New);
    // A New given up (no number could be shown) leaves the record shown as it is.
    if (!form.inputAllowed()) return;
    takeCounterHandover(form, copyCustomer, copyVehicle);
    form.storeValue(alias + ".driverno", env().text("lcDriverno"));
    form.storeValue(alias + ".rentdate", env().date("ldDate"));
    form.storeValue(alias + ".renttime", Clock::now().time().toString("HH:mm"));
    form.refresh();
}
}  // namespace

void fillFromCounterWhenOpen(fw::EntryForm& form, const std::function<void()>& copyCustomer,
                             const std::function<void()>& copyVehicle) {
    // The queued call runs only after control is back in the event loop, when this function has
    // returned; both callbacks are therefore captured by value. With the form as context object,
    // Qt drops the call if the form is destroyed first.
    QMetaObject::invokeMethod(
        &form,
        [&form, copyCustomer, copyVehicle] {
            fw::guarded(&form, form.windowTitle(), [&] { fillFromCounter(form, copyCustomer, copyVehicle); });
        },
        Qt::QueuedConnection);
}

QVector<fw::DocumentPrintSpec::Lookup> staffAndDriverNames() {
    // Each query takes one parameter, the document field named last in its entry; the three driver
    // queries share driverno.
    return {{"lcSalesname", "SELECT salesname FROM st.sales WHERE salesno = ? LIMIT 1", "salesno"},
            {"lcDrname", "SELECT drname FROM st.driver WHERE driverno = ? LIMIT 1", "driverno"},
            {"lcDtel", "SELECT tel FROM st.driver WHERE driverno = ? LIMIT 1", "driverno"},
            {"lcDmobtel", "SELECT mobtel FROM st.driver WHERE driverno = ? LIMIT 1", "driverno"}};
}

fw::PickerSpec customerQuery() {
    return {.button = "Ctmbtn",
            .kind = fw::PickKind::Query,
            .window = "ctmsfmt",
            .passed = {{.variable = "cCtmno", .value = QString(10, ' ')}},
            .answers = {{.variable = "cCtmno", .field = "ctmno"}}};
}

fw::PickerSpec periodTime(const QString& button, const QString& field) {
    return {.button = button, .kind = fw::PickKind::Time, .answers = {{.field = field}}, .into = fw::IntoField::OnlyBlank};
}

fw::DerivedSpec typedTaxTotal() {
    return {.fields = {"tamount"}, .dependsOn = {"tax"}, .rule = [](fw::Document& d, const QString&) {
                const int decimals = d.settings<ChargeSettings>().amountDecimals;
                // The sum is rounded once, not each part: with 0 decimals, amount 1000.4 and tax
                // 50.3 give 1050.7 and so 1051.
                d.set("tamount", QVariant::fromValue((d.decimal("amount") + d.decimal("tax")).round(decimals)));
            }};
}

fw::DerivedSpec chargeLineAmounts(const QString& lines, LineRules rules) {
    QStringList entered;
    for (const char* f : {"tradeqty", "saleprice2", "discrate", "saleprice", "gamount"}) entered << lines + "." + f;
    // Net price, rate and amount are both results and causes here, because an entry in any of them
    // can change the others.
    return {.fields = {lines + ".saleprice", lines + ".discrate", lines + ".gamount"},
            .dependsOn = entered,
            .rule = [rules](fw::Document& d, const QString& cause) {
                // The cause carries the alias, so "x.tradeqty" is cut to "tradeqty", the form
                // enterCursorLine looks up.
                enterCursorLine(d.lines(), cause.section('.', 1), rules, d.settings<ChargeSettings>());
            }};
}

}  // namespace zv::reservations
