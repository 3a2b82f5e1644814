#include "testwindow.h"


namespace zv::test {

using namespace db;

void declareFrameworkFixture() {
    Catalog::global().add({"st",
                           {{"st", "fdoc", {C("docno", 10), C("name", 20), N("amt", 14, 2), L("flag")}, {}}},
                           {{"fdoc_v", ViewFamily::Edit, "fdoc", {}, ViewRows::All, {}, {}, {"docno"}, {"docno"}, true, {}}}});
    Catalog::global().add(
        {"rc",
         {{"rc", "fline", {C("docno", 10), N("pkno", 5), C("item", 10)}, {}},
          {"rc", "fline2", {C("docno", 10), N("pkno", 5), C("memo", 10)}, {{"fline2m", "memo", {"memo"}, true}}}},
         {{"fline_v", ViewFamily::Edit, "fline", {}, ViewRows::KeyEquals, "docno", "fdoc_v", {"docno", "pkno"},
           {"docno", "pkno"}, true, {}},
          {"fline2_v", ViewFamily::Edit, "fline2", {}, ViewRows::KeyEquals, "docno", "fdoc_v", {"docno", "pkno"},
           {"docno", "pkno"}, true, {}}}});
}

namespace {
fw::EntrySpec specOf(bool withLines, const QString& name) {
    return {name,
            QStringLiteral("測試單據"),
            true,
            "fdoc_v",
            withLines ? QStringList{"fline_v", "fline2_v"} : QStringList{},
            "docno",
            QStringLiteral("單據號碼"),
            {{"Getkey1", QStringLiteral("客戶名稱"), "fdoc_v.name", fw::FieldKind::Text, 0, 0},
             {"Text3", QStringLiteral("金額"), "fdoc_v.amt", fw::FieldKind::Text, 0, 1},
             {"Check1", QStringLiteral("已確認"), "fdoc_v.flag", fw::FieldKind::Check, 1, 0}}};
}
}  // namespace

TestWindow::TestWindow(bool withLines, const QString& n) : EntryForm(specOf(withLines, n)) {
    bar = EntryForm::bar();
    nav = navigator();
    key = qobject_cast<fw::BoundLineEdit*>(control("Fgetkey1.Text1"));
    name = qobject_cast<fw::BoundLineEdit*>(control("Getkey1"));
    flag = qobject_cast<fw::ChkBox*>(control("Check1"));
    hdr = &headerCursor();
    lines = session().cursor("fline_v");
    lines2 = session().cursor("fline2_v");
}

}  // namespace zv::test
