/*
 * Edits user accounts with one rights line per menu function, prints an account, and registers
 * these windows and the user picker. UserWindow takes its fields and grid from userSpec() and puts
 * its own steps around the command bar's defaults. New and Edit bring the lines into step with
 * menuFunctions() through rebuildLines(), and Save packs the ticks and copies the account's number
 * and hash into the lines before the default save runs. Print hands the account number over in the
 * environment variable cLogno, which must be set before the print window is built.
 */
#include "usermark.h"

#include "menuitems.h"
#include "rights.h"

#include "framework/registry/windowdeclarations.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/pickers.h"
#include "framework/report/prtseter.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/windowregistry.h"
#include "framework/controls/xbrowse.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/password.h"
#include "ui/report/dispatch.h"
#include "services/interaction.h"
#include "services/runtime.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QMdiSubWindow>

namespace zv::app {

namespace {

// Used by the constructor and by registerUserWindows(), so the window and its registration share
// one description.
fw::EntrySpec userSpec() {
    fw::GridSpec grid;
    grid.name = "Xbrowse1";
    grid.source = "useritem_v";
    grid.columns = {{"funno", QStringLiteral("代 號")}, {"funname", QStringLiteral("功 能 名 稱")}};
    const char* flags[] = {"可用", "新增", "查詢", "修改", "刪除", "列印", "調整", "預1", "預2", "預3 "};
    // The captions pair with ok0 to ok9 by position alone: "可用" must stay first, because
    // availableToggled() treats ok0 as the flag that rules the others.
    for (int i = 0; i < 10; ++i) grid.columns.push_back({QString("ok%1").arg(i), QString::fromUtf8(flags[i]), 4});
    grid.columns.push_back({"rem", QStringLiteral("特  別  說  明")});
    grid.pbrowmark = "0011111111110";
    grid.buttons = "000";
    return {
        .name = "usermark",
        .caption = QStringLiteral("系統權限設定"),
        .header = "usermark_v",
        .details = {"useritem_v"},
        .key = "logno",
        .keyCaption = QStringLiteral("使用識別碼"),
        .fields = {{.name = "Text2", .caption = QStringLiteral("名    稱"), .source = "usermark_v.logname"},
                   {.name = "Text4", .caption = QStringLiteral("地      址"), .source = "usermark_v.address", .row = 1},
                   {.name = "Text5", .caption = QStringLiteral("連絡電話"), .source = "usermark_v.tel", .row = 1, .column = 1},
                   {.name = "Text6", .caption = QStringLiteral("部    門"), .source = "usermark_v.deptno", .row = 2},
                   {.name = "Check1",
                    .caption = QStringLiteral("顯示成本"),
                    .source = "usermark_v.costmark",
                    .kind = fw::FieldKind::Check,
                    .row = 2,
                    .column = 1},
                   {.name = "Text7", .caption = QStringLiteral("備    註"), .source = "usermark_v.rem", .row = 3, .width = 60}},
        .keyPicker = "seekuser",
        .grids = {grid}};
}

}  // namespace

UserWindow::UserWindow(QWidget* parent) : EntryForm(userSpec(), parent) {
    // The grid shows this same cursor, so values set through lines_ reach the screen after
    // refresh(). The methods use the pointer without a test, so the spec must go on naming
    // useritem_v.
    lines_ = session().cursor("useritem_v");
    // The password box shows nothing of the stored password.
    password_ = new QLineEdit(form1());
    // Made by hand and not listed in the spec, because the box is bound to no field: onSave()
    // turns its text into the hash in logid.
    password_->setObjectName("Text3");
    password_->setEchoMode(QLineEdit::Password);
    password_->setReadOnly(true);
    fieldGrid()->addWidget(new fw::SLabel(form1(), "LText3", QStringLiteral("使用者密碼")), 1, 2);
    fieldGrid()->addWidget(password_, 1, 3);
    connect(this, &fw::StdForm::modeChanged, this, [this](int) {
        password_->setReadOnly(!inputAllowed());
        if (!inputAllowed()) password_->clear();
    });
    bar()->button(fw::CmdMenu::Query)->hide();
    bar()->button(fw::CmdMenu::Adjust)->hide();
    // onNew(), onEdit() and onSave() call runDefault() themselves, each at the point its own steps
    // need; onPrint() does not call it.
    bar()->setHandler(fw::CmdMenu::New, [this] { onNew(); });
    bar()->setHandler(fw::CmdMenu::Edit, [this] { onEdit(); });
    bar()->setHandler(fw::CmdMenu::Save, [this] { onSave(); });
    bar()->setHandler(fw::CmdMenu::Print, [this] { onPrint(); });
    if (auto* x = qobject_cast<fw::XBrowse*>(control("Xbrowse1")))
        connect(x->grid1(), &fw::CursorGrid::valueStored, this, [this](int, int column) {
            // Column 3 is ok0 counted from 1, after funno and funname. Putting a column before it
            // in userSpec() means changing this number.
            if (column == 3) availableToggled();
        });
}

void UserWindow::rebuildLines(const std::function<std::optional<QString>(const QString&)>& flagsOf) {
    // There is no skip() here: the loop counts on deleteRow() leaving the cursor on the following
    // line, or at the end.
    for (lines_->goTop(); !lines_->eof();) lines_->deleteRow();
    for (const MenuFunction& f : menuFunctions()) {
        lines_->append();
        lines_->setValue("funno", f.funno);
        lines_->setValue("funname", f.funname);
        lines_->setValue("rem", f.rem);
        lines_->setValue("menucol", f.menucol);
        lines_->setValue("menurow", f.menurow);
        // Only a missing value falls back to ten ones, one for each flag; a saved text that is
        // empty still goes to unpackRights().
        const RightsFlags flags = unpackRights(flagsOf(f.funname).value_or("1111111111"));
        for (int i = 0; i < kRightsFlags; ++i) lines_->setValue(QString("ok%1").arg(i), flags[i]);
    }
    lines_->goTop();
    refresh();
}

// The default New comes first, so the lines are built for the account being added. The callback
// finds nothing for any name, so each function starts with all its flags ticked.
void UserWindow::onNew() {
    bar()->runDefault(fw::CmdMenu::New);
    password_->clear();
    msgbox(QStringLiteral("C功能表整理中,請稍待!"));
    rebuildLines([](const QString&) { return std::nullopt; });
}

void UserWindow::onEdit() {
    bar()->runDefault(fw::CmdMenu::Edit);
    password_->clear();
    msgbox(QStringLiteral("C項目檢核中,請稍待!"));
    // The lines are out of date when a function of the list has no line of the same
    // number, or its line names it differently.
    QHash<QString, QString> names;
    for (lines_->goTop(); !lines_->eof(); lines_->skip()) names.insert(lines_->text("funno"), lines_->text("funname"));
    lines_->goTop();
    // The check goes one way: a line whose function has left the list does not start a rebuild by
    // itself, but it disappears when another difference starts one.
    bool current = true;
    for (const MenuFunction& f : menuFunctions())
        if (!names.contains(f.funno) || names.value(f.funno) != f.funname) current = false;
    if (current) {
        msgbox(QStringLiteral("C檢核項目完成"));
        return;
    }
    // The flags come over by the function's name from the lines as saved.
    QHash<QString, QString> saved;
    // The rights are read as the packed text in usright. Should a name occur twice for the
    // account, the line with the lowest _recno counts, as later ones are not inserted.
    db::Statement s = database().prepare("SELECT funname, usright FROM rc.useritem WHERE logno = ? ORDER BY _recno");
    s.bind(1, headerCursor().text("logno"));
    while (s.step())
        if (!saved.contains(s.columnText(0))) saved.insert(s.columnText(0), s.columnText(1));
    // A function that got a new number but kept its name keeps its rights. One that was renamed or
    // added is not found in `saved` and comes out fully ticked, hence the closing message asking
    // for the rights to be set again.
    rebuildLines([&](const QString& name) -> std::optional<QString> {
        if (!saved.contains(name)) return std::nullopt;
        return saved.value(name);
    });
    msgbox(QStringLiteral("S檢核項目有更新,請再定義權限"));
}

void UserWindow::onSave() {
    msgbox(QStringLiteral("C密碼設定檢核中,請稍待!"));
    // The key is committed first because logno is copied into every line below; if it is refused,
    // the save ends before anything is stored.
    if (auto* key = qobject_cast<fw::FGetKey*>(control("Fgetkey1")); key && !key->text1()->commit()) return;
    db::Cursor& h = headerCursor();
    const QString password = normalizePassword(password_->text());
    // The test is on the normalized text, so a new account whose input normalizes to nothing is
    // turned back as well.
    if (pNewflag && password.isEmpty()) {
        msgbox(QStringLiteral("W請輸入使用者密碼"));
        password_->setFocus();
        return;
    }
    // When an account is edited, an empty box means the password stays: the hash in logid is left
    // alone.
    if (pNewflag || !password_->text().isEmpty()) storeValue("usermark_v.logid", hashPassword(password));
    // The grid edits separate flags while onEdit() reads the rights back as one text, so the
    // packing has to precede the save.
    packLineRights(*lines_);
    // This follows storeValue() so that a new hash reaches the lines too. It also runs when the
    // password is unchanged, since rebuildLines() fills in neither logno nor logid.
    for (lines_->goTop(); !lines_->eof(); lines_->skip()) {
        lines_->setValue("logno", h.text("logno"));
        lines_->setValue("logid", h.text("logid"));
    }
    lines_->goTop();
    msgbox(QStringLiteral("C檢核完成,存檔中!"));
    // The box keeps the password until the save succeeded: leaving adding or editing
    // clears it, and so does the next New or Edit that a "continue" starts.
    bar()->runDefault(fw::CmdMenu::Save);
}

void UserWindow::availableToggled() {
    if (!inputAllowed() || lines_->eof()) return;
    bool others = false;
    for (int i = 1; i < kRightsFlags; ++i) others = others || lines_->flag(QString("ok%1").arg(i));
    const bool open = lines_->flag("ok0");
    // With ok0 ticked while, say, only ok2 is set, neither branch applies and the user's own
    // choice stays.
    if (!open) {
        for (int i = 1; i < kRightsFlags; ++i) lines_->setValue(QString("ok%1").arg(i), false);
    } else if (!others) {
        for (int i = 1; i < kRightsFlags; ++i) lines_->setValue(QString("ok%1").arg(i), true);
    }
    refresh();
}

void UserWindow::onPrint() {
    db::Cursor& h = headerCursor();
    Environment& e = env();
    e.set("cLogno", h.text("logno"));
    fw::openWindow("pusermark", {});
    // The pusermark factory runs its window to the end before openWindow() returns, so the
    // selection is put back after printing.
    session().select("usermark_v");
}

namespace {

// The print window of the users window: the account's values and its rights lines,
// never its password, through the layout rpumark.
class UserPrintWindow : public fw::PickWindow {
public:
    explicit UserPrintWindow(QWidget* parent) : PickWindow("pusermark", QStringLiteral("使用者密碼列印視窗"), false, parent) {
        auto* layout = new QVBoxLayout(form1());
        auto* row = new QHBoxLayout;
        auto* id = new QLineEdit(env().text("cLogno"), form1());
        id->setObjectName("Text1");
        // Shown for information only: the account is the one the users window stands on.
        id->setEnabled(false);
        row->addWidget(new QLabel(QStringLiteral("使用識別碼"), form1()));
        row->addWidget(id);
        layout->addLayout(row);
        auto* bar = new fw::Prtseter(form1());
        bar->reportLayout = "rpumark";
        bar->setRunHandler([this](int mode, int first, int last, const QString& program) { run(mode, first, last, program); });
        layout->addWidget(bar);
    }

    void run(int mode, int first, int last, const QString& program) {
        db::DataSession& s = form()->session();
        db::Cursor* account = s.cursor("usermark_v");
        db::Cursor* lines = s.cursor("useritem_v");
        if (!account || !lines) return;
        Environment& e = env();
        const std::pair<const char*, const char*> values[] = {{"cLogno", "logno"},       {"cLogname", "logname"},
                                                              {"cDeptno", "deptno"},     {"cAddress", "address"},
                                                              {"cTel", "tel"},           {"cLogname2", "logname2"},
                                                              {"cLogname3", "logname3"}, {"cLogname4", "logname4"},
                                                              {"cLogname5", "logname5"}, {"cRem", "rem"}};
        for (const auto& [variable, field] : values) e.set(variable, account->text(field));
        // The lines without the hash, as a scratch cursor of their own.
        QVector<db::FieldDef> fields;
        // onSave() copies the hash into each line, so it has to be left out here to stay out of
        // the report's rows.
        for (const db::FieldDef& f : lines->fields())
            if (f.name != "logid") fields << f;
        const QString alias = tempfile("C");
        auto scratch = std::make_unique<db::Cursor>(alias, fields);
        for (lines->goTop(); !lines->eof(); lines->skip()) {
            scratch->append();
            for (const db::FieldDef& f : fields) scratch->setValue(f.name, lines->value(f.name));
        }
        lines->goTop();
        db::DataSession::SelectGuard guard(s);
        // add() takes the cursor over and leaves `scratch` empty; from here on it is reached by
        // its alias, which close() uses after the report.
        s.add(std::move(scratch));
        e.set("nTotpage", -1);
        xReport2(mode, "rpumark", first, last, program);
        s.close(alias);
    }
};

}  // namespace

void registerUserWindows() {
    // The window lives on the stack and is finished when exec() returns, so the caller gets a null
    // pointer and no widget to keep.
    fw::registerWindowFactory("pusermark", [](const QVariantList&) -> QWidget* {
        UserPrintWindow w(QApplication::activeWindow());
        Interaction::current().exec(w, "pusermark");
        return nullptr;
    });
    fw::registerEntryWindow(userSpec(), [](const QVariantList& args) -> QWidget* {
        auto* w = new UserWindow;
        w->open(args);
        return w;
    });
    // The name must match keyPicker in userSpec().
    fw::registerSeekPicker({"seekuser",
                            QStringLiteral("業務選擇視窗"),
                            "usermark_sv",
                            {{"logno", QStringLiteral("識別碼")}, {"logname", QStringLiteral("名稱")}}});
}

}  // namespace zv::app
