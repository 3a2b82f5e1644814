// The cash book's report windows: each a declaration of its criteria, layout and the
// result table it builds (cashreports.h), over the report window of the framework.
#include "cashreports.h"
#include "entries.h"

#include "framework/document/docprint.h"
#include "framework/report/reportwindow.h"
#include "framework/controls/windowregistry.h"
#include "framework/windows/adjustforms.h"

#include "services/env.h"
#include "services/formats.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

namespace zv::cashbook {

namespace {

using fw::Preset;
using fw::ReportCriterion;
using fw::ReportRun;

const QString kAllCustomers = QStringLiteral("(空白表示全部)");

// A period whose boxes start at the earliest and the latest date of `table`.
ReportCriterion period(const QString& caption, const QString& from, const QString& to, const QString& table) {
    // The names in `from` and `to` are the variables the build later reads with run.date, so a
    // window and its build must use the same ones. `table` serves the starting dates only: the
    // pcashd window takes them from `cash`, while its rows come from the lines.
    return {.kind = ReportCriterion::DateRange,
            .caption = caption,
            .variable = from,
            .endVariable = to,
            .table = table,
            .key = "datadate",
            .begin = Preset::Lowest,
            .end = Preset::Highest};
}
// The accounts, from the lowest code on file to the highest.
ReportCriterion accounts(const QString& from, const QString& to) {
    // Starting at both extremes lets an untouched range cover the accounts on file. The upper end
    // matters most, because the selection compares whole texts and a blank upper end would admit
    // only blank codes.
    return {.kind = ReportCriterion::CodeRange,
            .caption = QStringLiteral("科目代號 從"),
            .variable = from,
            .endVariable = to,
            .picker = "seekcosti",
            .table = "costi",
            .key = "itemno",
            .begin = Preset::Lowest,
            .end = Preset::Highest};
}
ReportCriterion customer(const QString& note = kAllCustomers) {
    return {.kind = ReportCriterion::Code,
            .caption = QStringLiteral("客戶代號"),
            .variable = "cCtmno",
            .picker = "seekctm",
            .table = "ctm",
            .key = "ctmno",
            .note = note};
}

// Trimming first gives a code the same result whether or not it already carries blanks: "A01" and
// "A01  " both become "A01" and seven blanks.
QString padded(const QString& code) { return text::big5Pad(code.trimmed(), 10); }

// The account range and customer as the layouts read them: padded to ten positions.
LineSelection selectionOf(ReportRun& run, const QString& from, const QString& to, const QString& itemFrom, const QString& itemTo,
                          bool byCustomer) {
    // The selection keeps the codes as run.text returns them; the padded forms go only into the
    // variables set below. Without `byCustomer` the customer stays blank, which selects every
    // customer.
    LineSelection s{run.date(from), run.date(to), run.text(itemFrom), run.text(itemTo),
                    byCustomer ? run.text("cCtmno") : QString()};
    env().set(itemFrom, padded(s.itemFrom));
    env().set(itemTo, padded(s.itemTo));
    // A window without a customer box leaves cCtmno as it was instead of blanking it.
    if (byCustomer) env().set("cCtmno", padded(s.ctmno));
    return s;
}

fw::ReportWindowSpec report(const QString& name, const QString& caption, QVector<ReportCriterion> criteria,
                            fw::ReportBuild build) {
    // The layout's name is derived from the window's: "pcash" prints with "rpcash". The spec is
    // returned unregistered so that a caller can still change it, as the totals and the monthly
    // analyses do with their empty message.
    return {.name = name,
            .caption = caption,
            .criteria = std::move(criteria),
            .layouts = {{{}, "r" + name}},
            .build = std::move(build)};
}

// The year typed into a year box as a calendar year: under setting 1/31 "0" a year
// of fewer than four digits counts from 1911, as typed dates do.
int calendarYear(int typed) { return sysmark::dateOrder() == "0" && typed < 1000 ? typed + 1911 : typed; }

// Keeps two forms of the year apart: the layout's variables show it as typed, while the dates and
// the query use the calendar year. Under date order "0" a typed 113 gives lnYear 113 and lcYear
// "0113", but a period from 1 January to 31 December 2024. A typed 2024 is not below 1000 and
// stays 2024.
std::unique_ptr<db::Cursor> monthly(ReportRun& run, bool expense) {
    const int typed = run.number("lnYear");
    const int year = calendarYear(typed);
    const QString from = run.text("cBitemno"), to = run.text("cEitemno"), ctmno = run.text("cCtmno");
    Environment& e = env();
    e.set("lnYear", typed);
    e.set("lcYear", QString::number(typed).rightJustified(4, '0'));
    // This window has no period boxes, so both ends of the period are worked out from the year for
    // the layout.
    e.set("dBdate", dtoc(QDate(year, 1, 1)));
    e.set("dEdate", dtoc(QDate(year, 12, 31)));
    e.set("cBitemno", padded(from));
    e.set("cEitemno", padded(to));
    e.set("cCtmno", padded(ctmno));
    e.set("cCtmname", customerName(ctmno));
    return monthlyAnalysis(run.alias, year, from, to, ctmno, expense);
}

// One receipt per line of the entry: the layout runs once for each, with that
// line's values.
std::unique_ptr<db::Cursor> receipts(ReportRun& run) {
    // Prints by itself, line by line, and therefore returns null on both paths instead of a table
    // for the window to print.
    setNumberMasks();
    db::DataSession& s = run.session();
    // The session takes over the cursor under the run's alias, and `lines` is only a reference
    // into it, valid until that alias is closed.
    db::Cursor& lines = s.add(receiptLines(run.alias, run.text("lcTradeno"), run.text("cCtmno")));
    // Closes the alias however the function is left: with no lines, after the last receipt, or by
    // an exception while printing. It holds its own copy of the alias.
    struct Close {
        db::DataSession& s;
        QString alias;
        ~Close() { s.close(alias); }
    } close{s, run.alias};
    if (lines.count() == 0) {
        msgbox(QStringLiteral("W無此資料"));
        return nullptr;
    }
    // Records count from 1. Going to each by number keeps the loop independent of where printing
    // leaves the cursor.
    for (int i = 1; i <= lines.count(); ++i) {
        lines.go(i);
        // Must come before the print: the layout reads these program-wide variables, and each
        // round overwrites those of the line before.
        setReceiptValues(lines);
        run.print(lines, run.layout);
    }
    return nullptr;
}

// The entry print of the cash-book window: the entry it shows, on pages of ten lines.
class EntryPrint : public fw::DocumentPrint {
public:
    // The window's name and cTradeno are also what cashSpec gives as listPrint and printVariable,
    // so a change to either has to be made in both places. Lines are taken by line_no, and
    // entryPrintRows turns them into the padded rows that fill the pages.
    EntryPrint(const QString& rights, QWidget* parent)
        : DocumentPrint({.name = "pcashfmt",
                         .caption = QStringLiteral("收支帳款列印"),
                         .numberCaption = QStringLiteral("收支單號"),
                         .numberVariable = "cTradeno",
                         .layout = "rpcashfmt",
                         .headerView = "cash_v",
                         .table = "cash",
                         .key = "tradeno",
                         .linesTable = "cashi",
                         .variables = {{"lcTradeno", "tradeno"}, {"ldDatadate", "datadate"}},
                         .linesOrder = {"line_no"},
                         .rows = &entryPrintRows},
                        rights, parent) {}
};

}  // namespace

// Registers each window under the name it is opened by. The variable names in the criteria and
// those read in the build are matched only as text, so a misspelt one is not caught by the
// compiler.
void registerCashReports() {
    fw::ReportWindowSpec totals =
        report("pcash", QStringLiteral("期間科目收支統計表"),
               {period(QStringLiteral("收支期間 從"), "cBeginno", "cEndno", "cashi"), accounts("cBeginno1", "cEndno1")},
               [](ReportRun& run) {
                   // Here cBeginno and cEndno are the dates and cBeginno1 and cEndno1 the account
                   // codes. The final false goes with the missing customer box.
                   return accountTotals(run.alias, selectionOf(run, "cBeginno", "cEndno", "cBeginno1", "cEndno1", false));
               });
    totals.emptyMessage.clear();  // the account totals print also when nothing was selected
    fw::registerReportWindow(totals);

    // The period starts from the dates of the entries, yet accountDetails selects by line date.
    // The two agree for entries saved in the cash window, which gives each kept line its entry's
    // date.
    fw::registerReportWindow(
        report("pcashd", QStringLiteral("期間科目收支表列印"),
               {period(QStringLiteral("收支期間從"), "dBdate", "dEdate", "cash"), accounts("cBitemno", "cEitemno"), customer()},
               [](ReportRun& run) {
                   return accountDetails(run.alias, selectionOf(run, "dBdate", "dEdate", "cBitemno", "cEitemno", true));
               }));
    fw::registerReportWindow(
        report("pcashio", QStringLiteral("收支損益表"),
               {accounts("cBitemno", "cEitemno"), period(QStringLiteral("收支期間 從"), "dBdate", "dEdate", "cashi"), customer()},
               [](ReportRun& run) {
                   setNumberMasks();
                   // The name is looked up before selectionOf replaces cCtmno with its padded
                   // form.
                   env().set("cCtmname", customerName(run.text("cCtmno")));
                   return incomeStatement(run.alias, selectionOf(run, "dBdate", "dEdate", "cBitemno", "cEitemno", true));
               }));
    // Both ledgers share one declaration and differ only in `daily`. The flag is copied into the
    // build because that runs long after the loop's variables are gone. The captions are plain
    // character literals, hence fromUtf8.
    for (const auto& [name, caption, daily] :
         {std::tuple{"pcashlist", "期間收支帳列印", false}, std::tuple{"pcashdd", "期間收支日計表列印", true}})
        fw::registerReportWindow(report(name, QString::fromUtf8(caption),
                                        {period(QStringLiteral("查詢期間從"), "xBeginno", "xEndno", "cash")},
                                        [daily = daily](ReportRun& run) {
                                            // There are no account or customer boxes: a running
                                            // balance makes sense only over all lines, since the
                                            // amount carried forward also counts every earlier
                                            // line.
                                            return periodLedger(run.alias, run.date("xBeginno"), run.date("xEndno"), daily);
                                        }));
    for (const auto& [name, caption, expense] :
         {std::tuple{"pycashi", "月收入分析表列印", false}, std::tuple{"pycasho", "月支出分析表列印", true}}) {
        // The year box is four wide, so it takes both a short year such as 113 and a full one such
        // as 2024; calendarYear tells them apart.
        fw::ReportWindowSpec s = report(name, QString::fromUtf8(caption),
                                        {accounts("cBitemno", "cEitemno"),
                                         customer(),
                                         {.kind = ReportCriterion::Number,
                                          .caption = QStringLiteral("年        度"),
                                          .variable = "lnYear",
                                          .begin = Preset::Today,
                                          .width = 4}},
                                        [expense = expense](ReportRun& run) { return monthly(run, expense); });
        // The expense analysis can be empty although the year has lines: an account with expenses
        // of 500 and -500 comes to 0 and is left out.
        s.emptyMessage = QStringLiteral("S 查無資料");
        fw::registerReportWindow(s);
    }
    // Both boxes feed receiptLines: the entry number picks the entry, and the customer narrows it
    // to that customer's lines.
    fw::ReportWindowSpec receipt = report("pchksign", QStringLiteral("收據列印處理系統"),
                                          {{.kind = ReportCriterion::Code,
                                            .caption = QStringLiteral("收支單號"),
                                            .variable = "lcTradeno",
                                            .picker = "seekcash",
                                            .table = "cash",
                                            .key = "tradeno"},
                                           [] {
                                               // The shared customer box is adapted in a small
                                               // function called on the spot, since the list of
                                               // criteria needs a finished value. Blank here means
                                               // all lines of this one entry, so the note differs
                                               // from the usual one.
                                               ReportCriterion c = customer(QStringLiteral("(空白表本張全部)"));
                                               c.shownName = "ctmname";
                                               return c;
                                           }()},
                                          &receipts);
    fw::registerReportWindow(receipt);

    // The window lives on the stack and has ended when exec returns, so there is no widget to hand
    // back and the factory returns null. Called without arguments, args.value(0) is an empty value
    // and the rights are an empty text.
    fw::registerWindowFactory("pcashfmt", [](const QVariantList& args) -> QWidget* {
        EntryPrint w(args.value(0).toString(), nullptr);
        Interaction::current().exec(w, "pcashfmt");
        return nullptr;
    });
    // The layout named here must stay the one EntryPrint prints with.
    fw::registerAdjustWindow(fw::printAdjust("pcashfmt", {{{}, "rpcashfmt"}}));
}

}  // namespace zv::cashbook
