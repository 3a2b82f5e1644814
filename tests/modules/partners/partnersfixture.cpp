/*
 * Sets up a complete runtime for tests of the partner windows and drives those windows as a user
 * would. SetUp creates every registered database table, registers the windows, copies the report
 * layouts into the test's directory and fixes the date. A test then inserts rows, opens the
 * customer form and types into it, with dialog handlers queued beforehand. What the windows said
 * is read back from the recorded messages. The form is owned here and deleted before the runtime
 * goes.
 */
#include "tests/support/sourcefile.h"
#include "partnersfixture.h"

#include "framework/controls/showgrid.h"
#include "modules/partners/windows.h"
#include "schema/schema.h"

#include "services/clock.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/text.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QToolButton>

namespace zv::test {

// Found from this source file's own path, so the result does not depend on the directory the tests
// are started in.
QString sourceLayouts() { return zv::test::sourceFile(__FILE__).dir().absoluteFilePath("../../../rpt"); }

void PartnersTest::SetUp() {
    RuntimeTest::SetUp();
    schema::registerDatabases();
    db::Database& db = *Runtime::instance().database();
    // Walks the catalog that registerDatabases() has just filled; the other way round there would
    // be nothing to create.
    for (const QString& name : db::Catalog::global().databases()) db.ensureTables(*db::Catalog::global().database(name));
    partners::registerWindows();
    // The layouts the program installs beside itself.
    QDir().mkpath(dir.filePath("rpt"));
    // QFile::copy() creates no directories, so the target has to exist before this loop.
    for (const QFileInfo& f : QDir(sourceLayouts()).entryInfoList({"*.rpt"}, QDir::Files))
        QFile::copy(f.absoluteFilePath(), dir.filePath("rpt/" + f.fileName()));
    Clock::fix(QDateTime(QDate(2024, 5, 20), QTime(9, 30)));
    // The program's own date must agree with the fixed clock, since code may read either.
    env().set("_xtoday", QDate(2024, 5, 20));
}

void PartnersTest::TearDown() {
    // The form goes while the runtime and its database are still there.
    delete form;
    form = nullptr;
    Clock::release();
    RuntimeTest::TearDown();
}

void PartnersTest::exec(const QString& sql, const QVariantList& params) { Runtime::instance().database()->exec(sql, params); }

QVariant PartnersTest::scalar(const QString& sql, const QVariantList& params) {
    return Runtime::instance().database()->scalar(sql, params);
}

// Column names are put into the SQL text and values are bound, one "?" per column: one extra entry
// gives three of each. more must not repeat ctmno or ctmname.
void PartnersTest::customer(const QString& no, const QString& name, const QVariantMap& more) {
    QStringList cols{"ctmno", "ctmname"};
    QVariantList values{no, name};
    for (auto it = more.begin(); it != more.end(); ++it) {
        cols << it.key();
        values << it.value();
    }
    exec(QString("INSERT INTO st.ctm (%1) VALUES (%2)").arg(cols.join(", "), QStringList(cols.size(), "?").join(", ")), values);
}

partners::CustomerForm* PartnersTest::openRegister(const QVariantList& args) {
    form = qobject_cast<partners::CustomerForm*>(partners::openCustomerForm(args));
    form->resize(1100, 760);
    // Focus changes reach the boxes only in an active window, which typeInto() relies on.
    form->activateWindow();
    QApplication::processEvents();
    return form;
}

void PartnersTest::typeInto(QLineEdit* box, const QString& text) {
    box->setFocus(Qt::OtherFocusReason);
    box->setText(text);
    // Must follow setText(), which clears the modified flag; with the flag set the text counts as
    // typed by the user.
    box->setModified(true);
    // Leaving it for another box of its window, as the user moves on.
    QWidget* next = box->nextInFocusChain();
    while (next && (next == box || !next->isEnabled() || next->focusPolicy() == Qt::NoFocus)) next = next->nextInFocusChain();
    // Losing the focus is what makes a line edit report that editing is finished.
    if (next) next->setFocus(Qt::TabFocusReason);
    else box->clearFocus();
    QApplication::processEvents();
}

void PartnersTest::key(QWidget* w, int k, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    // Delivered directly to the widget, so its handler has run when this returns, whatever has the
    // focus.
    QApplication::sendEvent(w, &press);
}

// act has to close the dialog itself, by a button or otherwise; the result it leaves is what the
// caller receives.
void PartnersTest::onDialog(const QString& name, std::function<void(QDialog&)> act) {
    ui->onDialog(name, [act](QDialog& d) {
        act(d);
        return d.result();
    });
}

// Rows count from 1; 0 or less presses cancel instead. Call it before the action that opens the
// window.
void PartnersTest::pickRow(const QString& window, int row) {
    onDialog(window, [row](QDialog& d) {
        auto* g = d.findChild<fw::ShowGrid*>();
        if (row > 0) g->grid()->activate(row, 1);
        (row > 0 ? g->okButton() : g->cancelButton())->click();
    });
}

void PartnersTest::setting(const QString& suffix, int pos, const QString& value) {
    // The width is counted in Big5 bytes, where a Chinese character takes two, so the value fills
    // exactly its own positions.
    setmark(suffix, pos, text::big5Width(value), value);
}

QStringList PartnersTest::messages() const {
    QStringList out;
    for (const Message& m : ui->shown) out << m.text;
    return out;
}

}  // namespace zv::test
