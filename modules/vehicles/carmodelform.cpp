/*
 * Runs the window for one car brand and its model lines, described by a shared spec with a single
 * grid. The record date is filled with today both when a new brand is started and when the cursor
 * enters an empty date box. Before a save the cell being edited is stored, and the lines are then
 * cleaned, stamped with the brand and renumbered in the cursors, ready for the commit.
 */
#include "carmodelform.h"

#include "carmodel.h"
#include "formparts.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/cursorgrid.h"

#include "services/env.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QEvent>
#include <QLineEdit>

namespace zv::vehicles {

using fw::FieldKind;

// One spec is built at the first call and shared by every window of this kind. The cursor names in
// it are those that lines() and the date fill-in look up by text.
const fw::EntrySpec& carModelSpec() {
    static const fw::EntrySpec spec{
        .name = "carmodel",
        .caption = QStringLiteral("廠牌車型建立系統"),
        .ownSession = false,
        .header = "carmodel_v",
        .details = {"carmitem_v"},
        .key = "mtradeno",
        .keyCaption = QStringLiteral("編　　號"),
        .fields =
            {
                {.name = "Text1",
                 .caption = QStringLiteral("建檔日期"),
                 .source = "carmodel_v.datadate",
                 .kind = FieldKind::Date,
                 .column = 1,
                 .width = 10},
                {.name = "Getkey1",
                 .caption = QStringLiteral("廠　　牌"),
                 .source = "carmodel_v.carbrand",
                 .kind = FieldKind::Input,
                 .row = 1,
                 .props = {{"penablephrase", true}}},
                {.name = "Getkey2",
                 .caption = QStringLiteral("英　　文"),
                 .source = "carmodel_v.ecarbrand",
                 .kind = FieldKind::Input,
                 .row = 1,
                 .column = 1,
                 .props = {{"penablephrase", true}}},
            },
        .keyPicker = "seekcm",
        .grids = {{.source = "carmitem_v",
                   .columns = {{"line_no", QStringLiteral("項次"), 5},
                               {"cartype", QStringLiteral("車型類別"), 16},
                               {"carsize", QStringLiteral("車型"), 16},
                               {"carcap", QStringLiteral("排氣量"), 10},
                               {"remark", QStringLiteral("備註"), 30},
                               {"pkno", QStringLiteral("序"), 5}},
                   .pbrowmark = "111110",
                   .buttons = "000",
                   .numberRows = true,
                   .lineKeys = "carmodel_v"}},
        .query = "cmsfmt",
        .browse = "lookcarmodelbrs",
        // A brand without a number would give its lines none either.
        .keyRequired = true,
        .helpBar = true,
    };
    return spec;
}

CarModelForm::CarModelForm(QWidget* parent) : EntryForm(carModelSpec(), parent) {
    bar()->button(fw::CmdMenu::Print)->hide();
    moveOnlyWhenChosen(*this);
    if (auto* date = qobject_cast<QLineEdit*>(control("Text1"))) date->installEventFilter(this);
    // The default action must run first, as it opens the new entry that receives the date.
    bar()->setHandler(fw::CmdMenu::New, [this] {
        bar()->runDefault(fw::CmdMenu::New);
        fillDateWhenEmpty();
    });
}

db::Cursor& CarModelForm::lines() const { return const_cast<CarModelForm*>(this)->session().at("carmitem_v"); }

void CarModelForm::fillDateWhenEmpty() {
    // A date already present is kept, so entering the box of an older brand never changes its
    // date. Outside the input modes nothing is filled.
    if (!inputAllowed() || brand().eof() || brand().date("datadate").isValid()) return;
    storeValue("carmodel_v.datadate", env().date("_xtoday"));
    refresh();
}

bool CarModelForm::eventFilter(QObject* o, QEvent* e) {
    // The event still goes on to the base class, so the box takes the focus as usual.
    if (e->type() == QEvent::FocusIn && o == control("Text1")) fillDateWhenEmpty();
    return EntryForm::eventFilter(o, e);
}

bool CarModelForm::beforeSave() {
    // The cell being edited must reach the cursor first, or its text would be missing when the
    // lines are judged and one just described could be dropped as blank. A refused cell cancels
    // the save.
    if (auto* grid = findChild<fw::CursorGrid*>(); grid && !grid->commitEditor()) return false;
    prepareCarModelSave(brand(), lines(), {sysmark::stampChangeDate() == "1", env().date("_xtoday")});
    return true;
}

QWidget* openCarModelForm(const QVariantList& args) { return fw::openWindowSet(new CarModelForm, args, false); }

}  // namespace zv::vehicles
