/*
 * Builds what the form tests work on: the definitions of databases st and rv, their tables and
 * pickers, a document window made from a spec, and helpers that act as the user. SetUp declares
 * the tables, documents() fills them by direct SQL, and window() then opens a LineWindow on the
 * first document; rows inserted later are not in its cursors until these are queried again. The
 * input helpers send Qt events straight to a widget, while pickRow prepares the answer to a picker
 * before the test opens it.
 */
#include "formsfixture.h"

#include "framework/data/docviews.h"
#include "framework/controls/pickers.h"

#include "services/db/cursor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace zv::test {

using namespace db;

namespace {

// The seek views differ in name, table, key and order alone; the other members keep one setting.
// KeyAtLeast gives the rows from the sought key onwards, so a picker can start at what was typed.
ViewDef seekView(const QString& name, const QString& table, const QString& key, QStringList order) {
    return {name, ViewFamily::Seek, table, {}, ViewRows::KeyAtLeast, key, {}, std::move(order), {}, false, {}};
}

// The order matters: the definitions go into the global catalog first, because ensureTables below
// takes each database's definition from there to create its tables.
void declare() {
    // The customers, goods and phrases of database st, with the fields the tests use.
    Catalog::global().add(
        {"st",
         {{"st", "ctm", {C("ctmno", 10), C("ctmname", 50)}, {{"ctmn", "ctmno", {"ctmno"}}}},
          {"st", "goods", {C("goodno", 20), C("goodname", 40)}, {{"goodn", "goodno", {"goodno"}}}},
          {"st", "phmst", {C("phmstno", 40), I("imaxno"), D("datadate")}, {{"phmstn", "phmstno", {"phmstno"}, true}}},
          {"st",
           "phrase",
           {C("phraseno", 20), C("phrasename", 60), C("phmstno", 40), I("pkno")},
           {{"phrasen", "phmstno + STR(pkno, 10)", {"phmstno", "pkno"}}}}},
         {seekView("ctm_sv", "ctm", "ctmno", {"ctmno"}), seekView("goods_sv", "goods", "goodno", {"goodno"}),
          seekView("phrase_sv", "phrase", "phraseno", {})}});
    // xline_v hangs on xdoc_v: it holds the lines whose docno equals that of the header's current
    // row. It is sorted by line_no but keyed by docno and pkno, so a line can be renumbered and
    // still be the same row. The index on xcode is unique, which lets a test provoke a duplicate.
    Catalog::global().add(
        {"rv",
         {{"rv",
           "xdoc",
           {C("docno", 10), C("ctmno", 10), C("carstate", 60), M("remark"), N("amt", 14, 2), D("datadate"), I("imaxno")},
           {{"xdocn", "docno", {"docno"}, true}}},
          {"rv",
           "xline",
           {C("docno", 10), N("line_no", 3), I("pkno"), C("goodno", 20), N("qty", 10, 2), M("note"), D("datadate")},
           {}},
          {"rv", "xcode", {C("code", 10), C("name", 20)}, {{"xcoden", "code", {"code"}, true}}}},
         {{"xdoc_v", ViewFamily::Edit, "xdoc", {}, ViewRows::All, {}, {}, {"docno"}, {"docno"}, true, {}},
          {"xdoc_sv", ViewFamily::Seek, "xdoc", {}, ViewRows::KeyAtLeast, "docno", {}, {"docno"}, {}, false, {}},
          {"xline_v",
           ViewFamily::Edit,
           "xline",
           {},
           ViewRows::KeyEquals,
           "docno",
           "xdoc_v",
           {"line_no"},
           {"docno", "pkno"},
           true,
           {}},
          {"xcode_v", ViewFamily::Edit, "xcode", {}, ViewRows::All, {}, {}, {"code"}, {"code"}, true, {}}}});
    Database& db = *Runtime::instance().database();
    for (const char* n : {"st", "rv"}) db.ensureTables(*Catalog::global().database(n));
    // The pickers of the tables, as their modules declare them.
    fw::registerSeekPicker({"seekctm",
                            QStringLiteral("客戶選擇視窗"),
                            "ctm_sv",
                            {{"ctmno", QStringLiteral("客戶代號"), 10, {}}, {"ctmname", QStringLiteral("客戶名稱"), 20, {}}}});
    fw::registerSeekPicker({"seekgoods",
                            QStringLiteral("商品選擇視窗"),
                            "goods_sv",
                            {{"goodno", QStringLiteral("商品編號"), 12, {}}, {"goodname", QStringLiteral("商品名稱"), 20, {}}}});
    fw::registerSeekPicker(
        {"seekxdoc", QStringLiteral("單據選擇視窗"), "xdoc_sv", {{"docno", QStringLiteral("單據號碼"), 10, {}}}});
}

// Describes the test window to EntryForm. The names given to the controls are the paths by which
// LineWindow finds them, so a renamed control must be renamed there too. The document number's box
// comes from .key and has no entry among the fields; it is found as Fgetkey1.
fw::EntrySpec lineWindowSpec() {
    using fw::FieldKind;
    // Ties the goods cell to its picker: the form seekgoods over table goods, with key goodno and
    // the index goodn, all declared above.
    const QVariantMap goodsCell{
        {"pshowform", "seekgoods"}, {"pshowselect", "goods"}, {"pshowkey", "goodno"}, {"pshoworder", "goodn"}};
    return {.name = "xdocwin",
            .caption = QStringLiteral("測試出租單"),
            .header = "xdoc_v",
            .details = {"xline_v"},
            .key = "docno",
            .keyCaption = QStringLiteral("單據號碼"),
            .fields = {{.name = "Fgetkey2",
                        .caption = QStringLiteral("客戶代號"),
                        .source = "xdoc_v.ctmno",
                        .kind = FieldKind::Key,
                        .props = {{"pshowform", "seekctm"}}},
                       {.name = "Stextbox1",
                        .caption = QStringLiteral("金額"),
                        .source = "xdoc_v.amt",
                        .kind = FieldKind::Bare,
                        .column = 1,
                        .width = 12},
                       {.name = "Getkey1",
                        .caption = QStringLiteral("車況說明"),
                        .source = "xdoc_v.carstate",
                        .kind = FieldKind::Input,
                        .row = 1,
                        .width = 30,
                        .props = {{"penablephrase", true}}},
                       {.name = "Textget1",
                        .caption = QStringLiteral("備註"),
                        .source = "xdoc_v.remark",
                        .kind = FieldKind::Memo,
                        .row = 2,
                        .props = {{"penablephrase", true}}}},
            .keyPicker = "seekxdoc",
            .grids = {{"Xbrowse1",
                       "xline_v",
                       {{"line_no", QStringLiteral("項次"), 4, {}},
                        {"goodno", QStringLiteral("商品編號"), 14, goodsCell},
                        {"qty", QStringLiteral("數量"), 8, {}, 250},
                        {"note", QStringLiteral("說明"), 24, {}}},
                       "0111",
                       "111"}}};
}

// Finds a control by its dotted path, such as "Fgetkey1.Text1" for the box inside a key field. An
// object of another type than T gives null, so path and type must both agree with the spec.
template <class T>
T* child(QWidget* root, const QString& path) {
    return dynamic_cast<T*>(objectAtPath(root, path));
}

}  // namespace

// EntryForm's constructor has built the controls and cursors from the spec by the time this body
// runs, so they can be looked up here. The pointers are shortcuts into the window and must not be
// used after it is gone.
LineWindow::LineWindow() : EntryForm(lineWindowSpec()) {
    number = child<fw::KeyBox>(form1(), "Fgetkey1.Text1");
    customer = child<fw::KeyBox>(form1(), "Fgetkey2.Text1");
    state = child<fw::GetKey>(form1(), "Getkey1");
    remark = child<fw::TextGet>(form1(), "Textget1");
    amount = child<fw::STextBox>(form1(), "Stextbox1");
    lines = child<fw::XBrowse>(form1(), "Xbrowse1");
    hdr = &headerCursor();
    line = session().cursor("xline_v");
}

// The base class goes first, since declare() creates its tables in the runtime's database.
void FormsTest::SetUp() {
    RuntimeTest::SetUp();
    declare();
}

void FormsTest::exec(const QString& sql, const QVariantList& params) { Runtime::instance().database()->exec(sql, params); }

QVariant FormsTest::scalar(const QString& sql, const QVariantList& params) {
    return Runtime::instance().database()->scalar(sql, params);
}

// Numbers and keys of the lines are kept apart so that a test can tell them from each other: with
// lineCount 2, D1 gets 1:A with pkno 11 and 2:B with pkno 12, and imaxno is 12, the last pkno
// given out. D2 gets the same counter but no lines. The goods letters suffice for 26 lines.
void FormsTest::documents(int lineCount) {
    for (const char* d : {"D1", "D2"}) exec("INSERT INTO rv.xdoc (docno, imaxno) VALUES (?, ?)", {d, 10 + lineCount});
    for (int i = 1; i <= lineCount; ++i)
        exec("INSERT INTO rv.xline (docno, line_no, pkno, goodno) VALUES ('D1', ?, ?, ?)",
             {i, 10 + i, QString(QChar('A' + i - 1))});
}

// Call documents() first if the window is to show any. The header is queried before opening, as
// its rows came in by direct SQL; the lines follow, because they are chosen by the header's
// current docno; refresh then shows both. The pending events are run so that showing and
// activation are done when the caller, who owns the window, gets it.
std::unique_ptr<LineWindow> FormsTest::window() {
    auto w = std::make_unique<LineWindow>();
    w->hdr->requery();
    w->open({1, 1});
    fw::requeryDetails(w->session(), {"xline_v"});
    w->refresh();
    w->resize(760, 460);
    w->activateWindow();
    QApplication::processEvents();
    return w;
}

// The box is given the focus first, so that it really has one to lose and its leave handling runs.
// The Tab reason makes the move look like one by keyboard.
void FormsTest::leave(QWidget* box, QWidget* other) {
    box->setFocus(Qt::OtherFocusReason);
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

// Sends the key press alone, without a release, straight to the widget whether or not it has the
// focus. sendEvent returns when the event has been handled, so results can be checked at once.
void FormsTest::key(QWidget* w, int k, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

void FormsTest::doubleClick(QWidget* w) {
    const QPointF p(w->rect().center());
    QMouseEvent e(QEvent::MouseButtonDblClick, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Row and column count from 1, as in the cursors: (1, 1) is model index (0, 0). The cell must be
// scrolled into sight, since its position is used as the place of the click. The events go to the
// viewport, in whose coordinates visualRect answers.
void FormsTest::doubleClick(QAbstractItemView* view, int row, int column) {
    const QPointF p(view->visualRect(view->model()->index(row - 1, column - 1)).center());
    QWidget* vp = view->viewport();
    // A Qt item view takes a double click as such when the same cell was pressed before it; a lone
    // double-click event would be treated as a press. Hence the full sequence.
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
        // The held buttons are those after the event, so a release reports none while a press and
        // a double click report the left one.
        QMouseEvent e(type, p, vp->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }
}

// Must be called before the action that opens the picker: the function handed over runs later,
// when the dialog is up. That is why row is captured by value.
void FormsTest::pickRow(const QString& picker, int row) {
    ui->onDialog(picker, [row](QDialog& d) {
        auto* grid = d.findChild<fw::ShowGrid*>();
        if (row == 0) {
            grid->cancelButton()->click();
        } else {
            // The row is made current first, as OK takes the current row. The button's click
            // closes the dialog, and its result is what the caller of the picker sees.
            grid->grid()->activate(row, 1);
            grid->okButton()->click();
        }
        return d.result();
    });
}

// Walks the whole cursor and puts it back where it stood, so a test can look at the rows in
// mid-action. From record 3 of 4 the loop runs to the end and go(3) returns; a cursor that was at
// its end is simply left there. No rows give an empty string.
QString rowsOf(db::Cursor& c) {
    QStringList out;
    const int recno = c.recno();
    const bool eof = c.eof();
    for (c.goTop(); !c.eof(); c.skip()) out << QString("%1:%2").arg(c.decimal("line_no").toString(0), c.text("goodno"));
    if (!eof) c.go(recno);
    return out.join(' ');
}

}  // namespace zv::test
