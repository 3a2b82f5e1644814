#include "prints.h"

#include "framework/document/docparts.h"
#include "framework/document/docprint.h"
#include "framework/controls/windowregistry.h"
#include "framework/report/reportquery.h"
#include "framework/report/reportwindow.h"
#include "framework/windows/adjustforms.h"
#include "framework/controls/stdforms.h"

#include "services/db/database.h"
#include "services/interaction.h"
#include "services/runtime.h"

#include <QHash>
#include <QLineEdit>

#include <memory>

namespace zv::repairs {

namespace {

// ---------------------------------------------------------------- the checkout print

// The stored order's fields as the layout reads them.
const std::pair<const char*, const char*> kOrderVariables[] = {
    {"cTradeno", "tradeno"},   {"cCarno", "carno"},       {"dTradedate", "tradedate"}, {"dPoutdate", "poutdate"},
    {"cRvkindno", "rvkindno"}, {"nInmile", "inmile"},     {"cRvchk", "rvchk"},         {"cRvsug", "rvsug"},
    {"nPsamount", "psamount"}, {"nPwamount", "pwamount"}, {"nPdamount", "pdamount"},   {"nAmount", "amount"},
    {"nTax", "tax"},           {"nTamount", "tamount"},   {"nMoneypay", "moneypay"},   {"nDiscount", "discount"},
    {"cSalesno", "salesno"},
};

// The vehicle register's fields of the order's plate; blank for a plate not on file.
const fw::DocumentPrintSpec::Lookup kVehicleLookups[] = {
    {"cIdno", "SELECT idno FROM rv.ctmr WHERE carno = ? LIMIT 1", "carno"},
    {"cAddresss", "SELECT addresss FROM rv.ctmr WHERE carno = ? LIMIT 1", "carno"},
    {"cTel1", "SELECT tel1 FROM rv.ctmr WHERE carno = ? LIMIT 1", "carno"},
    {"cMobtel", "SELECT mobtel FROM rv.ctmr WHERE carno = ? LIMIT 1", "carno"},
    {"cCarbrand", "SELECT carbrand FROM rv.ctmr WHERE carno = ? LIMIT 1", "carno"},
    {"cCarsize", "SELECT carsize FROM rv.ctmr WHERE carno = ? LIMIT 1", "carno"},
    {"cCarcap", "SELECT carcap FROM rv.ctmr WHERE carno = ? LIMIT 1", "carno"},
    {"cColorname", "SELECT colorname FROM rv.ctmr WHERE carno = ? LIMIT 1", "carno"},
    {"cYearno", "SELECT yearno FROM rv.ctmr WHERE carno = ? LIMIT 1", "carno"},
    {"cEngno", "SELECT engno FROM rv.ctmr WHERE carno = ? LIMIT 1", "carno"},
    {"cCarid", "SELECT carid FROM rv.ctmr WHERE carno = ? LIMIT 1", "carno"},
    {"cCardrv", "SELECT cardrv FROM rv.ctmr WHERE carno = ? LIMIT 1", "carno"},
    {"cSalesname", "SELECT salesname FROM st.sales WHERE salesno = ? LIMIT 1", "salesno"},
};

fw::DocumentPrintSpec checkoutPrint() {
    fw::DocumentPrintSpec p{.name = "poutpay",
                            .caption = QStringLiteral("結帳單據列印"),
                            .numberCaption = QStringLiteral("進廠單號"),
                            .numberVariable = "lcTradeno",
                            .layout = "rpoutpay1",
                            // No header view: the stored order prints, never what is typed and not saved.
                            .headerView = {},
                            .table = "outrv",
                            .key = "tradeno",
                            .linesTable = "orvitem"};
    p.variables = {std::begin(kOrderVariables), std::end(kOrderVariables)};
    p.lookups = {std::begin(kVehicleLookups), std::end(kVehicleLookups)};
    p.computed = {
        // The customer the order is charged to by name; the vehicle's owner when the
        // order names none on file.
        {"cCtmname",
         [](const db::Cursor& h) {
             db::Database& db = *Runtime::instance().database();
             const QString charged =
                 h.text("ctmno").trimmed().isEmpty()
                     ? QString()
                     : db.scalar("SELECT ctmname FROM st.ctm WHERE ctmno = ?1 LIMIT 1", {h.text("ctmno").trimmed()}).toString();
             if (!charged.trimmed().isEmpty()) return QVariant(charged);
             return QVariant(
                 db.scalar("SELECT ctmname FROM rv.ctmr WHERE carno = ?1 LIMIT 1", {h.text("carno").trimmed()}).toString());
         }},
        // The open balance of the stored figures, as they are.
        {"nUnpay",
         [](const db::Cursor& h) {
             return QVariant::fromValue(h.decimal("tamount") - h.decimal("moneypay") - h.decimal("discount"));
         }},
        {"dStartdate", [](const db::Cursor& h) {
             db::Statement& s = Runtime::instance().database()->cached("SELECT startdate FROM rv.ctmr WHERE carno = ? LIMIT 1");
             s.bind(1, h.text("carno").trimmed());
             const QDate d = s.step() ? QDate::fromString(s.column(0).toString(), Qt::ISODate) : QDate();
             s.reset();
             return QVariant(d);
         }}};
    // Each line with its goods' name and unit; the filler rows find none.
    p.lineDerived = {fw::lookedUpField(db::C("goodname", 40), "goodno", "SELECT goodname FROM st.goods WHERE goodno = ? LIMIT 1"),
                     fw::lookedUpField(db::C("goodunit", 4), "goodno", "SELECT unit FROM st.goods WHERE goodno = ? LIMIT 1")};
    p.padTo = 20;
    p.padField = "goodno";
    p.padText = QStringLiteral("***以下空白***");
    return p;
}

const QStringList kAdjustOptions{QStringLiteral("報表格式調整(Report)"), QStringLiteral("欄位名稱調整(Screen)"),
                                 QStringLiteral("匯出程式調整(Export)")};

// ---------------------------------------------------------------- the period reports

const db::TableDef& table(const QString& name) { return fw::declaredTable(name); }

fw::ReportQuery periodQuery(const RepairCriteria& c, const QString& tableName, const QString& qualifier = {}) {
    fw::ReportQuery q(table(tableName), qualifier);
    q.dateRange("tradedate", c.from, c.to);
    q.range("ctmno", c.ctmnoFrom, c.ctmnoTo);
    // The plate and the department as typed, exactly: a longer code that begins
    // with them is another vehicle or department.
    if (!c.carno.trimmed().isEmpty()) q.condition(q.column("carno") + " = ?", {c.carno.trimmed()});
    return q;
}

using fw::Preset;
using fw::ReportCriterion;

QVector<ReportCriterion> orderCriteria() {
    return {{.kind = ReportCriterion::DateRange,
             .caption = QStringLiteral("進廠期間 從"),
             .variable = "ldBtradedate",
             .endVariable = "ldEtradedate",
             .table = "outrv",
             .key = "tradedate",
             .begin = Preset::Lowest,
             .end = Preset::Highest},
            // Begins blank: orders of no customer or of a code below the first are listed too.
            {.kind = ReportCriterion::CodeRange,
             .caption = QStringLiteral("車主代號 從"),
             .variable = "lcBctmno",
             .endVariable = "lcEctmno",
             .picker = "seekctm",
             .table = "ctm",
             .key = "ctmno",
             .begin = Preset::Blank,
             .end = Preset::Highest},
            {.kind = ReportCriterion::Code,
             .caption = QStringLiteral("車牌號碼"),
             .variable = "lcCarno",
             .picker = "seekctmr",
             .table = "ctmr",
             .key = "carno",
             .list =
                 [](fw::StdForm& w, QLineEdit& box) {
                     const QString plate = fw::queryChoice(w, "ctmrsfmt", "cCarno", 10);
                     if (!plate.isEmpty()) {
                         box.setText(plate);
                         box.setModified(true);
                     }
                     box.setFocus(Qt::OtherFocusReason);
                 },
             .listTip = QStringLiteral("按右鍵可查詢客戶資料"),
             .listCaption = QStringLiteral(".....")}};
}

RepairCriteria criteriaOf(const fw::ReportRun& run) {
    RepairCriteria c;
    c.from = run.date("ldBtradedate");
    c.to = run.date("ldEtradedate");
    c.ctmnoFrom = run.text("lcBctmno");
    c.ctmnoTo = run.text("lcEctmno");
    c.carno = run.text("lcCarno");
    c.goodnoFrom = run.text("lcBgoodno");
    c.goodnoTo = run.text("lcEgoodno");
    c.deptno = run.text("lcDeptno");
    return c;
}

}  // namespace

std::unique_ptr<db::Cursor> periodOrders(const QString& alias, const RepairCriteria& c) {
    const db::TableDef& outrv = table("outrv");
    const fw::ReportQuery q = periodQuery(c, "outrv");
    return fw::streamQueried(alias, outrv.fields,
                             QString("SELECT %1 FROM rv.outrv%2 ORDER BY tradedate, %3")
                                 .arg(fw::columnList(outrv.fields), q.where(), db::kRecnoColumn),
                             q.values(), outrv.fields);
}

std::unique_ptr<db::Cursor> periodLines(const QString& alias, const RepairCriteria& c) {
    const db::TableDef& orvitem = table("orvitem");
    fw::ReportQuery q = periodQuery(c, "orvitem", "i");
    q.range("goodno", c.goodnoFrom, c.goodnoTo);
    if (!c.deptno.trimmed().isEmpty()) q.condition("i.rvdeptname = ?", {c.deptno.trimmed()});
    const QVector<db::FieldDef> goods = {db::C("goodname", 40), db::C("unit2", 4)};
    const QVector<db::FieldDef> fields = fw::tableFieldsWith("orvitem", goods);
    // The line's unit is the goods record's.
    fw::RowStream how;
    const int unit = orvitem.fieldIndex("unit"), unit2 = int(fields.size()) - 1, name = unit2 - 1,
              code = orvitem.fieldIndex("goodno");
    // A code with no goods record has no name at all (null), not an empty one.
    auto known = std::make_shared<QHash<QString, bool>>();
    how.reads = {"unit2", "goodno"};
    how.countSql = "SELECT count(*) FROM rv.orvitem i" + q.where();
    how.each = [unit, unit2, name, code, known](fw::ResultRow& r) {
        r[unit] = r[unit2];
        const QString goodno = r[code].toString();
        auto it = known->find(goodno);
        if (it == known->end()) {
            db::Statement& onFile = Runtime::instance().database()->cached("SELECT 1 FROM st.goods WHERE goodno = ? LIMIT 1");
            onFile.bind(1, goodno);
            it = known->insert(goodno, onFile.step());
            onFile.reset();
        }
        if (!*it) r[name] = QVariant::fromValue(nullptr);
    };
    // The first goods record of the code; a line whose code has none keeps its row.
    // The period's lines are put in order by their number alone, and each line is
    // read whole with its goods as the report reaches it: the first row is not held
    // up by the whole period's lines looked up and sorted at once. The numbers come
    // from a subquery the database keeps in its order (its LIMIT keeps the ORDER BY)
    // and reads first (the CROSS JOIN), so the lines pass in that order.
    return fw::streamQueried(
        alias, fields,
        QString("SELECT %1, COALESCE(g.goodname, ''), COALESCE(g.unit, '') FROM (SELECT i.%2 AS line FROM rv.orvitem i%3 "
                "ORDER BY i.tradeno, i.%2 LIMIT -1) o CROSS JOIN rv.orvitem i ON i.%2 = o.line "
                "LEFT JOIN st.goods g ON g.%2 = (SELECT MIN(%2) FROM st.goods WHERE goodno = i.goodno)")
            .arg(fw::columnList(orvitem.fields, "i"), db::kRecnoColumn, q.where()),
        q.values(), orvitem.fields + goods, std::move(how));
}

void registerPrints() {
    fw::registerWindowFactory("poutpay", [](const QVariantList& args) -> QWidget* {
        // Opened with the repair order window's report rights (none: every output).
        fw::DocumentPrint w(checkoutPrint(), args.value(0).toString(), nullptr);
        Interaction::current().exec(w, "poutpay");
        return nullptr;
    });
    fw::registerAdjustWindow({"scr_poutpay", QStringLiteral("調整處理視窗"), kAdjustOptions, true, {{{}, "rpoutpay1"}}});

    fw::registerReportWindow({.name = "pdayrvo",
                              .caption = QStringLiteral("期間維修明細表"),
                              .criteria = orderCriteria(),
                              .layouts = {{{}, "rpdayrvo"}},
                              .emptyMessage = QStringLiteral("S 查無資料"),
                              .build = [](fw::ReportRun& run) { return periodOrders(run.alias, criteriaOf(run)); }});

    QVector<ReportCriterion> lineCriteria = orderCriteria();
    lineCriteria << ReportCriterion{.kind = ReportCriterion::CodeRange,
                                    .caption = QStringLiteral("零件代號 從"),
                                    .variable = "lcBgoodno",
                                    .endVariable = "lcEgoodno",
                                    .picker = "seekgood",
                                    .table = "goods",
                                    .key = "goodno",
                                    .begin = Preset::Blank,
                                    .end = Preset::Highest}
                 << ReportCriterion{.kind = ReportCriterion::Code,
                                    .caption = QStringLiteral("維修部門"),
                                    .variable = "lcDeptno",
                                    .picker = "seekdept",
                                    .table = "dept",
                                    .key = "deptno"};
    fw::registerReportWindow({.name = "pdayrvp",
                              .caption = QStringLiteral("期間車輛零件維修明細表"),
                              .criteria = lineCriteria,
                              .layouts = {{{}, "rpdayrvp"}},
                              .emptyMessage = QStringLiteral("S 查無資料"),
                              .build = [](fw::ReportRun& run) { return periodLines(run.alias, criteriaOf(run)); }});
}

}  // namespace zv::repairs
