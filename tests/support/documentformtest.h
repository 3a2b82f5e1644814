#pragma once
// A started program with one document window of type Form open on it, and the
// steps a test takes in it as a clerk would: the command bar's buttons, a box typed
// into and left, a header value stored, the messages shown and the charge lines read.
#include "tests/support/sourcefile.h"
#include "busyholder.h"
#include "databases.h"
#include "runtimefixture.h"
#include "tablerows.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/cursorgrid.h"
#include "framework/document/entryform.h"
#include "framework/controls/xbrowse.h"
#include "schema/schema.h"
#include "services/db/database.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>

namespace zv::test {

// A number as a clerk reads it: no trailing zeros.
inline QString plainNumber(const Decimal& d) {
    QString t = d.toString();
    if (t.contains('.')) {
        while (t.endsWith('0')) t.chop(1);
        if (t.endsWith('.')) t.chop(1);
    }
    return t;
}

// The messages shown, kind letter first.
inline QStringList shownTexts(const ScriptedInteraction& ui) {
    QStringList out;
    for (const Message& m : ui.shown) out << m.text;
    return out;
}

// The steps a test takes in one open window of type Form, as a clerk would.
template <class Form>
struct FormSteps {
    // The window made by `open` with the arguments, shown at a laptop's size.
    void openWith(QWidget* (*open)(const QVariantList&), const QVariantList& args) {
        delete form;
        form = qobject_cast<Form*>(open(args));
        form->resize(1200, 900);
        QApplication::processEvents();
    }
    void click(fw::CmdMenu::Button b) {
        form->bar()->click(b);
        QApplication::processEvents();
    }
    // A button the window declares (a tool or a box's button).
    void press(const QString& button) {
        form->declaredButton(button)->click();
        QApplication::processEvents();
    }
    // Types into a box as the user does, then leaves it for the line grid.
    void typeInto(const QString& control, const QString& text) {
        QWidget* w = form->control(control);
        auto* box = qobject_cast<QLineEdit*>(w);
        if (!box) box = w->findChild<QLineEdit*>("Text1");
        box->setFocus(Qt::OtherFocusReason);
        box->setText(text);
        box->setModified(true);
        form->lineGrid()->grid1()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // Enter pressed in box after box from the one focused, as a clerk goes through
    // the form (a memo, where Enter starts a new line, is left with Tab), typing
    // first into a box the value `typed` holds for its name. Stops at a button, or
    // at a box that keeps the focus (a refused value).
    // The boxes and the button reached, by their names in the form.
    QStringList enterThrough(const QMap<QString, QString>& typed) {
        QStringList walked;
        for (int i = 0; i < 120; ++i) {
            QWidget* w = QApplication::focusWidget();
            if (!w) break;
            const QString name = controlName(w);
            walked << name;
            if (qobject_cast<QAbstractButton*>(w) && !qobject_cast<QRadioButton*>(w) && !qobject_cast<QCheckBox*>(w)) break;
            if (auto* box = qobject_cast<QLineEdit*>(w); box && typed.contains(name)) {
                // As typing does: the text, the box modified, and the edit signalled.
                box->setText(typed.value(name));
                box->setModified(true);
                emit box->textEdited(box->text());
            }
            const bool memo = qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w->parentWidget());
            QKeyEvent press(QEvent::KeyPress, memo ? Qt::Key_Tab : Qt::Key_Return, Qt::NoModifier, memo ? "\t" : "\r");
            QApplication::sendEvent(w, &press);
            QApplication::processEvents();
            if (QApplication::focusWidget() == w) break;
        }
        return walked;
    }
    // The declared control a widget belongs to (a key box's Text1, an option), else its own name.
    QString controlName(QWidget* w) const {
        QStringList declared{"Fgetkey1"};
        for (const fw::FieldSpec& f : form->spec().fields) declared << f.name;
        for (QWidget* p = w; p && p != form; p = p->parentWidget())
            if (declared.contains(p->objectName()) && form->control(p->objectName()) == p) return p->objectName();
        return w->objectName();
    }
    // Null again once the window is gone, however it went.
    QPointer<Form> form;
};

template <class Form>
class DocumentFormTest : public RuntimeTest, protected FormSteps<Form> {
protected:
    using FormSteps<Form>::form;
    using FormSteps<Form>::click;
    // `header`: the alias of the window's header view.
    explicit DocumentFormTest(QString header) : header_(std::move(header)) {}
    void SetUp() override {
        RuntimeTest::SetUp();
        makeDatabases();
    }
    void TearDown() override {
        delete form;
        RuntimeTest::TearDown();
    }
    void setting(int pos, const QString& v) { setmark("1", pos, text::big5Width(v), v); }
    void row(const QString& qualified, const QVariantMap& fields) { addRow(qualified, fields); }
    QVariant scalar(const QString& sql) { return Runtime::instance().database()->scalar(sql, {}); }
    // The layout `file` of the source tree in the program folder, as the program installs it.
    void installLayout(const QString& file) {
        QDir().mkpath(dir.filePath("rpt"));
        QFile::copy(zv::test::sourceFile(__FILE__).dir().absoluteFilePath("../../rpt/" + file), dir.filePath("rpt/" + file));
    }
    // What the reservation and the rental order start from: 2024-05-20 09:30, whole
    // amounts with tax added, the rent item RENT priced from the vehicle by calendar
    // days; the items INS (100 a time) and RENT, customer C1 and vehicle AB-1234 (1000 a day).
    void chargeDocumentDay() {
        Clock::fix(QDateTime(QDate(2024, 5, 20), QTime(9, 30)));
        env().set("_xtoday", QDate(2024, 5, 20));
        setting(252, "0");  // whole amounts
        setting(251, "2");
        setting(263, "0");  // tax added
        setting(279, "RENT");
        setting(265, "0");  // the vehicle's prices
        setting(365, "0");  // by calendar days
        const auto dec = [](int v) { return QVariant::fromValue(Decimal(v)); };
        row("rc.costi", {{"itemno", "INS"}, {"itemname", "保險"}, {"amount", dec(100)}, {"unit", "次"}, {"bmark", 1}});
        row("rc.costi", {{"itemno", "RENT"}, {"itemname", "租金"}, {"unit", "天"}, {"amount", dec(0)}});
        row("st.ctm", {{"ctmno", "C1"}, {"ctmname", "大安租車"}, {"tel1", "02-1234"}, {"sex", 2}});
        row("rv.ctmr", {{"carno", "AB-1234"},
                        {"carbrand", "TOYOTA"},
                        {"carsize", "ALTIS"},
                        {"carcap", "1800"},
                        {"dayprice", dec(1000)},
                        {"rentprice", dec(1500)}});
    }
    void put(const QString& field, const QVariant& v) { form->storeValue(header_ + "." + field, v); }
    // 存檔 pressed while another workstation holds every database, its retries
    // cancelled; the answers are scripted by CancelsRetries from here on.
    void saveWhileHeldBusy() {
        cancelRetriesFromNow(ui);
        DatabasesHeldBusy busy(dir.path());
        ASSERT_TRUE(busy.ok()) << busy.error().toStdString();
        click(fw::CmdMenu::Save);
    }
    QStringList messages() const { return shownTexts(*ui); }
    // The charge lines as "item qty price amount".
    QStringList lines() {
        QStringList out;
        db::Cursor& l = form->lines();
        for (l.goTop(); !l.eof(); l.skip())
            out << QString("%1 %2 %3 %4")
                       .arg(l.text("itemno").trimmed(), plainNumber(l.decimal("tradeqty")), plainNumber(l.decimal("saleprice")),
                            plainNumber(l.decimal("gamount")));
        l.goTop();
        return out;
    }

private:
    QString header_;
};

}  // namespace zv::test
