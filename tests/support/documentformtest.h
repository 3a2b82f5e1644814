#pragma once
// A started program with one document window of type Form open on it, and the
// steps a test takes in it as a clerk would: the command bar's buttons, a box typed
// into and left, a header value stored, the messages shown and the charge lines read.
#include "busyholder.h"
#include "databases.h"
#include "runtimefixture.h"

#include "framework/cmdmenu.h"
#include "framework/cursorgrid.h"
#include "framework/entryform.h"
#include "framework/xbrowse.h"
#include "schema/schema.h"
#include "schema/st/rows.h"
#include "services/db/database.h"
#include "services/settings.h"
#include "services/text.h"

#include <QApplication>
#include <QLineEdit>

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

template <class Form>
class DocumentFormTest : public RuntimeTest {
protected:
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
    void row(const QString& qualified, const QVariantMap& fields) {
        db::Database& db = *Runtime::instance().database();
        const db::TableDef* t = db::Catalog::global().database(qualified.section('.', 0, 0))->table(qualified.section('.', 1));
        db::Transaction tx(db);
        schema::appendRow(db, *t, fields.keys(), fields.values());
        tx.commit();
    }
    QVariant scalar(const QString& sql) { return Runtime::instance().database()->scalar(sql, {}); }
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
    void put(const QString& field, const QVariant& v) { form->storeValue(header_ + "." + field, v); }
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
    // 存檔 pressed while another workstation holds every database, its retries
    // cancelled; the answers are scripted by CancelsRetries from here on.
    void saveWhileHeldBusy() {
        auto answers = std::make_shared<CancelsRetries>();
        Interaction::install(answers);
        ui = answers;
        Runtime::instance().database()->setBusyTimeout(0);
        DatabasesHeldBusy busy(dir.path());
        ASSERT_TRUE(busy.ok()) << busy.error().toStdString();
        click(fw::CmdMenu::Save);
    }
    QStringList messages() const {
        QStringList out;
        for (const Message& m : ui->shown) out << m.text;
        return out;
    }
    // The charge lines as "item qty price amount".
    QStringList lines() {
        QStringList out;
        db::Cursor& l = form->lines();
        for (l.goTop(); !l.eof(); l.skip())
            out << QString("%1 %2 %3 %4").arg(l.text("itemno").trimmed(), plainNumber(l.decimal("tradeqty")),
                                             plainNumber(l.decimal("saleprice")), plainNumber(l.decimal("gamount")));
        l.goTop();
        return out;
    }
    Form* form = nullptr;

private:
    QString header_;
};

}  // namespace zv::test
