/*
 * Hooks the rental documents into the window framework. Searching, listing and browsing rentals is
 * declared as plain data, while two picker dialogs, one for reservations and one for identity
 * types, are built by hand from grids, boxes and buttons. The declarations refer to tables,
 * pickers and one another by string name and take effect once registerRentalWindows hands them
 * over. The dialogs take their starting values from env() variables and leave the answer there
 * before they finish. Their grids are bound by name to cursors of the form's session, which the
 * button handlers read or refill directly.
 */
#include "rentalwindows.h"

#include "proutp.h"
#include "rental.h"
#include "routp.h"

#include "modules/shared/docrules.h"

#include "framework/controls/guard.h"
#include "framework/windows/adjustforms.h"
#include "framework/windows/browsewindow.h"
#include "framework/controls/cursorgrid.h"
#include "framework/document/entryform.h"
#include "framework/controls/keyfields.h"
#include "framework/windows/keypickers.h"
#include "framework/controls/pickparts.h"
#include "framework/windows/querywindow.h"
#include "framework/windows/resultlist.h"
#include "framework/controls/stdforms.h"
#include "framework/registry/windowdeclarations.h"

#include "services/env.h"
#include "services/formats.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace zv::rentals {

namespace {

fw::ColumnSpec col(const QString& field, const QString& caption, int width = 0) { return {field, caption, width}; }

// The rental columns every picker, list and browse window of rentals shows.
QVector<fw::ColumnSpec> rentalColumns() {
    return {col("tradeno", QStringLiteral("租車單號"), 15), col("tradedate", QStringLiteral("處理日期")),
            col("ttime", QStringLiteral("處理時間"), 6),    col("rentname", QStringLiteral("租車類別"), 14),
            col("ctmno", QStringLiteral("客戶代號")),       col("ctmname", QStringLiteral("客戶名稱"), 30),
            col("carno", QStringLiteral("車牌號碼"))};
}

// The names in this declaration must match the registrations in registerRentalWindows: seekroutp
// is the key picker and lookroutp the result list. The blank answers differ in length on purpose
// to note: listQuit is ten blanks, the same as the quitAnswer registered for lookroutp, while
// noHit and windowQuit are fifteen, the answerWidth. Changing one width means changing its partner
// too.
fw::QuerySpec routpsfmt() {
    // Covers the criteria that match a whole code and have a picker. It also reorders the
    // arguments: the width comes last here but third in QueryCriterion. The customer name is
    // written out separately because it matches by Contains and has no picker, table or key.
    auto code = [](const QString& caption, const char* field, const char* picker, const char* table, const char* key, int width) {
        return fw::QueryCriterion{caption, field, width, fw::Match::Equals, picker, table, key};
    };
    // A typed number is handed back whole, so a long manual number is found again.
    return {.name = "routpsfmt",
            .caption = QStringLiteral("車輛出租單查詢視窗"),
            .internalName = "routpsfmt",
            .table = "routp",
            .key = "tradeno",
            .variable = "cTradeno",
            .keyCaption = QStringLiteral("租車單號"),
            .keyWidth = 15,
            .answerWidth = 15,
            .keyPicker = "seekroutp",
            .criteria = {code(QStringLiteral("業務代號"), "salesno", "seeksales", "sales", "salesno", 10),
                         code(QStringLiteral("預約單號"), "rsalcno", "seekrsalc", "rsalc", "rsalcno", 15),
                         code(QStringLiteral("車牌號碼"), "carno", "seekctmr", "ctmr", "carno", 10),
                         code(QStringLiteral("客戶代號"), "ctmno", "seekctm", "ctm", "ctmno", 10),
                         {QStringLiteral("客戶名稱"), "ctmname", 50, fw::Match::Contains, {}, {}, {}}},
            .lock = fw::QuerySpec::Lock::BothWays,
            .rangeField = "tradedate",
            .rangeHeading = QString(),
            .rangeFrom = QStringLiteral("處理日期 從"),
            .rangeTo = QStringLiteral("至"),
            .order = {"tradeno"},
            .resultList = "lookroutp",
            .noHit = QString(15, ' '),
            .noHitMessage = QStringLiteral("S 查無資料"),
            .listQuit = QString(10, ' '),
            .windowQuit = QString(15, ' ')};
}

fw::BrowseSpec lookroutpbrs() {
    using fw::SortChoice;
    // These values are positional, so their order has to follow the declaration of BrowseSpec. The
    // sort choices cover the fields of rentalColumns except ttime, and the date alone asks for
    // DateDigits. The closing cTradeno is the same variable name that routpsfmt uses.
    return {"lookroutpbrs",
            "lookroutpbrs",
            QStringLiteral("車輛出租資料瀏覽"),
            "routp",
            rentalColumns(),
            {},
            {{QStringLiteral("租車單號"), "tradeno"},
             {QStringLiteral("處理日期"), "tradedate", SortChoice::DateDigits},
             {QStringLiteral("租車類別"), "rentname"},
             {QStringLiteral("客戶代號"), "ctmno"},
             {QStringLiteral("客戶名稱"), "ctmname"},
             {QStringLiteral("車牌號碼"), "carno"}},
            QStringLiteral("速查"),
            "cTradeno"};
}

QVector<fw::AdjustSpec> adjustWindows() {
    const QString screen = QStringLiteral("欄位名稱調整(Screen)");
    // The screen caption is shared, so both adjust windows show the same wording for it; the print
    // window adds the report and export captions around it.
    const QStringList print{QStringLiteral("報表格式調整(Report)"), screen, QStringLiteral("匯出程式調整(Export)")};
    return {{"scr_routp", QStringLiteral("調整視窗"), {screen, screen}},
            {"scr_proutp", QStringLiteral("調整處理視窗"), print, true, {{{}, "rproutp"}}}};
}

QLineEdit* criterion(QWidget* parent, QGridLayout* grid, int row, int column, const QString& caption, const QString& name,
                     const QString& value) {
    // `column` counts pairs of label and box, not grid columns: pair c takes grid columns 2c and
    // 2c + 1. The customer name at pair 2 therefore sits in columns 4 and 5, which makes the grid
    // six columns wide, the span given to the list and the button row.
    grid->addWidget(new QLabel(caption, parent), row, column * 2);
    auto* box = new QLineEdit(value.trimmed(), parent);
    box->setObjectName(name);
    grid->addWidget(box, row, column * 2 + 1);
    return box;
}

// A code criterion: a key box with its picker, refusing a code not on file.
QLineEdit* codeCriterion(QWidget* parent, QGridLayout* grid, int column, const QString& caption, const QString& name,
                         const QString& picker, const QString& table, const QString& key, const QString& value) {
    auto* box = new fw::FGetKey(parent, name, caption);
    box->pshowform = picker;
    box->pshowselect = table;
    box->pshowkey = key;
    // The starting value is trimmed, so a blank-padded variable shows as an empty box. The caller
    // gets the inner line edit rather than the key box, which lets the search read code boxes and
    // plain boxes alike.
    box->text1()->setText(value.trimmed());
    grid->addWidget(box, 0, column * 2, 1, 2);
    return box->text1();
}

}  // namespace

// ---------------------------------------------------------------- the reservation finder

std::unique_ptr<fw::PickWindow> makeReservationFinder(const QVariantList&, QWidget* parent) {
    // The argument list is ignored; the starting criteria come from the lcF... variables instead.
    // The answer goes back the same way: lnFcancel is 0 when a choice was taken, with the
    // reservation number in lcFrsalcno, and 1 when the window was left without one. In the second
    // case lcFrsalcno is not touched, so a caller has to look at lnFcancel first.
    auto w = std::make_unique<fw::PickWindow>("lookrsalc2", QStringLiteral("預約單查詢視窗"), false, parent);
    fw::StdForm* f = w->form();
    f->setCondflag(fw::kAdding);
    QWidget* form = w->form1();
    auto* grid = new QGridLayout(form);
    QLineEdit* number = codeCriterion(form, grid, 0, QStringLiteral("預約單號"), "Fgetkey1", "seekrsalc", "rsalc", "rsalcno", {});
    QLineEdit* ctmno =
        codeCriterion(form, grid, 1, QStringLiteral("客戶代號"), "Fgetkey2", "seekctm", "ctm", "ctmno", env().text("lcFctmno"));
    QLineEdit* name = criterion(form, grid, 0, 2, QStringLiteral("客戶名稱"), "Text3", env().text("lcFctmname"));
    QLineEdit* tel = criterion(form, grid, 1, 0, QStringLiteral("電話"), "Text4", env().text("lcFtel1"));
    QLineEdit* mobile = criterion(form, grid, 1, 1, QStringLiteral("行動"), "Text5", env().text("lcFmobtel"));
    QLineEdit* brand = criterion(form, grid, 2, 0, QStringLiteral("廠牌"), "Text6", env().text("lcFcarbrand"));
    QLineEdit* model = criterion(form, grid, 2, 1, QStringLiteral("車型"), "Text7", env().text("lcFcarsize"));
    auto dateBox = [&](const QString& name) {
        auto* d = new QDateEdit(env().date("_xtoday"), form);
        d->setObjectName(name);
        d->setCalendarPopup(true);
        d->setDisplayFormat(widgetDateFormat(dateFormatFor(sysmark::dateOrder())));  // dates read as everywhere else
        return d;
    };
    // Both bounds start at _xtoday, so the search run on opening covers that one booking day until
    // the user widens the range.
    QDateEdit* from = dateBox("Text8");
    QDateEdit* to = dateBox("Text9");
    grid->addWidget(new QLabel(QStringLiteral("預約日期 從"), form), 3, 0);
    grid->addWidget(from, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), form), 3, 2);
    grid->addWidget(to, 3, 3);
    // The brand and model lookups from the brand box's text on.
    auto* brandBtn = new QToolButton(form);
    brandBtn->setObjectName("Brandbtn");
    brandBtn->setText("...");
    auto* modelBtn = new QToolButton(form);
    modelBtn->setObjectName("Modelbtn");
    modelBtn->setText("...");
    // Each lookup right behind its box.
    for (const auto& [box, button, column] : {std::tuple{brand, brandBtn, 1}, {model, modelBtn, 3}}) {
        // criterion() has already placed the box in this very cell: pair 0 gives column 1 and pair
        // 1 gives column 3, the numbers listed in the loop. It has to leave the grid before it
        // goes into the row layout with its button, or two layouts would manage the same widget.
        grid->removeWidget(box);
        auto* cell = new QHBoxLayout;
        cell->addWidget(box, 1);
        cell->addWidget(button);
        grid->addLayout(cell, 2, column);
    }
    // The brand text is read at the moment of the click, not when the window is built. An empty
    // answer leaves the box as it was, so a lookup that yields nothing does not wipe what was
    // typed.
    fw::onAction(brandBtn, &QToolButton::clicked, f, [f, brand] {
        if (const QString a = reservations::chosenBrand(*f, brand->text()); !a.isEmpty()) brand->setText(a);
    });
    // The model lookup is given the brand box's text, not the model's own, so what is typed under
    // the model does not influence the choice.
    fw::onAction(modelBtn, &QToolButton::clicked, f, [f, brand, model] {
        if (const QString a = reservations::chosenModel(*f, brand->text()); !a.isEmpty()) model->setText(a);
    });

    // The search refills this cursor and the grid shows it under the same name, so the pointer
    // captured by the handlers and the name in bind() must go on meaning the same cursor.
    db::Cursor* found = f->session().cursor("rsalc_tv");
    auto* list = new fw::CursorGrid(form, "Grid1");
    // The phones column is not a field of the cursor but is computed per row from tel1 and mobtel.
    // Both are trimmed and the slash is always written, so a row with tel1 "123" and a blank
    // mobtel reads "123 / ".
    list->bind("rsalc_tv",
               {col("rsalcno", QStringLiteral("預約單號"), 12),
                col("ctmno", QStringLiteral("客戶代號"), 8),
                col("ctmname", QStringLiteral("客戶姓名"), 12),
                {"phones",
                 QStringLiteral("電話/行動"),
                 18,
                 {},
                 0,
                 [](const db::Cursor& r) { return QVariant(r.text("tel1").trimmed() + " / " + r.text("mobtel").trimmed()); }},
                col("datadate", QStringLiteral("訂車日期")),
                col("rentdate", QStringLiteral("預租日期")),
                col("renttime", QStringLiteral("預租時間"), 6),
                col("retdate", QStringLiteral("預還日期")),
                col("rettime", QStringLiteral("預還時間"), 6),
                col("carno", QStringLiteral("車號")),
                col("carbrand", QStringLiteral("廠牌"), 8),
                col("carsize", QStringLiteral("車型"), 8),
                col("carcap", QStringLiteral("排氣"), 5)});
    grid->addWidget(list, 4, 0, 1, 6);

    // 代入: the reservations booked in the range and not taken over, narrowed by
    // every criterion that is not blank (a code or a model as far as it is typed).
    auto search = [found, list, number, ctmno, name, tel, mobile, brand, model, from, to] {
        // Both dates are inclusive and apply to the booking date, not to the planned rental date.
        // They are always part of the condition, unlike the text boxes; a start later than the end
        // matches no row.
        QVector<fw::Match> where{{fw::Match::AtLeast, "datadate", from->date()}, {fw::Match::AtMost, "datadate", to->date()}};
        const std::pair<QLineEdit*, const char*> prefixes[] = {
            {number, "rsalcno"}, {ctmno, "ctmno"}, {brand, "carbrand"}, {model, "carsize"}};
        for (const auto& [box, field] : prefixes)
            if (!box->text().trimmed().isEmpty()) where.push_back({fw::Match::Prefix, field, box->text().trimmed()});
        const std::pair<QLineEdit*, const char*> contains[] = {{name, "ctmname"}, {tel, "tel1"}, {mobile, "mobtel"}};
        for (const auto& [box, field] : contains)
            if (!box->text().trimmed().isEmpty()) where.push_back({fw::Match::Contains, field, box->text().trimmed()});
        // appendRows adds to what the cursor holds, so without this clear a second search would
        // pile its rows onto those of the first.
        found->clear();
        fw::appendRows(*found, {"rsalc", {}, {}, where, {"rsalcno"}});
        for (found->goTop(); !found->eof();) {
            // Rows with obmark 1 are dropped after loading, since the query conditions do not
            // cover them. The loop skips only when it keeps a row: it counts on deleteRow leaving
            // the cursor at the following row, and an extra skip there would let the second of two
            // adjacent marked rows through.
            if (found->integer("obmark") == 1) found->deleteRow();
            else found->skip();
        }
        // Back to the first row, so that taking the answer without picking a row yields the first
        // hit; the grid is reloaded only after the cursor has its final rows.
        found->goTop();
        list->reload();
        list->setFocus(Qt::OtherFocusReason);
    };
    // The handlers need a plain pointer, because `w` is handed to the caller on return while they
    // go on being called for as long as the window lives.
    fw::PickWindow* dialog = w.get();
    auto take = [dialog, found] {
        // Taking from an empty list still counts as an answer: lnFcancel becomes 0 and the number
        // is fifteen blanks, so the caller must be ready for a blank number. The variables are set
        // before finish(), so they are complete once the dialog closes.
        env().set("lnFcancel", 0);
        env().set("lcFrsalcno", found->eof() ? QString(15, ' ') : found->text("rsalcno"));
        dialog->finish();
    };
    auto* buttons = new QHBoxLayout;
    for (const auto& [objectName, caption] : {std::pair{"Command1", "代入"}, {"Command2", "取回"}, {"Command3", "結束"}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), form);
        b->setObjectName(objectName);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    grid->addLayout(buttons, 5, 0, 1, 6);
    // The buttons are found again by the object names given in the loop above, so a renamed button
    // has to be renamed here as well.
    fw::onAction(form->findChild<QPushButton*>("Command1"), &QPushButton::clicked, f, search);
    fw::onAction(form->findChild<QPushButton*>("Command2"), &QPushButton::clicked, f, take);
    QObject::connect(form->findChild<QPushButton*>("Command3"), &QPushButton::clicked, f, [dialog] {
        env().set("lnFcancel", 1);
        dialog->finish();
    });
    fw::onAction(list, &fw::CursorGrid::cellDoubleClicked, f, take);
    // Leaving without an answer (Escape) is leaving with 結束.
    QObject::connect(dialog, &QDialog::rejected, f, [] { env().set("lnFcancel", 1); });
    f->refresh();
    // Wide enough for the list's thirteen columns on a laptop's screen.
    w->resize(1280, 560);
    // Runs once before the window is handed over, so it opens with the list already narrowed by
    // the criteria taken from the variables.
    search();
    return w;
}

// ---------------------------------------------------------------- the identity types

std::unique_ptr<fw::PickWindow> makeIdTypeList(const QVariantList&, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>("lookidtype", QStringLiteral("證件類別查詢視窗"), false, parent);
    fw::StdForm* f = w->form();
    f->setCondflag(fw::kEditing);
    auto* layout = new QVBoxLayout(w->form1());
    auto* list = new fw::CursorGrid(w->form1(), "Grid1");
    fw::ColumnSpec tick = col("chk", QStringLiteral("選取"), 4);
    tick.check = true;
    list->bind("idtype_tv", {tick, col("idname", QStringLiteral("證件類別"), 30)});
    list->setEditable([](int column) { return column == 1; });
    layout->addWidget(list);
    fw::PickWindow* dialog = w.get();
    layout->addLayout(fw::confirmAndQuit(
        w->form1(), dialog,
        [f, dialog] {
            db::Cursor& types = *f->session().cursor("idtype_tv");
            // The list starts with the text already in lcIdname, so ticked types are added behind
            // it instead of replacing it. With "A" in the variable and B and C ticked, the three
            // names are joined in that order; with nothing ticked, only the earlier text goes in.
            QStringList names{env().text("lcIdname")};
            for (types.goTop(); !types.eof(); types.skip())
                if (types.integer("chk") == 1) names << types.text("idname");
            types.goTop();
            // The same answer is left in two places, the form's pKeyvalue and the lcIdname
            // variable, and both are set before the dialog finishes.
            f->pKeyvalue = joinTrimmed(names);
            env().set("lcIdname", f->pKeyvalue);
            dialog->finish();
        },
        [f, dialog] {
            // Quitting also overwrites lcIdname, with ten blanks, so a caller that wants the
            // earlier text back has to keep its own copy.
            f->pKeyvalue = QString(10, ' ');
            env().set("lcIdname", f->pKeyvalue);
            dialog->finish();
        }));
    return w;
}

// Has to run before a window is asked for by one of these names. The two hand-built pickers and
// the entry form are passed as functions and not called here, so registering them builds no
// window.
void registerRentalWindows() {
    fw::registerKeyPicker({{"seekroutp", QStringLiteral("車輛出租單查詢視窗"), "routp_sv", rentalColumns()}, "seekroutp", false});
    fw::registerResultList({.name = "lookroutp",
                            .caption = QStringLiteral("車輛出租單瀏覽視窗"),
                            .columns = rentalColumns(),
                            .quitAnswer = QString(10, ' '),
                            .highlightRow = false});
    fw::registerQueryWindow(routpsfmt());
    fw::registerBrowseWindow(lookroutpbrs());
    fw::registerPicker("lookrsalc2", &makeReservationFinder);
    fw::registerPicker("lookidtype", &makeIdTypeList);
    registerRentalPrint();
    for (const fw::AdjustSpec& a : adjustWindows()) fw::registerAdjustWindow(a);
    fw::registerEntryWindow(rentalSpec(), &openRentalForm);
}

}  // namespace zv::rentals
