/*
 * Builds the driver and staff registers from one field layout and runs them in one form class,
 * whose kind decides the differences. For drivers, Edit and Delete first take a record lock, which
 * is kept only as long as the form stays in editing mode; for staff, New fills in the start date.
 * Both open the photo's viewer from the form's event filter. Opening sets an environment flag that
 * each kind puts back at a different moment.
 */
#include "staff.h"

#include "party.h"
#include "recordlock.h"

#include "framework/controls/guard.h"
#include "framework/controls/imagefield.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/pickers.h"

#include "services/env.h"
#include "services/messages.h"

namespace zv::partners {

namespace {

using fw::FieldKind;

// Holds what differs between the two registers' specs; personSpec gives them everything else
// alike, apart from the key field and the names passed to it.
struct Person {
    const char* table;
    const char* who;      // "司機"
    const char* name;     // the name field
    const char* address;  // the address field
    const char* viewer;   // the picture viewer of the photo
};
const Person kDriver{"driver", "司機", "drname", "daddr", "photospg"};
const Person kStaffPerson{"sales", "員工", "salesname", "saddr", "goodspg"};

// The two registers' viewers take the photo's field, its path and the window's
// mode, each in its own order.
QVariantList viewerArguments(const QString& viewer, int mode, const QString& field, const QString& path) {
    if (viewer == "goodspg") return {field, path, mode};
    return {mode, field, path};
}

// The query and browse names are derived from `name`: "driver" gives "driversfmt" and
// "lookdriverbrs". Windows registered under other names would not be found.
fw::EntrySpec personSpec(const Person& p, const QString& name, const QString& caption, const QString& picker) {
    const QString t = QString(p.table) + ".";
    const QString who = QString::fromUtf8(p.who);
    // Builds one date field on row 3; the calendar button takes its name from the box, so "Text6"
    // gets "CalText6".
    auto date = [&](const QString& box, const QString& cap, const QString& field, int column) {
        return fw::FieldSpec{.name = box,
                             .caption = cap,
                             .source = t + field,
                             .kind = FieldKind::Date,
                             .row = 3,
                             .column = column,
                             .width = 10,
                             .button = {.name = "Cal" + box}};
    };
    return {
        .name = name,
        .caption = caption,
        .header = p.table,
        .key = QString(p.table) == "driver" ? "driverno" : "salesno",
        .keyCaption = who + QStringLiteral("代號"),
        .fields =
            {
                {.name = "Text1", .caption = who + QStringLiteral("名稱"), .source = t + p.name, .width = 12},
                {.name = "Text2", .caption = QStringLiteral("電        話"), .source = t + "tel", .column = 1, .width = 20},
                {.name = "Text3",
                 .caption = QStringLiteral("地        址"),
                 .source = t + p.address,
                 .row = 1,
                 .width = 60,
                 .span = 3,
                 .button = {.name = "Addrbtn1",
                            .caption = "...",
                            .tip = QStringLiteral("按此鈕將出現地址輸入法"),
                            .picker = "getaddr",
                            .inputOnly = true}},
                {.name = "Text4", .caption = QStringLiteral("手        機"), .source = t + "mobtel", .row = 2, .width = 20},
                {.name = "Text5",
                 .caption = QStringLiteral("聘用方式"),
                 .source = t + "emptype",
                 .row = 2,
                 .column = 1,
                 .width = 30},
                date("Text6", QStringLiteral("到職日期"), "startdate", 0),
                date("Text7", QStringLiteral("離職日期"), "leftdate", 1),
                date("Text8", QStringLiteral("異動日期"), "datadate", 2),
                {.name = "Textget1",
                 .caption = QStringLiteral("職務說明"),
                 .source = t + "rem",
                 .kind = FieldKind::Memo,
                 .row = 4,
                 .span = 3},
                {.name = "Getimage1",
                 .source = t + "photopath",
                 .kind = FieldKind::Image,
                 .row = 5,
                 .props = {{"pphotoform", p.viewer}},
                 .span = 2},
            },
        .keyPicker = picker,
        .query = name + "sfmt",
        .browse = "look" + name + "brs",
        .keyRequired = true,
        .changeDate = "datadate",
        .helpTopic = "CH04",
    };
}

}  // namespace

const fw::EntrySpec& driverSpec() {
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid for every form that uses it.
    static const fw::EntrySpec s = personSpec(kDriver, "driver", QStringLiteral("司機基本資料建立系統"), "seekdriver");
    return s;
}

const fw::EntrySpec& staffSpec() {
    static const fw::EntrySpec s = personSpec(kStaffPerson, "sales", QStringLiteral("員工基本資料管理系統"), "seeksales");
    return s;
}

PersonForm::PersonForm(Kind kind, QWidget* parent) : EntryForm(kind == Driver ? driverSpec() : staffSpec(), parent), kind_(kind) {
    // A double-click on the photo opens the register's viewer with its arguments.
    if (auto* photo = findChild<fw::GetImage*>("Getimage1")) {
        // The viewer's name moves from the photo control into the form, which needs it in
        // eventFilter to open the viewer with the right arguments.
        viewer_ = photo->pphotoform;
        photo->pphotoform.clear();
        photo->installEventFilter(this);
    }
    // These registers print nothing.
    bar()->button(fw::CmdMenu::Print)->hide();
    // A query that chose nothing stays on the record shown; so does the driver's browse.
    stayWhenNothingChosen(*this, true, kind == Driver);
    if (kind == Driver) {
        for (const auto b : {fw::CmdMenu::Edit, fw::CmdMenu::Delete})
            bar()->setHandler(b, [this, b] {
                // The lock comes before the command itself, so a refused lock leaves the record
                // untouched and the mode unchanged.
                if (!lockRecord()) return;
                bar()->runDefault(b);
                // A command that did not end in editing mode, such as an Edit that was turned
                // down, must not keep the record locked for others.
                if (condflag() != fw::kEditing) lock_.reset();
            });
        // Save, undo and a delete's end release the record.
        connect(this, &StdForm::modeChanged, this, [this](int mode) {
            if (mode != fw::kEditing) lock_.reset();
        });
        // The call flag the opening set goes back when the window closes.
        bar()->setHandler(fw::CmdMenu::Close, [this] {
            env().set("_xTelstatus", 0);
            bar()->runDefault(fw::CmdMenu::Close);
        });
    } else {
        bar()->setHandler(fw::CmdMenu::New, [this] {
            bar()->runDefault(fw::CmdMenu::New);
            // The default action may not reach adding mode; without this test the date would be
            // written into the record on display.
            if (condflag() != fw::kAdding) return;
            storeValue("sales.startdate", env().date("_xtoday"));
            refresh();
        });
    }
}

// Defined here, where RecordLock is a complete type; destroying the form also releases a lock it
// still holds.
PersonForm::~PersonForm() = default;

// Takes over double-clicks on the photo and passes every other event to EntryForm. The viewer gets
// the field and path from the photo's own path box, and the refresh afterwards shows what it may
// have changed.
bool PersonForm::eventFilter(QObject* o, QEvent* e) {
    auto* photo = qobject_cast<fw::GetImage*>(o);
    if (!photo || e->type() != QEvent::MouseButtonDblClick) return EntryForm::eventFilter(o, e);
    fw::guarded(this, QStringLiteral("照片"), [&] {
        fw::BoundLineEdit* box = photo->getkey1()->text1();
        fw::runPick(viewer_, viewerArguments(viewer_, condflag(), box->controlSource(), box->text()), this);
        refresh();
    });
    return true;
}

bool PersonForm::lockRecord() {
    db::Cursor& c = person();
    // With no record on display there is nothing to lock, and the command goes on to its default
    // action.
    if (c.eof()) return true;
    QString holder;
    // take opens the file anew, so a lock this form still held on the same record would conflict
    // with it. That is why the lock must be dropped whenever editing ends.
    lock_ = RecordLock::take(c.table()->name, c.text(spec().key), &holder);
    if (lock_) return true;
    // The holder can be empty, for instance when another program has the lock but has not yet
    // written its name; the message then speaks of another workstation.
    msgbox(QStringLiteral("S此筆資料正由 %1 修改中,目前無法修改").arg(holder.isEmpty() ? QStringLiteral("其他工作站") : holder));
    return false;
}

QString PersonForm::openingKey(const QVariantList& args) {
    env().set("_xTelstatus", 1);
    return args.size() >= 3 ? args[2].toString() : QString();
}

bool PersonForm::beforeSave() {
    // The staff register puts the flag back on saving, whereas the driver register does so on
    // closing. The result is always true, so this never stops a save.
    if (kind_ == Staff) env().set("_xTelstatus", 0);
    return true;
}

QWidget* openDriverForm(const QVariantList& args) {
    // Modal only with exactly four arguments, the last of them equal to 1; three arguments, or a 0
    // in the fourth place, open an ordinary window.
    const bool modal = args.size() == 4 && args[3].canConvert<int>() && args[3].toInt() == 1;
    return fw::openWindowSet(new PersonForm(PersonForm::Driver), args, modal);
}

QWidget* openStaffForm(const QVariantList& args) { return fw::openWindowSet(new PersonForm(PersonForm::Staff), args, false); }

}  // namespace zv::partners
