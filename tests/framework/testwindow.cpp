/*
 * Supplies the tables, views and entry window that framework tests work on: a header table with
 * two line tables under it. declareFrameworkFixture enters them in the global catalog and should
 * come first, because the form refers to the views by name. A TestWindow then passes the result of
 * specOf to EntryForm and keeps the finished controls and cursors in members, where tests can
 * reach them directly.
 */
#include "testwindow.h"

namespace zv::test {

using namespace db;

void declareFrameworkFixture() {
    Catalog::global().add({"st",
                           {{"st", "fdoc", {C("docno", 10), C("name", 20), N("amt", 14, 2), L("flag")}, {}}},
                           {{"fdoc_v", ViewFamily::Edit, "fdoc", {}, ViewRows::All, {}, {}, {"docno"}, {"docno"}, true, {}}}});
    // Both line views take the rows whose docno equals that of fdoc_v, so they follow the header;
    // the key adds pkno to tell lines of one document apart.
    Catalog::global().add(
        {"rc",
         {{"rc", "fline", {C("docno", 10), N("pkno", 5), C("item", 10)}, {}},
          {"rc", "fline2", {C("docno", 10), N("pkno", 5), C("memo", 10)}, {{"fline2m", "memo", {"memo"}, true}}}},
         {{"fline_v",
           ViewFamily::Edit,
           "fline",
           {},
           ViewRows::KeyEquals,
           "docno",
           "fdoc_v",
           {"docno", "pkno"},
           {"docno", "pkno"},
           true,
           {}},
          {"fline2_v",
           ViewFamily::Edit,
           "fline2",
           {},
           ViewRows::KeyEquals,
           "docno",
           "fdoc_v",
           {"docno", "pkno"},
           {"docno", "pkno"},
           true,
           {}}}});
}

namespace {
// Without lines the details list stays empty and the form covers the header alone.
fw::EntrySpec specOf(bool withLines, const QString& name, const QStringList& serverTables) {
    fw::EntrySpec spec{.name = name,
                       .caption = QStringLiteral("測試單據"),
                       .header = "fdoc_v",
                       .details = withLines ? QStringList{"fline_v", "fline2_v"} : QStringList{},
                       .key = "docno",
                       .keyCaption = QStringLiteral("單據號碼"),
                       .fields = {{.name = "Getkey1", .caption = QStringLiteral("客戶名稱"), .source = "fdoc_v.name"},
                                  {.name = "Text3", .caption = QStringLiteral("金額"), .source = "fdoc_v.amt", .column = 1},
                                  {.name = "Check1",
                                   .caption = QStringLiteral("已確認"),
                                   .source = "fdoc_v.flag",
                                   .kind = fw::FieldKind::Check,
                                   .row = 1}}};
    spec.serverTables = serverTables;
    return spec;
}
}  // namespace

TestWindow::TestWindow(bool withLines, const QString& n, const QStringList& serverTables)
    : EntryForm(specOf(withLines, n, serverTables)) {
    bar = EntryForm::bar();
    nav = navigator();
    // The key box is not among the listed fields; it is looked up inside Fgetkey1. A control of
    // another class would leave the member null.
    key = qobject_cast<fw::BoundLineEdit*>(control("Fgetkey1.Text1"));
    name = qobject_cast<fw::BoundLineEdit*>(control("Getkey1"));
    flag = qobject_cast<fw::ChkBox*>(control("Check1"));
    hdr = &headerCursor();
    lines = session().cursor("fline_v");
    lines2 = session().cursor("fline2_v");
}

}  // namespace zv::test
