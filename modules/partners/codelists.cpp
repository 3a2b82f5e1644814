/*
 * Describes the reference lists as data and runs them all through one form class.
 * registerReferenceLists() gives each entry of referenceLists() a window factory under its list
 * name, and the factory opens a ReferenceList built from that entry. The form replaces the grid's
 * Save: prepareSave() first clamps and numbers the rows in the session's cursor, then the default
 * save takes over the same rows. A further list of this sort needs an entry in the table and no
 * class of its own.
 */
#include "codelists.h"

#include "party.h"

#include "framework/controls/windowregistry.h"
#include "services/runtime.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zv::partners {

namespace {

using fw::ColumnSpec;
using fw::CopyKey;

ColumnSpec col(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0) {
    return {field, caption, width, {}, decimalsAt};
}

ColumnSpec checkCol(const QString& field, const QString& caption, int width) {
    ColumnSpec c = col(field, caption, width);
    c.check = true;
    return c;
}

// The rows of a view in list order, without the deleted ones.
template <class F>
void eachRow(db::Cursor& c, F f) {
    // The loop steps the cursor itself, so f may change values but must neither move the cursor
    // nor delete rows; prepareSave() drops rows in a loop of its own for that reason. The cursor
    // ends up behind the last row.
    for (c.goTop(); !c.eof(); c.skip()) f(c);
}

}  // namespace

const QVector<ReferenceListSpec>& referenceLists() {
    // An entry that sets no `numbers` stays at RowNumbers::None and its save leaves `pkno` alone.
    // The lists that do number their rows all have a `pkno` column and CopyKey::Zero, and 0 is the
    // value prepareSave() replaces with a new number. Where `pbrowmark` is given it has one digit
    // for each column, with 0 at `pkno`, so adding a column means adding a digit.
    static const QVector<ReferenceListSpec> l = {
        {.list = {.name = "ctmkind",
                  .caption = QStringLiteral("客戶類別資料建立系統"),
                  .view = "ctmkind_v",
                  .blankKey = "ctmkname",
                  .columns = {col("line_no", QStringLiteral("項次"), 6), col("ctmkname", QStringLiteral("客戶類別名稱"), 30)},
                  .numberRows = true},
         .modal = true},
        {.list = {.name = "idtype",
                  .caption = QStringLiteral("證件類別資料建立系統"),
                  .view = "idtype_v",
                  .blankKey = "idname",
                  .columns = {col("line_no", QStringLiteral("項次"), 6), col("idname", QStringLiteral("證件類別"), 30),
                              col("pkno", QStringLiteral("序"), 6)},
                  .pbrowmark = "110",
                  .numberRows = true,
                  .copyKey = CopyKey::Zero,
                  .ownSession = false},
         .numbers = RowNumbers::AfterDrop,
         .setsEnvironment = true},
        {.list = {.name = "renttype",
                  .caption = QStringLiteral("租車類別資料建立系統"),
                  .view = "renttype_v",
                  .blankKey = "rentname",
                  .columns = {col("line_no", QStringLiteral("項次"), 6), col("rentname", QStringLiteral("類別名稱"), 30),
                              col("pkno", QStringLiteral("序"), 6)},
                  .pbrowmark = "110",
                  .numberRows = true,
                  .copyKey = CopyKey::Zero,
                  .ownSession = false},
         .numbers = RowNumbers::AfterDrop,
         .setsEnvironment = true},
        {.list = {.name = "dept",
                  .caption = QStringLiteral("部門基本資料管理系統"),
                  .view = "dept_v",
                  .blankKey = "deptno",
                  .columns = {col("deptno", QStringLiteral("部門代號"), 10),
                              col("deptname", QStringLiteral("部 門 名 稱"), 30)}}},
        {.list = {.name = "costi",
                  .caption = QStringLiteral("費用科目基本資料建立"),
                  .view = "costi_v",
                  .blankKey = "itemno",
                  .columns = {col("itemno", QStringLiteral("科目代號"), 10), col("itemname", QStringLiteral("科目名稱 "), 30),
                              col("amount", QStringLiteral("金額"), 14, 251), col("unit", QStringLiteral("單位"), 4),
                              col("rem", QStringLiteral("備註"), 30), checkCol("bmark", QStringLiteral("預設"), 4),
                              col("pkno", QStringLiteral("序"), 6)},
                  .pbrowmark = "1111110",
                  .adjust = true,
                  .copyKey = CopyKey::Zero},
         .numbers = RowNumbers::BeforeDrop,
         .modal = true},
        {.list = {.name = "carkind",
                  .caption = QStringLiteral("車輛類別建立系統"),
                  .view = "carkind_v",
                  .blankKey = "ckdno",
                  .columns = {col("ckdno", QStringLiteral("車輛代號"), 10), col("ckdname", QStringLiteral("車輛種類"), 20),
                              col("carchktype", QStringLiteral("驗車方式"), 6)},
                  .adjust = true,
                  .ownSession = false},
         .clampField = "carchktype",
         .legend = {QStringLiteral("[1]滿五年一年一次,十年以上一年二次."), QStringLiteral("[2]每年一次,五年以上一年二次."),
                    QStringLiteral("[3]每年一次.")}},
        {.list = {.name = "colortype",
                  .caption = QStringLiteral("顏色資料建立系統"),
                  .view = "colortype_v",
                  .blankKey = "colorno",
                  .columns = {col("colorno", QStringLiteral("顏色代號"), 10), col("colorname", QStringLiteral("顏色"), 20)},
                  .ownSession = false}},
        {.list = {.name = "caroil",
                  .caption = QStringLiteral("機油資料建立系統"),
                  .view = "caroil_v",
                  .blankKey = "oilno",
                  .columns = {col("oilno", QStringLiteral("機油代號"), 10), col("oilname", QStringLiteral("機油名稱"), 20),
                              col("unit", QStringLiteral("單位"), 4)},
                  .ownSession = false}},
        {.list = {.name = "curtype",
                  .caption = QStringLiteral("幣別資料建立"),
                  .view = "cur_v",
                  .blankKey = "curtype",
                  .columns = {col("curtype", QStringLiteral("幣別代號"), 6), col("exrate", QStringLiteral("匯        率"), 10),
                              col("curname", QStringLiteral("幣別名稱"), 10), col("datadate", QStringLiteral("更新日期"), 10),
                              col("pkno", QStringLiteral("序"), 6)},
                  .pbrowmark = "11100",
                  .copyKey = CopyKey::Zero,
                  .helpTopic = "CH09"},
         .numbers = RowNumbers::BeforeDrop},
        {.list = {.name = "stock",
                  .caption = QStringLiteral("庫別資料建立"),
                  .view = "stock_v",
                  .blankKey = "stno",
                  .columns = {col("stno", QStringLiteral("庫別代號  "), 10),
                              col("stname", QStringLiteral("庫   別   名   稱"), 20), col("pkno", QStringLiteral("序"), 6)},
                  .pbrowmark = "110",
                  .copyKey = CopyKey::Zero,
                  .helpTopic = "CH08"},
         .numbers = RowNumbers::BeforeDrop},
    };
    return l;
}

// The base is built from the parameter because `spec_` does not exist yet at that point. The save
// steps read the copy in `spec_`, so they do not need the caller's spec to stay alive.
ReferenceList::ReferenceList(const ReferenceListSpec& spec, QWidget* parent) : CodeListForm(spec.list, parent), spec_(spec) {
    // A list with a session of its own has set the environment with it.
    if (spec.setsEnvironment) zv::init(2);
    // The legend lines are joined into one label text, three blanks apart, and the label goes into
    // the layout the base has already given form1().
    if (!spec.legend.isEmpty()) {
        auto* legend = new QLabel(spec.legend.join("   "), form1());
        legend->setObjectName("Label1");
        form1()->layout()->addWidget(legend);
    }
    // The handler takes the place of the default save, so it has to run that itself, and only
    // after prepareSave(): numbers set later would miss the rows being written.
    group()->setHandler(fw::CmdMenu2::Save, [this] {
        prepareSave();
        group()->runDefault(fw::CmdMenu2::Save);
    });
}

db::Cursor& ReferenceList::rows() { return session().at(alias()); }

// The order of the steps decides the numbers. Take rows with `pkno` 4, 0 (blank row) and 0: the
// highest is 4. With AfterDrop the blank row goes first and the last row gets 5; with BeforeDrop
// the blank row takes 5 and the last row gets 6, which leaves a gap once the blank row is dropped.
void ReferenceList::prepareSave() {
    db::Cursor& c = rows();
    if (!spec_.clampField.isEmpty())
        eachRow(c, [&](db::Cursor& r) {
            // A value outside 0 to 3 becomes 0, not the nearest limit: 7 and -1 both end as 0,
            // while 3 stays.
            const qint64 v = r.integer(spec_.clampField);
            if (v < 0 || v > 3) r.setValue(spec_.clampField, 0);
        });
    if (spec_.numbers == RowNumbers::None) return;
    qint64 highest = 0;
    // Read before blank rows are dropped, so the number of a dropped row is not given out again in
    // this save: a blank row holding the highest number 9 still makes the next one 10.
    eachRow(c, [&](db::Cursor& r) { highest = std::max(highest, r.integer("pkno")); });
    if (spec_.numbers == RowNumbers::AfterDrop) {
        const auto blank = fw::CmdMenu2::blankField(spec_.list.blankKey);
        // The loop relies on deleteRow() leaving the cursor on the row that follows; a skip after
        // it would pass that row by unchecked.
        for (c.goTop(); !c.eof();) {
            if (blank(c)) c.deleteRow();
            else c.skip();
        }
    }
    eachRow(c, [&](db::Cursor& r) {
        // Only rows at 0 are numbered, in list order; numbers already given stay. In a list
        // without any numbers the first row gets 1.
        if (r.integer("pkno") == 0) r.setValue("pkno", ++highest);
    });
    // Numbering has left the cursor behind the last row, so it is put back on the first before the
    // default save runs.
    c.goTop();
}

void registerReferenceLists() {
    for (const ReferenceListSpec& s : referenceLists())
        fw::registerWindowFactory(s.list.name, [s](const QVariantList& args) -> QWidget* {
            // The factory holds its own copy of the spec, and each call makes a new form without a
            // parent.
            return fw::openWindowSet(new ReferenceList(s), args, s.modal);
        });
}

}  // namespace zv::partners
