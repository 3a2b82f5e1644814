/*
 * Sets up the print window and the identity document window of a rental, both working on the
 * routp_v row the rental order has current. The print is plain configuration: table, key, layout
 * and variable names handed to the shared document print. The identity window binds its boxes to
 * the row itself, so typed values land in the rental's fields, and its confirm joins the numbers
 * into lcIdno and the window's answer without saving anything. registerRentalPrint has to run
 * before either window can be opened by name.
 */
#include "proutp.h"

#include "rental.h"

#include "modules/shared/docrules.h"

#include "framework/controls/guard.h"
#include "framework/controls/controls.h"
#include "framework/controls/imagefield.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/pickparts.h"
#include "framework/report/prtseter.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"

#include "services/env.h"
#include "services/interaction.h"
#include "ui/report/dispatch.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::rentals {

namespace {

// Serves as the print's header view and as the prefix of the identity boxes' control sources, as
// in "routp_v.idname2".
const QString kHeader = QStringLiteral("routp_v");

// The layout's variables of the rental's header and the routp field each takes.
const std::pair<const char*, const char*> kHeaderVariables[] = {
    {"lcTradeno", "tradeno"},   {"lcCtmno", "ctmno"},         {"lcCtmname", "ctmname"},   {"lcTel1", "tel1"},
    {"lcMobtel", "mobtel"},     {"lcEmail", "email"},         {"lcAddressc", "addressc"}, {"lnSex", "sex"},
    {"lcRemark", "remark"},     {"ldTradedate", "tradedate"}, {"lnAmount", "amount"},     {"lnTax", "tax"},
    {"lnTamount", "tamount"},   {"ldRentdate", "rentdate"},   {"lcRenttime", "renttime"}, {"ldRetdate", "retdate"},
    {"lcRettime", "rettime"},   {"lcPayway", "payway"},       {"lcCarno", "carno"},       {"lcCarbrand", "carbrand"},
    {"lcCarsize", "carsize"},   {"lcCarcap", "carcap"},       {"lcCaplist", "caplist"},   {"lcRlist", "rlist"},
    {"lcPicklist", "picklist"}, {"lcSalesno", "salesno"},     {"lcDriverno", "driverno"},
};

}  // namespace

// Printing is offered only while the rental window browses, so its header is the saved rental.
RentalPrint::RentalPrint(const QString& rights, QWidget* parent)
    : DocumentPrint({.name = "proutp",
                     .caption = QStringLiteral("車輛出租單列印處理"),
                     .numberCaption = QStringLiteral("租車單號"),
                     .numberVariable = "lcTradeno",
                     .layout = "rproutp",
                     .headerView = kHeader,
                     .table = "routp",
                     .key = "tradeno",
                     .linesTable = "roitem",
                     .variables = {std::begin(kHeaderVariables), std::end(kHeaderVariables)},
                     .lookups = reservations::staffAndDriverNames()},
                    rights, parent) {}

// ---------------------------------------------------------------- identity documents

std::unique_ptr<fw::PickWindow> makeIdDocuments(const QVariantList& args, QWidget* parent) {
    // Builds one block for each of the documents 2 to 5. The number is part of the field names
    // (idname2, idcno2, idcphoto2 and so on), so another block needs three more fields in the
    // rental and a number in extraIdNumbers.
    auto w = std::make_unique<fw::PickWindow>("routpphoto", QStringLiteral("證件資料瀏覽視窗"), false, parent);
    // With no close button in the title bar the user is led to the confirm, which is what hands
    // over the numbers.
    w->setWindowFlag(Qt::WindowCloseButtonHint, false);
    fw::StdForm* f = w->form();
    auto* grid = new QGridLayout(w->form1());
    grid->setSpacing(10);
    // The types a list offers, in the table's order.
    QStringList types;
    // The rowid settles types that share a line_no, so the list keeps one fixed order.
    db::Statement q = Runtime::instance().database()->prepare("SELECT idname FROM rc.idtype ORDER BY line_no, rowid");
    while (q.step()) types << q.columnText(0).trimmed();
    // Pictures keep their proportions when the setting holds "0"; other text turns that off.
    const bool proportional = sysmark::picturesProportional() == "0";
    for (int n = 2; n <= 5; ++n) {
        const QString k = QString::number(n);
        // Two blocks side by side, four grid rows apart: 2 goes to row 0 column 0, 3 to row 0
        // column 1, 4 to row 4 column 0 and 5 to row 4 column 1. The button line at row 8
        // therefore stands below them.
        const int col = (n - 2) % 2, row = (n - 2) / 2 * 4;
        auto* type = new fw::Combo(w->form1(), "Combo" + k);
        // Editable, so that a type that is not in idtype can be entered too.
        type->setEditable(true);
        type->addItems(types);
        type->setControlSource(kHeader + ".idname" + k);
        auto* number = new fw::BoundLineEdit(w->form1(), "Text" + k);
        number->setControlSource(kHeader + ".idcno" + k);
        auto* photo = new fw::GetImage(w->form1(), "Getimage" + k);
        photo->setProportional(proportional);
        photo->pphotoform = "showphoto";
        photo->getkey1()->text1()->setControlSource(kHeader + ".idcphoto" + k);
        photo->setMinimumSize(260, 180);
        // Each document in a frame of its own, so that its type, number and photo read together.
        auto* frame = new QFrame(w->form1());
        frame->setFrameShape(QFrame::StyledPanel);
        auto* block = new QGridLayout(frame);
        block->addWidget(new QLabel(QStringLiteral("証件類別"), frame), 0, 0);
        block->addWidget(type, 0, 1);
        block->addWidget(new QLabel(QStringLiteral("証件號碼"), frame), 1, 0);
        block->addWidget(number, 1, 1);
        block->addWidget(photo, 2, 0, 1, 2);
        grid->addWidget(frame, row, col);
    }
    // The handler needs a plain pointer: w is given to the caller on return, while the window it
    // points to stays the same.
    fw::PickWindow* dialog = w.get();
    auto* confirm = fw::confirmButton(w->form1());
    fw::onAction(confirm, &QAbstractButton::clicked, dialog, [f, dialog] {
        // Only what was typed or picked counts: a box still being typed in too.
        fw::commitFocusedInput(f);
        // Without the cursor or a current row there are no extra numbers, and lcIdno keeps just
        // what it held.
        const db::Cursor* rental = f->session().cursor(kHeader);
        const QString joined = rental && !rental->eof() ? extraIdNumbers(*rental) : QString();
        // A number already in lcIdno comes first: "A1" there with "B2" and "C3" in the blocks
        // gives "A1,B2,C3". If it is blank the joined numbers stand alone, with no comma in front.
        f->pKeyvalue = env().text("lcIdno").trimmed().isEmpty() ? joined : joinTrimmed({env().text("lcIdno"), joined});
        env().set("lcIdno", f->pKeyvalue);
        dialog->finish();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(confirm);
    grid->addLayout(buttons, 8, 0, 1, 2);
    // The rental window's mode: the blocks take input only while it adds or edits.
    const bool mode = !args.isEmpty() && args[0].canConvert<int>();
    // Without a mode that reads as a number the window opens as idle, so the blocks take no input.
    f->setCondflag(mode ? args[0].toInt() : fw::kIdle);
    f->refresh();
    return w;
}

void registerRentalPrint() {
    fw::registerWindowFactory("proutp", [](const QVariantList& args) -> QWidget* {
        // The window lives on the stack and is run to its end here, so the factory has nothing to
        // hand back and returns nullptr. A missing argument becomes blank rights, which give every
        // output.
        RentalPrint w(args.value(0).toString(), nullptr);
        Interaction::current().exec(w, "proutp");
        return nullptr;
    });
    fw::registerPicker("routpphoto", &makeIdDocuments);
}

}  // namespace zv::rentals
