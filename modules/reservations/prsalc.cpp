/*
 * Opens the print window for one reservation on request. The window adds no behaviour to
 * DocumentPrint: its constructor hands over a description of the header view, the lines table, the
 * layout and the pairs in kHeaderVariables, and the base works from that. The registered factory
 * creates the window, runs it to its end and has nothing left to return.
 */
#include "prsalc.h"

#include "modules/shared/docrules.h"

#include "framework/controls/windowregistry.h"

#include "services/interaction.h"

namespace zv::reservations {

namespace {

// The layout's header variables and the rsalc field each takes.
const std::pair<const char*, const char*> kHeaderVariables[] = {
    {"lcRsalcno", "rsalcno"},   {"lcCtmno", "ctmno"},       {"lcCtmname", "ctmname"},   {"lcTel1", "tel1"},
    {"lcMobtel", "mobtel"},     {"lcEmail", "email"},       {"lcAddressc", "addressc"}, {"lnSex", "sex"},
    {"lcRemark", "remark"},     {"ldDatadate", "datadate"}, {"ldChkdate", "chkdate"},   {"ldCldate", "cldate"},
    {"ldObtdate", "obtdate"},   {"lnAmount", "amount"},     {"lnTax", "tax"},           {"lnTamount", "tamount"},
    {"ldRentdate", "rentdate"}, {"lcRenttime", "renttime"}, {"ldRetdate", "retdate"},   {"lcRettime", "rettime"},
    {"lcPayway", "payway"},     {"lcPayman", "payman"},     {"lcCarno", "carno"},       {"lcCarbrand", "carbrand"},
    {"lcCarsize", "carsize"},   {"lcCarcap", "carcap"},     {"lcCapacity", "capacity"}, {"lcEqulist", "equlist"},
    {"lcContno", "contno"},     {"lcCaplist", "caplist"},   {"lcRlist", "rlist"},       {"lcSalesno", "salesno"},
    {"lcDriverno", "driverno"}, {"lcPicklist", "picklist"}, {"lcRemark2", "remark2"},   {"lnChkmark", "chkmark"},
    {"lnCancelmk", "cancelmk"}, {"lnObmark", "obmark"},
};

}  // namespace

// A header value reaches the layout only through a pair in kHeaderVariables, with the variable's
// name first and the field's name second. A new header variable in the layout therefore needs its
// pair there as well.
ReservationPrint::ReservationPrint(const QString& rights, QWidget* parent)
    : DocumentPrint({.name = "prsalc",
                     .caption = QStringLiteral("預約租車列印處理"),
                     .numberCaption = QStringLiteral("預約單號"),
                     .numberVariable = "cRsalcno",
                     .layout = "rprsalc",
                     .headerView = "rsalc_v",
                     .table = "rsalc",
                     .key = "rsalcno",
                     .linesTable = "rsitem",
                     .variables = {std::begin(kHeaderVariables), std::end(kHeaderVariables)},
                     .lookups = staffAndDriverNames()},
                    rights, parent) {}

void registerReservationPrint() {
    fw::registerWindowFactory("prsalc", [](const QVariantList& args) -> QWidget* {
        // The window lives on this function's stack and is destroyed when exec has finished, so
        // null is returned: there is no window for a caller to hold. The first argument is the
        // rights text, and a call without arguments gives an empty one.
        ReservationPrint w(args.value(0).toString(), nullptr);
        Interaction::current().exec(w, "prsalc");
        return nullptr;
    });
}

}  // namespace zv::reservations
