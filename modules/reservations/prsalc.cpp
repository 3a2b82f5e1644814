#include "prsalc.h"

#include "framework/controls.h"
#include "framework/pickparts.h"
#include "framework/prtseter.h"
#include "framework/stdforms.h"
#include "framework/windowregistry.h"

#include "services/env.h"
#include "services/interaction.h"
#include "services/report/dispatch.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zv::reservations {

namespace {

// The layout's header variables and the rsalc field each takes.
const std::pair<const char*, const char*> kHeaderVariables[] = {
    {"lcRsalcno", "rsalcno"},   {"lcCtmno", "ctmno"},         {"lcCtmname", "ctmname"},   {"lcTel1", "tel1"},
    {"lcMobtel", "mobtel"},     {"lcEmail", "email"},         {"lcAddressc", "addressc"}, {"lnSex", "sex"},
    {"lcRemark", "remark"},     {"ldDatadate", "datadate"},   {"ldChkdate", "chkdate"},   {"ldCldate", "cldate"},
    {"ldObtdate", "obtdate"},   {"lnAmount", "amount"},       {"lnTax", "tax"},           {"lnTamount", "tamount"},
    {"ldRentdate", "rentdate"}, {"lcRenttime", "renttime"},   {"ldRetdate", "retdate"},   {"lcRettime", "rettime"},
    {"lcPayway", "payway"},     {"lcPayman", "payman"},       {"lcCarno", "carno"},       {"lcCarbrand", "carbrand"},
    {"lcCarsize", "carsize"},   {"lcCarcap", "carcap"},       {"lcCapacity", "capacity"}, {"lcEqulist", "equlist"},
    {"lcContno", "contno"},     {"lcCaplist", "caplist"},     {"lcRlist", "rlist"},       {"lcSalesno", "salesno"},
    {"lcDriverno", "driverno"}, {"lcPicklist", "picklist"},   {"lcRemark2", "remark2"},   {"lnChkmark", "chkmark"},
    {"lnCancelmk", "cancelmk"}, {"lnObmark", "obmark"},
};

QString firstText(const QString& sql, const QString& code) {
    db::Statement& s = Runtime::instance().database()->cached(sql);
    s.bind(1, code);
    const QString found = s.step() ? s.column(0).toString() : QString();
    s.reset();
    return found;
}

}  // namespace

ReservationPrint::ReservationPrint(const QString& rights, QWidget* parent)
    : PickWindow("prsalc", QStringLiteral("預約租車列印處理"), false, parent) {
    fw::StdForm* f = form();
    f->pUserright = rights.trimmed().isEmpty() ? QStringLiteral("1111111111") : rights;
    auto* layout = new QVBoxLayout(form1());
    layout->setContentsMargins(14, 10, 14, 10);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("預約單號"), form1()));
    auto* number = new QLineEdit(env().text("cRsalcno"), form1());
    number->setObjectName("Text1");
    number->setReadOnly(true);
    number->setFocusPolicy(Qt::NoFocus);
    row->addWidget(number, 1);
    layout->addLayout(row);
    auto* bar = new fw::Prtseter(form1());
    bar->reportLayout = "rprsalc";
    bar->setRunHandler([this](int mode, int first, int last, const QString& program) { run(mode, first, last, program); });
    layout->addWidget(bar);
    connect(f, &fw::StdForm::released, this, [this] { finish(); });
    f->setCondflag(fw::kEditing);
    bar->applyRights();
    adjustSize();
}

void ReservationPrint::run(int mode, int firstPage, int lastPage, const QString& exportProgram) {
    for (const auto& [name, pos] : {std::pair{"cQtydec", 250}, {"cPridec", 251}, {"cAmodec", 252}}) env().set(name, getmark(pos, 1));
    const QString rsalcno = env().text("cRsalcno");
    // The header as the caller holds it; the stored reservation when no caller's
    // view is at hand.
    db::DataSession& s = form()->session();
    db::Cursor* header = s.cursor("rsalc_v");
    std::unique_ptr<db::Cursor> stored;
    if (!header || header->eof() || header->text("rsalcno") != rsalcno) {
        stored = fw::selectRows(tempfile("C"), {"rsalc", {}, {}, {{fw::Match::Equals, "rsalcno", rsalcno}}, {}, 1, 0});
        header = stored.get();
    }
    for (const auto& [variable, field] : kHeaderVariables) env().set(variable, header->eof() ? QVariant() : header->value(field));
    env().set("lcSalesname", firstText("SELECT salesname FROM st.sales WHERE salesno = ? LIMIT 1", header->text("salesno")));
    const QString driver = header->text("driverno");
    env().set("lcDrname", firstText("SELECT drname FROM st.driver WHERE driverno = ? LIMIT 1", driver));
    env().set("lcDtel", firstText("SELECT tel FROM st.driver WHERE driverno = ? LIMIT 1", driver));
    env().set("lcDmobtel", firstText("SELECT mobtel FROM st.driver WHERE driverno = ? LIMIT 1", driver));

    // The stored lines in their stored order: what is on screen but unsaved is not printed.
    db::DataSession::SelectGuard guard(s);
    const QString alias = tempfile("C");
    db::Cursor& rows = s.add(fw::selectRows(alias, {"rsitem", {}, {}, {{fw::Match::Equals, "rsalcno", rsalcno}}, {}, 0, 0}));
    rows.goTop();
    env().set("nTotpage", -1);
    Runtime& rt = Runtime::instance();
    db::DataSession* previous = &rt.currentSession();
    if (previous == &rt.defaultSession()) previous = nullptr;
    rt.setCurrentSession(&s);
    s.select(alias);
    xReport2(mode, "rprsalc", firstPage, lastPage, exportProgram);
    rt.setCurrentSession(previous);
    s.close(alias);
}

void registerReservationPrint() {
    fw::registerWindowFactory("prsalc", [](const QVariantList& args) -> QWidget* {
        ReservationPrint w(args.value(0).toString(), nullptr);
        Interaction::current().exec(w, "prsalc");
        return nullptr;
    });
}

}  // namespace zv::reservations
