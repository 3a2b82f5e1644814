/*
 * Registers the module's report, print and layout-adjusting windows under the names by which they
 * are opened. A period report is a description: its criteria store their input under variable
 * names, and its build function reads them back from the run by the same names. Building selects
 * the period's rows from the table first and then thins them out in memory by the remaining
 * criteria. The print of a single message goes another way, through a dialog that runs inside its
 * window factory.
 */
#include "reports.h"

#include "framework/document/docprint.h"
#include "framework/controls/windowregistry.h"
#include "framework/report/reportwindow.h"
#include "framework/windows/adjustforms.h"
#include "framework/controls/pickparts.h"

#include "services/interaction.h"

namespace zv::communication {

namespace {

using fw::ReportCriterion;
using fw::ReportRun;

const QString kBlankIsAll = QStringLiteral("(空白表全部)");

// Shared by both reports, which differ only in the caption. The variable passed in must be the
// name the build function asks for, here "lcSalesno".
ReportCriterion staff(const QString& caption, const QString& variable) {
    return {.kind = ReportCriterion::Code,
            .caption = caption,
            .variable = variable,
            .picker = "seeksales",
            .table = "sales",
            .key = "salesno",
            .note = kBlankIsAll};
}

// The period's rows of `table`, in date and number order (the dates as dates, so a
// January never comes before the December before it).
std::unique_ptr<db::Cursor> periodRows(ReportRun& r, const QString& table) {
    fw::RowQuery q{table, {}, {}, {}, {"tradedate", "tradeno"}};
    // These two names are the variable and endVariable of the date criterion, so a report using
    // this helper must declare its period under them.
    fw::addRange(q.where, "tradedate", r.value("dBdate"), r.value("dEdate"));
    // The cursor takes the run's alias and passes to the caller, who narrows it and returns it as
    // the report's data.
    return fw::selectRows(r.alias, q);
}

// Opens with today as both ends of the period, so an unchanged window lists only today's items.
fw::ReportWindowSpec todoReport() {
    return {
        .name = "pdwkmsg",
        .caption = QStringLiteral("期間待辦明細列印"),
        .criteria = {{.kind = ReportCriterion::DateRange,
                      .caption = QStringLiteral("待辦期間 從"),
                      .variable = "dBdate",
                      .endVariable = "dEdate",
                      .begin = fw::Preset::Today,
                      .end = fw::Preset::Today},
                     staff(QStringLiteral("處理人員"), "lcSalesno"),
                     {.kind = ReportCriterion::Text, .caption = QStringLiteral("待辦主旨"), .variable = "lcWksub", .width = 40}},
        .layouts = {{{}, "rpdwkmsg"}},
        .emptyMessage = QStringLiteral("S無資料"),
        .build = [](ReportRun& r) {
            auto rows = periodRows(r, "wkmsg");
            const QString salesno = r.text("lcSalesno"), subject = r.text("lcWksub");
            // A row must pass both tests. A blank staff code lets every row through, and the
            // stored code is trimmed because the comparison is for equality.
            fw::keepRows(*rows, [&](const db::Cursor& c) {
                return (salesno.isEmpty() || c.text("salesno").trimmed() == salesno) &&
                       fw::containsTyped(c.text("wksub"), subject);
            });
            return rows;
        }};
}

// The period is preset from the lowest to the highest tradedate in svevent, so it spans all
// messages until narrowed.
fw::ReportWindowSpec messageReport() {
    return {.name = "pdaymsg",
            .caption = QStringLiteral("期間留言明細表"),
            .criteria = {{.kind = ReportCriterion::DateRange,
                          .caption = QStringLiteral("查詢期間 從"),
                          .variable = "dBdate",
                          .endVariable = "dEdate",
                          .table = "svevent",
                          .key = "tradedate",
                          .begin = fw::Preset::Lowest,
                          .end = fw::Preset::Highest},
                         {.kind = ReportCriterion::Text,
                          .caption = QStringLiteral("客戶名稱"),
                          .variable = "lcCtmname",
                          .width = 50,
                          .note = kBlankIsAll},
                         staff(QStringLiteral("轉交人員"), "lcSalesno"),
                         {.kind = ReportCriterion::Options,
                          .caption = QStringLiteral("資料型態"),
                          .variable = "lnClsmark",
                          .initial = 1,
                          .options = {QStringLiteral("結案"), QStringLiteral("未結"), QStringLiteral("全部")}}},
            .layouts = {{{}, "rpdaymsg"}},
            .emptyMessage = QStringLiteral("S此期間內沒有資料"),
            .build = [](ReportRun& r) {
                auto rows = periodRows(r, "svevent");
                const QString name = r.text("lcCtmname"), salesno = r.text("lcSalesno");
                const int kind = r.number("lnClsmark");
                fw::keepRows(*rows, [&](const db::Cursor& c) {
                    // The whole trimmed name must match, unlike the subject in the to-do report,
                    // where a part is enough.
                    if (!name.isEmpty() && c.text("ctmname").trimmed() != name) return false;
                    if (!salesno.isEmpty() && c.text("salesno").trimmed() != salesno) return false;
                    // Any value other than zero counts as closed, not just 1.
                    const bool closed = !c.decimal("clsmark").isZero();
                    // The number follows the order of the options, counted from 1: 1 keeps closed
                    // rows, 2 open rows and 3 both. A row with clsmark 0 therefore shows under 2
                    // and 3, but not under the initial choice 1. Reordering the options means
                    // changing this test.
                    return kind == 3 || (kind == 1 ? closed : !closed);
                });
                return rows;
            }};
}

}  // namespace

void registerCommunicationReports() {
    for (const char* w : {"wkmsg", "svevent", "wkregistry", "registry"}) fw::registerAdjustWindow(fw::entryAdjust(w));
    // Names the same layout as the print dialog registered below; the two must stay in step for
    // adjustments to reach the printed message.
    fw::registerAdjustWindow(fw::printAdjust("psvevent", {{{}, "rpsvevent"}}));
    fw::registerReportWindow(todoReport());
    fw::registerReportWindow(messageReport());
    // One message as last saved, with the message window's report rights.
    fw::registerWindowFactory("psvevent", [](const QVariantList& args) -> QWidget* {
        // The same table serves as header and as lines, since a message is a single record. A call
        // without arguments gives an empty number.
        fw::DocumentPrint w({.name = "psvevent",
                             .caption = QStringLiteral("留言記錄列印"),
                             .numberCaption = QStringLiteral("留言單號"),
                             .numberVariable = "lcTradeno",
                             .layout = "rpsvevent",
                             .table = "svevent",
                             .key = "tradeno",
                             .linesTable = "svevent"},
                            args.value(0).toString(), nullptr);
        // The dialog is a local object that must be finished before the factory returns, hence the
        // null result: no window is left to show.
        Interaction::current().exec(w, "psvevent");
        return nullptr;
    });
}

}  // namespace zv::communication
