/*
 * Describes the lookup windows of the reservations module as data and registers them with the
 * framework, together with the reservation entry form and its print. Small functions build the
 * specs for the search window, its result list, the browse window and the adjust windows, and
 * registerWindows hands them over. The specs refer to one another by text name, so the search
 * window reaches its key picker and result list only while those strings match. Codes are turned
 * into names by derived fields that query the database as rows are drawn. The time dialog is the
 * one window whose controls are laid out by hand here.
 */
#include "windows.h"

#include "prsalc.h"
#include "rsalc.h"

#include "framework/windows/adjustforms.h"
#include "framework/windows/browsewindow.h"
#include "framework/windows/keypickers.h"
#include "framework/windows/querywindow.h"
#include "framework/windows/resultlist.h"
#include "framework/controls/pickparts.h"
#include "framework/registry/windowdeclarations.h"

#include "services/env.h"
#include "services/runtime.h"
#include "services/messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace zv::reservations {

namespace {

// Builds an editable list of zero-padded numbers from 0 to count - 1, so a count of 24 gives "00"
// to "23".
QComboBox* twoDigitList(QWidget* parent, const QString& name, int count) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    for (int i = 0; i < count; ++i) c->addItem(QString("%1").arg(i, 2, 10, QChar('0')));
    // Adding the first item to an empty combo box selects it, so the selection is taken back here.
    // The box then opens blank, and an untouched list yields no time instead of "00".
    c->setCurrentIndex(-1);
    return c;
}

// A typed or chosen entry of a list: two digits below `limit`, else nothing.
QString twoDigits(const QComboBox* c, int limit) {
    const QString t = c->currentText().trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    // The text itself is returned, not the number, so "07" keeps its zero. With a limit of 24, "7"
    // fails on its length and "24" on its value, and both come back as an empty string.
    return ok && t.size() == 2 && v >= 0 && v < limit ? t : QString();
}

// Fills a ColumnSpec by position, so the arguments must stay in the order of its members. The
// fourth member is left at its default.
fw::ColumnSpec col(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0) {
    return {field, caption, width, {}, decimalsAt};
}

// A name looked up by a code when a row is drawn; blank when nothing has the code.
fw::DerivedField lookedUp(const QString& name, int width, const QString& code, const QString& sql) {
    // The lambda keeps its own copy of the SQL text because it runs long after this function has
    // returned. v[0] is the value of the single field listed in `{code}`.
    return {db::C(name, width), {code}, [sql](const QVariantList& v) {
                db::Statement& s = Runtime::instance().database()->cached(sql);
                s.bind(1, v[0].toString());
                const QString found = s.step() ? s.column(0).toString() : QString();
                // The name is copied out first, then the cached statement is reset, so the next
                // row can bind another code to it. No path returns before the reset.
                s.reset();
                return QVariant(found);
            }};
}

// Built during static initialisation, which is harmless for the lookup itself: the runtime and its
// database are only reached when the lambda runs.
const fw::DerivedField kDeptName = lookedUp("deptname", 30, "deptno", "SELECT deptname FROM ga.dept WHERE deptno = ? LIMIT 1");
// The driver's name and numbers, named apart from the customer's own tel1 and mobtel.
const QVector<fw::DerivedField> kDriverFields{
    lookedUp("drname", 10, "driverno", "SELECT drname FROM st.driver WHERE driverno = ? LIMIT 1"),
    lookedUp("drtel", 20, "driverno", "SELECT tel FROM st.driver WHERE driverno = ? LIMIT 1"),
    lookedUp("drmobtel", 20, "driverno", "SELECT mobtel FROM st.driver WHERE driverno = ? LIMIT 1")};

// The list shown for the hits of the rsalcsfmt search. The columns drname, drtel and drmobtel are
// filled by kDriverFields from driverno, so their names must equal those of the derived fields;
// tel1 and mobtel remain the customer's own numbers.
fw::ResultListSpec lookrsalc() {
    // Designated initialisers must follow the order in which the struct declares its members, so a
    // new entry has to go in at the matching place.
    return {.name = "lookrsalc",
            .caption = QStringLiteral("預約租車資料瀏覽視窗"),
            .columns = {col("rsalcno", QStringLiteral("預約單號"), 15), col("datadate", QStringLiteral("訂車日期")),
                        col("ctmno", QStringLiteral("客戶代號")), col("ctmname", QStringLiteral("客戶名稱"), 30),
                        col("tel1", QStringLiteral("客戶電話"), 14), col("mobtel", QStringLiteral("客戶行動"), 14),
                        col("addressc", QStringLiteral("客戶地址"), 30), col("carno", QStringLiteral("車　　號")),
                        col("carbrand", QStringLiteral("廠　　牌"), 14), col("carsize", QStringLiteral("車　　型"), 14),
                        col("driverno", QStringLiteral("司機代號")), col("drname", QStringLiteral("司機名稱"), 10),
                        col("drtel", QStringLiteral("司機電話"), 14), col("drmobtel", QStringLiteral("司機手機"), 14)},
            .quitAnswer = QString(),
            .derived = kDriverFields};
}

// The search over rsalc. The customer number has to match exactly and has a picker of its own,
// while name and phone numbers match on a part of the text. The names in keyPicker and resultList
// must be those registered in registerWindows.
fw::QuerySpec rsalcsfmt() {
    auto contains = [](const QString& caption, const char* field, int width) {
        return fw::QueryCriterion{caption, field, width, fw::Match::Contains, {}, {}, {}};
    };
    // A typed number is handed back whole (fifteen characters), so a long manual
    // number is found again.
    return {.name = "rsalcsfmt",
            .caption = QStringLiteral("預約租車查詢處理"),
            .table = "rsalc",
            .key = "rsalcno",
            .variable = "lcRsalcno",
            .keyCaption = QStringLiteral("預約單號"),
            .keyWidth = 15,
            .answerWidth = 15,
            .keyPicker = "seekrsalc",
            .criteria = {{QStringLiteral("客戶代號"), "ctmno", 10, fw::Match::Equals, "seekctm", "ctm", "ctmno"},
                         contains(QStringLiteral("客戶名稱"), "ctmname", 50),
                         contains(QStringLiteral("電        話"), "tel1", 20),
                         contains(QStringLiteral("行        動"), "mobtel", 20)},
            .rangeField = "datadate",
            .rangeHeading = QStringLiteral("查詢訂車日期範圍"),
            .rangeFrom = QStringLiteral("從:"),
            .rangeTo = QStringLiteral("至:"),
            .order = {"rsalcno"},
            .resultList = "lookrsalc",
            .noHit = QString(),
            .listQuit = QString(),
            .windowQuit = QString()};
}

fw::BrowseSpec lookrsalcbrs() {
    using fw::SortChoice;
    // The deptname column below is not read from a stored name but looked up through deptno, so it
    // needs this derived field in the spec.
    QVector<fw::DerivedField> derived{kDeptName};
    return {"lookrsalcbrs",
            "stdforms",
            QStringLiteral("預約租車資料瀏覽"),
            "rsalc",
            {col("rsalcno", QStringLiteral("預約單號"), 15),
             col("datadate", QStringLiteral("訂車日期")),
             col("ctmno", QStringLiteral("客戶代號")),
             col("ctmname", QStringLiteral("客戶名稱"), 30),
             col("tel1", QStringLiteral("客戶電話"), 14),
             col("mobtel", QStringLiteral("客戶行動"), 14),
             col("email", "E-MAIL", 24),
             col("addressc", QStringLiteral("客戶地址"), 30),
             col("rentname", QStringLiteral("租車類別"), 14),
             col("chkdate", QStringLiteral("確認日期")),
             col("cldate", QStringLiteral("取消日期")),
             col("obtdate", QStringLiteral("取車日期")),
             col("deptno", QStringLiteral("部門代號")),
             col("deptname", QStringLiteral("部門名稱"), 14),
             col("rentdate", QStringLiteral("預租日期")),
             col("retdate", QStringLiteral("預還日期")),
             col("payway", QStringLiteral("付款方式"), 14),
             col("payman", QStringLiteral("付款人"), 14),
             col("carno", QStringLiteral("車號")),
             col("carbrand", QStringLiteral("廠牌"), 14),
             col("carsize", QStringLiteral("車型"), 14),
             col("carcap", QStringLiteral("排氣量")),
             col("tamount", QStringLiteral("合計金額"), 14, 252),
             col("remark", QStringLiteral("備註"), 30)},
            derived,
            {{QStringLiteral("預約單號"), "rsalcno"},
             {QStringLiteral("訂車日期"), "datadate", SortChoice::DateText},
             {QStringLiteral("客戶代號"), "ctmno"},
             {QStringLiteral("客戶名稱"), "ctmname"},
             {QStringLiteral("客戶電話"), "tel1"},
             {QStringLiteral("客戶行動"), "mobtel"},
             {QStringLiteral("租車類別"), "rentname"},
             {QStringLiteral("車號"), "carno"},
             {QStringLiteral("部門代號"), "deptno"}},
            QStringLiteral("速        查"),
            "cRsalcno"};
}

// The adjust windows of the reservation form and its print.
QVector<fw::AdjustSpec> adjustWindows() {
    // One caption shared by both adjust windows: changing it here changes the entry form's window
    // and the print's alike.
    const QString screen = QStringLiteral("欄位名稱調整(Screen)");
    const QStringList print{QStringLiteral("報表格式調整(Report)"), screen, QStringLiteral("匯出程式調整(Export)")};
    return {{"scr_rsalc", QStringLiteral("調整視窗"), {screen, screen}},
            {"scr_prsalc", QStringLiteral("調整處理視窗"), print, true, {{{}, "rprsalc"}}}};
}

}  // namespace

// Builds the time dialog and hands its ownership to the caller; the arguments are ignored. The
// answer is "HH:MM", or empty after quitting, and is left both in the form's pKeyvalue and in the
// variable cTime.
std::unique_ptr<fw::PickWindow> makeGettime(const QVariantList&, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>("stdforms", QStringLiteral("時間輸入視窗"), false, parent);
    // Without the title bar's close button, the user is led to the two buttons, whose handlers set
    // both copies of the answer before finishing.
    w->setWindowFlag(Qt::WindowCloseButtonHint, false);
    fw::StdForm* f = w->form();
    auto* grid = new QGridLayout(w->form1());
    // The counts 24 and 60 must agree with the limits given to twoDigits in the confirm handler,
    // or a listed entry could be refused.
    QComboBox* hours = twoDigitList(w->form1(), "Combo1", 24);
    QComboBox* minutes = twoDigitList(w->form1(), "Combo2", 60);
    grid->addWidget(hours, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("時"), w->form1()), 0, 1);
    grid->addWidget(minutes, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("分"), w->form1()), 0, 3);
    // The handlers hold a plain pointer because `w` is moved out to the caller on return. The
    // window itself stays at the same address, so the pointer is good for as long as the caller
    // keeps it.
    fw::PickWindow* dialog = w.get();
    grid->addLayout(fw::confirmAndQuit(
                        w->form1(), dialog,
                        [f, dialog, hours, minutes] {
                            // Only a real time goes back: both lists hold two digits in range.
                            const QString h = twoDigits(hours, 24), m = twoDigits(minutes, 60);
                            // With either part missing or out of range the dialog stays open and
                            // nothing is stored, so hour "09" without a minute has no effect.
                            if (h.isEmpty() || m.isEmpty()) return;
                            // Both parts already have two characters, so "09" and "05" join to
                            // "09:05" without further padding.
                            f->pKeyvalue = h + ":" + m;
                            env().set("cTime", f->pKeyvalue);
                            dialog->finish();
                        },
                        [f, dialog] {
                            f->pKeyvalue.clear();
                            // Quitting empties the variable too; otherwise a time from an earlier
                            // use would be read as the answer to this one.
                            env().set("cTime", QString());
                            dialog->finish();
                        }),
                    1, 0, 1, 4);
    f->pKeyvalue.clear();
    f->setCondflag(fw::kEditing);
    return w;
}

// Makes the module's windows available under their names. A window renamed here or in its spec
// must also be renamed in the specs that point to it.
void registerWindows() {
    // This picker reads rsalc_sv, whereas the search and browse windows name rsalc, so a field
    // added to its columns must exist there.
    fw::registerKeyPicker({{"seekrsalc",
                            QStringLiteral("預約租車單選擇視窗"),
                            "rsalc_sv",
                            {col("rsalcno", QStringLiteral("預約單號"), 15), col("datadate", QStringLiteral("訂車日期")),
                             col("ctmno", QStringLiteral("客戶代號")), col("ctmname", QStringLiteral("客戶名稱"), 30),
                             col("rentdate", QStringLiteral("預租日期")), col("tamount", QStringLiteral("合計金額"), 14, 252)}},
                           "seekcm",
                           true});
    fw::registerResultList(lookrsalc());
    fw::registerQueryWindow(rsalcsfmt());
    fw::registerBrowseWindow(lookrsalcbrs());
    // Only the function's address is passed, so no dialog is created at this point.
    fw::registerPicker("gettime", &makeGettime);
    registerReservationPrint();
    // A further entry in adjustWindows is registered by this loop without any change here.
    for (const fw::AdjustSpec& a : adjustWindows()) fw::registerAdjustWindow(a);
    fw::registerEntryWindow(reservationSpec(), &openReservationForm);
}

}  // namespace zv::reservations
