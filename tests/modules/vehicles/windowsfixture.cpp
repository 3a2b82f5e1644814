/*
 * Builds the running program that the window tests work in and plays the user's part in it. Setup
 * creates the tables of each registered database, registers the windows and stops the clock;
 * teardown undoes this in reverse, starting with the window last shown. The helpers reach the
 * database through the runtime's connection, and scripted dialogs go through the ui object of the
 * base fixture, so none of them works before SetUp has run.
 */
#include "windowsfixture.h"

#include "framework/controls/showgrid.h"
#include "framework/controls/stdforms.h"
#include "modules/partners/windows.h"
#include "modules/vehicles/windows.h"
#include "schema/schema.h"

#include "services/clock.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/text.h"

#include <QApplication>

namespace zv::test {

void VehicleWindowsTest::SetUp() {
    RuntimeTest::SetUp();
    // The catalog has to be filled before the loop below, which creates tables for the databases
    // it lists.
    schema::registerDatabases();
    db::Database& db = *Runtime::instance().database();
    for (const QString& name : db::Catalog::global().databases()) db.ensureTables(*db::Catalog::global().database(name));
    partners::registerWindows();
    vehicles::registerWindows();
    Clock::fix(QDateTime(QDate(2024, 5, 20), QTime(9, 30)));
    // The same day as the fixed clock, so that code reading either one sees the same date.
    env().set("_xtoday", QDate(2024, 5, 20));
    // No "continue?" question after a save.
    setting("1", 113, "1");
}

void VehicleWindowsTest::TearDown() {
    // The window goes first, while the runtime and its database still stand. Deleting a null
    // pointer does nothing, so a test that shows no window is fine.
    delete window;
    window = nullptr;
    Clock::release();
    RuntimeTest::TearDown();
}

void VehicleWindowsTest::exec(const QString& sql, const QVariantList& params) {
    Runtime::instance().database()->exec(sql, params);
}

QVariant VehicleWindowsTest::scalar(const QString& sql, const QVariantList& params) {
    return Runtime::instance().database()->scalar(sql, params);
}

QStringList VehicleWindowsTest::column(const QString& sql) {
    QStringList out;
    db::Statement s = Runtime::instance().database()->prepare(sql);
    while (s.step()) out << s.columnText(0);
    return out;
}

void VehicleWindowsTest::insert(const QString& table, const QVariantMap& values) {
    const db::TableDef* t = db::Catalog::global().table(table);
    ASSERT_TRUE(t) << table.toStdString();
    QStringList cols;
    QVariantList params;
    // Values as the table stores them (decimals as scaled integers).
    for (auto it = values.begin(); it != values.end(); ++it) {
        const db::FieldDef& f = t->field(it.key());
        cols << f.name;
        // Plain SQL bypasses the cursor, so the value is converted here. Names and values are
        // added in the same pass, which keeps each placeholder matched to its column.
        params << f.toStorage(f.normalize(it.value()));
    }
    exec(QString("INSERT INTO %1.%2 (%3) VALUES (%4)")
             .arg(t->database, t->name, cols.join(", "), QStringList(cols.size(), "?").join(", ")),
         params);
}

void VehicleWindowsTest::typeInto(QLineEdit* box, const QString& text) {
    ASSERT_TRUE(box);
    box->setFocus(Qt::OtherFocusReason);
    box->setText(text);
    // setText() clears the modified flag, so it has to be set again afterwards for the text to
    // count as typed.
    box->setModified(true);
    QWidget* next = box->nextInFocusChain();
    while (next && (next == box || !next->isEnabled() || next->focusPolicy() == Qt::NoFocus || !next->isVisible()))
        next = next->nextInFocusChain();
    // Moving the focus on makes the box lose it, which is what sets off the handling of a finished
    // entry.
    if (next) next->setFocus(Qt::TabFocusReason);
    else box->clearFocus();
    processEvents();
}

void VehicleWindowsTest::onDialog(const QString& name, std::function<void(QDialog&)> act) {
    // The handler runs after this call has returned, so it holds its own copy of act. The dialog's
    // result is whatever accept() or reject() left in it.
    ui->onDialog(name, [act](QDialog& d) {
        act(d);
        return d.result();
    });
}

void VehicleWindowsTest::pickRow(const QString& window, int row) {
    onDialog(window, [row](QDialog& d) {
        auto* g = d.findChild<fw::ShowGrid*>();
        if (row > 0) g->grid()->activate(row, 1);
        (row > 0 ? g->okButton() : g->cancelButton())->click();
    });
}

void VehicleWindowsTest::setting(const QString& suffix, int pos, const QString& value) {
    setmark(suffix, pos, text::big5Width(value), value);
}

QStringList VehicleWindowsTest::messages() const {
    QStringList out;
    for (const Message& m : ui->shown) out << m.text;
    return out;
}

// The second round takes up events that are still waiting after the first.
void VehicleWindowsTest::processEvents() {
    QApplication::processEvents();
    QApplication::processEvents();
}

}  // namespace zv::test
