/*
 * Keeps the customer's second screen in two database tables and shows them in a window. The write
 * functions put the current summary into scr2_data and the order's lines into scr2_datai, and
 * report a failed save under one common title. The window does not hear of these writes: it stays
 * empty after construction and changes only when reload reads the tables again, so a caller writes
 * first and reloads after.
 */
#include "secondscreen.h"

#include "menudata.h"
#include "services/messages.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

namespace zv::orderentry {

namespace {
QString bare(const Decimal& v, int decimals) { return v.toString(decimals).trimmed(); }
QVariant dec(const Decimal& v) { return QVariant::fromValue(v); }
const QString kSecondScreen = QStringLiteral("客顯");
}  // namespace

// Each figure is trimmed on its own: 2 at 50 with no decimals reads "2 X 50=100".
QString secondScreenLine(const SecondScreenSummary& s, int qtyDecimals, int priceDecimals, int amountDecimals) {
    return bare(s.qty, qtyDecimals) + " X " + bare(s.price, priceDecimals) + "=" + bare(s.amount, amountDecimals);
}

void writeSecondScreenSummary(db::Database& db, const SecondScreenSummary& s, int qtyDecimals, int priceDecimals,
                              int amountDecimals) {
    // The update below needs a row to work on, so an empty table gets one first. If that insert
    // fails, it has been reported and the update is skipped.
    if (countRows(db, "scr2_data", {}) == 0 && !reportSave(kSecondScreen, insertRow(db, "scr2_data", {{"Autoexit", -1}}))) return;
    // The empty condition reaches every row. scr_line3, Cashpay and Retcash are reset with each
    // summary, so no value of an earlier write stays in them.
    reportSave(kSecondScreen, updateRows(db, "scr2_data",
                                         {{"scr_line1", s.name.trimmed()},
                                          {"scr_line2", secondScreenLine(s, qtyDecimals, priceDecimals, amountDecimals)},
                                          {"scr_line3", QString()},
                                          {"ItemCount", s.itemCount},
                                          {"Tamount", dec(s.total.round(amountDecimals))},
                                          {"Cashpay", dec(Decimal())},
                                          {"Retcash", dec(Decimal())}},
                                         {}));
}

namespace {
// The fields that appending and refreshing have in common. The keys pkno and bpkno are left out,
// so a refresh cannot change them.
Row secondScreenFields(const OrderLine& l, const QString& name) {
    return {{"goodname2", name},           {"okind", l.okind},
            {"gnote2", l.gnote2},          {"rem", l.rem},
            {"tradeqty", dec(l.tradeqty)}, {"saleprice", dec(l.saleprice)},
            {"prtmark", l.prtmark}};
}
}  // namespace

void appendSecondScreenLine(db::Database& db, const OrderLine& l, const QString& name) {
    Row r = secondScreenFields(l, name);
    r.insert("pkno", l.pkno);
    r.insert("bpkno", l.bpkno);
    reportSave(kSecondScreen, insertRow(db, "scr2_datai", r));
}

// The row is found by pkno alone, the key that appendSecondScreenLine stored.
void refreshSecondScreenLine(db::Database& db, const OrderLine& l, const QString& name) {
    reportSave(kSecondScreen, updateRows(db, "scr2_datai", secondScreenFields(l, name), {{"pkno", l.pkno}}));
}

bool secondScreenDetails() { return sysmark::customerDisplay() == "2" && sysmark::secondScreenLines() == "1"; }

// Qt::Window makes this a window of its own even with a parent. The database is held by reference
// and must outlive it. The list has the only stretch, so it takes the spare height above the three
// labels.
SecondScreen::SecondScreen(db::Database& db, QWidget* parent) : QWidget(parent, Qt::Window), db_(db) {
    setObjectName("tsscreen2");
    setWindowTitle(QStringLiteral("客顯"));
    auto* box = new QVBoxLayout(this);
    lines_ = new QListWidget(this);
    line1_ = new QLabel(this);
    line2_ = new QLabel(this);
    total_ = new QLabel(this);
    for (QLabel* l : {line1_, line2_, total_}) {
        QFont f = l->font();
        f.setPointSize(f.pointSize() * 2);
        l->setFont(f);
    }
    total_->setAlignment(Qt::AlignRight);
    box->addWidget(lines_, 1);
    box->addWidget(line1_);
    box->addWidget(line2_);
    box->addWidget(total_);
    // The customer faces the second display; with one display the window stays a window.
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The screens are looked up only here; a display connected later does not move the window.
    if (screens.size() > 1) setGeometry(screens[1]->availableGeometry());
    else resize(480, 360);
}

// Only one row of scr2_data is read. Without one the labels keep their last texts, while the list
// is rebuilt in any case, so lines gone from scr2_datai disappear.
void SecondScreen::reload() {
    const QVector<Row> rows = readRows(db_, "scr2_data", {}, {}, 1, 1);
    if (!rows.isEmpty()) {
        line1_->setText(rows[0].value("scr_line1").toString());
        line2_->setText(rows[0].value("scr_line2").toString());
        total_->setText(QStringLiteral("合計 ") + rows[0].value("tamount").value<Decimal>().toString(0));
    }
    lines_->clear();
    for (const Row& r : readRows(db_, "scr2_datai", {}, {}))
        lines_->addItem(r.value("goodname2").toString() + "  " + r.value("tradeqty").value<Decimal>().toString(0) + " X " +
                        r.value("saleprice").value<Decimal>().toString(2));
}

}  // namespace zv::orderentry
