/*
 * Turns a fixed table of pads and entries into the menu bar and carries out what is chosen.
 * installMenu creates only the pads; a drop-down is filled at its first showing, and entryDisabled
 * tests its window entries again at each later one. A chosen entry brings back its minimised
 * window or opens one through the window registry. Pad and entry number together select the user's
 * right and go to the window as its first arguments. Leaving asks about unsaved input first, then
 * logs, then quits.
 */
#include "menu.h"

#include "framework/controls/guard.h"
#include "framework/controls/helpbar.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"
#include "services/interaction.h"
#include "services/changelog.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QApplication>
#include <QDialog>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

namespace zv::app {

namespace {

using Entry = std::pair<const char*, const char*>;  // prompt, window

// Pads 1 to 8: entries numbered from the top, a separator between two entries.
MenuPad plainPad(int pad, const char* prompt, std::initializer_list<Entry> entries) {
    MenuPad p{QString::fromUtf8(prompt), {}};
    int n = 0;
    for (const Entry& e : entries) {
        if (n > 0) p.items.push_back({MenuItem::Separator});
        ++n;
        // Position gives the number, and separators take none: the third entry stands fifth in the
        // list but has number 3. An entry put in the middle moves every later one to another
        // right.
        p.items.push_back({MenuItem::Window, QString::fromUtf8(e.first), e.second, pad, n});
    }
    return p;
}

// One add-on module. flag is a setting and a position, split in entryDisabled, and page goes to
// advmark as an extra argument. entries refers to an array that lives only as long as the SubSpec
// made from it, so it must not be kept after addOnPad.
struct SubSpec {
    const char* prompt;
    const char* flag;
    int page;
    std::initializer_list<Entry> entries;  // after the settings entry
    const char* settingsPrompt;
};

MenuPad addOnPad() {
    MenuPad p{QStringLiteral("選購精靈"), {}};
    int number = 1;
    // Carries no flag, so it can be chosen while the modules are off; the message in entryDisabled
    // sends the user here to switch them on.
    p.items.push_back({MenuItem::Window, QStringLiteral("精靈參數設定"), "advmark", 9, number});
    const SubSpec subs[] = {
        {"收支精靈模組",
         "5/370",
         1,
         {{"收支帳款管理系統", "cash"},
          {"收據列印處理系統", "pchksign"},
          {"期間科目收支明細", "pcashd"},
          {"期間科目收支統計", "pcash"},
          {"期間收  支  帳列印", "pcashlist"},
          {"期間收支日計報表", "pcashdd"},
          {"收支損益表", "pcashio"},
          {"月收入分析統計表", "pycashi"},
          {"月支出分析統計表", "pycasho"}},
         "收支精靈參數設定"},
        {"簡訊精靈模組", "5/51", 2, {{"客戶整批簡訊發送", "smsgctm"}, {"廠商整批簡訊發送", "smsgsup"}}, "簡訊精靈參數設定"},
        {"待辦精靈模組", "5/95", 3, {{"待辦事項建立系統", "wkmsg"}, {"期間待辦事項明細", "pdwkmsg"}}, "待辦精靈參數設定"},
        {"郵件精靈模組", "5/93", 4, {{"客戶整批郵件發送", "mailctm"}, {"廠商整批郵件發送", "mailsup"}}, "郵件精靈參數設定"},
        {"來電精靈模組", "5/1", 5, {{"留言記錄管理系統", "svevent"}, {"期間留言記錄明細", "pdaymsg"}}, "來電精靈設定處理"},
        {"預收精靈模組", "5/386", 7, {{"預收款項管理系統", "preout"}, {"期間預收款明細表", "pdpreout"}}, "預收精靈參數設定"},
        {"維修記錄精靈",
         "5/389",
         11,
         {{"車輛維修管理系統", "outrv"}, {"期間維修明細報表", "pdayrvo"}, {"期間零件維修明細", "pdayrvp"}},
         "維修精靈參數設定"},
        {"上傳精靈模組", "4/1", 12, {{"上傳資料處理系統", "updsys"}}, "上傳精靈設定處理"},
        {"下載精靈模組", "4/84", 13, {{"下載資料處理系統", "downsys"}}, "下載精靈設定處理"},
        {"點餐精靈模組",
         "9/1",
         17,
         {{"觸控點餐作業系統", "tsorder"}, {"觸控目錄點餐系統", "tscatalog"}, {"觸控桌位點餐系統", "tstablemap"}},
         "點餐精靈參數設定"},
    };
    for (const SubSpec& s : subs) {
        p.items.push_back({MenuItem::Separator});
        // The heading uses up a number like its entries. The first module has heading 2, settings
        // 3 and entries 4 to 12, so the second begins at 13.
        MenuItem sub{MenuItem::SubMenu, QString::fromUtf8(s.prompt), {}, 9, ++number};
        // The settings entries all open advmark and differ in page and number; each has the flag
        // of its module and is greyed with it.
        sub.items.push_back({MenuItem::Window, QString::fromUtf8(s.settingsPrompt), "advmark", 9, ++number, {s.page}, s.flag});
        for (const Entry& e : s.entries) {
            sub.items.push_back({MenuItem::Separator});
            sub.items.push_back({MenuItem::Window, QString::fromUtf8(e.first), e.second, 9, ++number, {}, s.flag});
        }
        p.items.push_back(sub);
    }
    // These have no number, so adding or removing one leaves the rights of the others as they are.
    for (const char* idle :
         {"庫存精靈模組", "駕駛應付精靈", "車貸分期精靈", "車輛折舊精靈", "資料結轉精靈", "雲端租車精靈", "匯出匯入精靈"}) {
        p.items.push_back({MenuItem::Separator});
        p.items.push_back({MenuItem::Nothing, QString::fromUtf8(idle)});
    }
    return p;
}

// Numbers are written by hand here, unlike in the other pads: after 8 comes 11, and help and exit
// have none. A new entry needs a number of its own and moves no other.
MenuPad maintenancePad() {
    auto w = [](const char* prompt, const char* window, int n) {
        return MenuItem{MenuItem::Window, QString::fromUtf8(prompt), window, 10, n};
    };
    const MenuItem sep{MenuItem::Separator};
    return {QStringLiteral("系統維護"),
            {w("系統資料索引", "autondx", 1), sep, w("片語資料建立", "phrase", 2), sep, w("系統密碼設定", "usermark", 3), sep,
             w("租車參數設定", "setrcmark", 4), sep, w("公司抬頭設定", "settitle", 5), sep, w("全省地址維護", "addredit", 6), sep,
             w("資料備份處理", "pbackup", 7), w("資料還原處理", "preduce", 8), sep,
             MenuItem{MenuItem::Help, QStringLiteral("系統操作說明")}, w("軟體版本說明", "versview", 11), sep,
             MenuItem{MenuItem::Exit, QStringLiteral("結束系統作業")}}};
}

// The order here is the order on the bar, and menuAction pairs the two by index.
QVector<MenuPad> buildTable() {
    return {
        plainPad(1, "預約管理",
                 {{"預約租車管理系統", "rsalc"},
                  {"車輛排程查詢作業", "vehisch"},
                  {"駕駛排程查詢作業", "drvsch"},
                  {"期間預約明細報表", "pdayrsalc"},
                  {"預計出車明細報表", "pdayrcar"},
                  {"客戶預約取消清冊", "pctmcancel"},
                  {"業務訂單接單明細", "prsalcsales"},
                  {"業務訂單接單統計", "ptotrsalc"}}),
        plainPad(2, "出租管理",
                 {{"車輛出租管理系統", "routp"},
                  {"車輛還車管理系統", "retcar"},
                  {"出租逾期未還清單", "proutplate"},
                  {"每日營業結帳日報", "pdaypay"},
                  {"業務出租業績明細", "proutpsa"},
                  {"當日待租車輛明細", "pnuselist"},
                  {"期間出租明細報表", "pdayroutp"},
                  {"期間還車明細報表", "pdayrc"},
                  {"車輛出租統計報表", "proutptot"},
                  {"星期別出租統計表", "proutpweek"},
                  {"業務業績統計報表", "psalestot"},
                  {"車輛收支統計報表", "pcartot"}}),
        plainPad(3, "應收管理",
                 {{"月結應收對帳單表", "pctmde"},
                  {"月結對帳單總計表", "pctmde2"},
                  {"應收沖帳管理系統", "rcashin"},
                  {"期間收款明細報表", "pdayci"},
                  {"客戶應收帳款統計", "ptotci"},
                  {"客戶應收帳款明細", "pdayci2"}}),
        plainPad(4, "應付帳款",
                 {{"應付貨款管理系統", "input"},
                  {"應付退貨管理系統", "inpback"},
                  {"應付對帳單明細表", "psupde"},
                  {"應付對帳單總計表", "psupde3"},
                  {"應付沖帳管理系統", "cashout"},
                  {"期間應付沖帳明細", "pdaysis"}}),
        plainPad(5, "索賠管理",
                 {{"租車索賠管理系統", "rcdebt"},
                  {"期間租車索賠明細", "pdrcdebt"},
                  {"車輛租車索賠統計", "ptrcdebt"},
                  {"車輛罰單管理系統", "rpunish"},
                  {"期間租車罰單明細", "pdrpunish"},
                  {"車輛租車罰單統計", "ptrpunish"}}),
        plainPad(
            6, "標籤列印",
            {{"客戶郵寄標籤列印系統", "plabelc"}, {"貨品標籤列印處理系統", "plabelg"}, {"貨品條碼列印處理系統", "plabelg2"}}),
        plainPad(7, "基本資料",
                 {{"車輛資料建立系統", "ctmr"},
                  {"客戶資料建立系統", "ctm"},
                  {"租車價目建立系統", "carcharge"},
                  {"廠商資料建立系統", "sup"},
                  {"司機資料建立系統", "driver"},
                  {"貨品資料建立系統", "goods"},
                  {"幣別資料建立系統", "curtype"},
                  {"庫別資料建立系統", "stock"}}),
        plainPad(8, "參考資料",
                 {{"車輛類別建立系統", "carkind"},
                  {"車輛型別建立系統", "carmodel"},
                  {"客戶類別建立系統", "ctmkind"},
                  {"租車類別建立系統", "renttype"},
                  {"人員資料建立系統", "sales"},
                  {"部門資料建立系統", "dept"},
                  {"費用科目建立系統", "costi"},
                  {"證件類別建立系統", "idtype"},
                  {"顏色資料建立系統", "colortype"},
                  {"機油資料建立系統", "caroil"}}),
        addOnPad(),
        maintenancePad(),
    };
}

// Calls itself for a submenu, whose entries then hang their tests on that submenu's own showing.
// Qt hides action tooltips in menus unless asked, and here they carry the reason an entry is grey.
void fillMenu(QMenu* menu, const QVector<MenuItem>& items) {
    menu->setToolTipsVisible(true);
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Separator: menu->addSeparator(); break;
        case MenuItem::SubMenu: fillMenu(menu->addMenu(item.prompt), item.items); break;
        case MenuItem::Nothing: {
            QAction* a = menu->addAction(item.prompt);
            QString why;
            // entryDisabled has to run before the tooltip is set, as it writes why. One test is
            // enough, since the answer for this kind does not change.
            a->setEnabled(!entryDisabled(item, &why));
            a->setToolTip(why);
            break;
        }
        case MenuItem::Help: menu->addAction(item.prompt, [p = item.prompt] { fw::guarded(nullptr, p, showHelp); }); break;
        case MenuItem::Exit: menu->addAction(item.prompt, [p = item.prompt] { fw::guarded(nullptr, p, exitProgram); }); break;
        case MenuItem::Window: {
            // Opening a window by its name runs inside the guard.
            QAction* a = menu->addAction(item.prompt, [item] {
                if (restoreMinimised(item.window)) return;
                // The window gets pad, number and then the page if there is one: the settings of
                // the second module are opened with 9, 14, 2.
                QVariantList args{item.pad, item.number};
                args << item.extra;
                fw::openWindow(item.window, args, item.prompt);
            });
            // menuAction finds the action by this name; entries that open the same window share
            // it.
            a->setObjectName(item.window);
            // Each showing of the drop-down tests the entry again; a drop-down filled
            // as it is shown tests it now.
            auto test = [a, item] {
                QString why;
                a->setEnabled(!entryDisabled(item, &why));
                a->setToolTip(why);
            };
            test();
            // With the action as context the connection ends when the action is deleted, so test
            // is not run on a dead pointer.
            QObject::connect(menu, &QMenu::aboutToShow, a, test);
            break;
        }
        }
    }
}

}  // namespace

const QVector<MenuPad>& menuTable() {
    // Built on the first call and never changed, so the references to its pads that installMenu's
    // lambdas keep stay valid.
    static const QVector<MenuPad> t = buildTable();
    return t;
}

namespace {
// The frame of an open window that is minimised, out of the clerk's sight.
QWidget* minimisedFrame(const QString& name) {
    auto* f = qobject_cast<fw::StdForm*>(Runtime::instance().window(name.trimmed()));
    if (!f) return nullptr;
    // Inside the work area it is the sub-window that gets minimised, not the form in it; a form on
    // its own is its own frame.
    QWidget* frame = f->parentWidget() && qobject_cast<QMdiSubWindow*>(f->parentWidget()) ? f->parentWidget() : f;
    return frame->isMinimized() ? frame : nullptr;
}
}  // namespace

bool restoreMinimised(const QString& window) {
    QWidget* frame = minimisedFrame(window);
    if (!frame) return false;
    frame->showNormal();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    else frame->activateWindow();
    return true;
}

// Returns true with a reason at the first test that fails, so the order settles which message the
// user sees: a window not available is reported before a missing right. why may be null.
bool entryDisabled(const MenuItem& item, QString* why) {
    auto say = [why](const QString& s) {
        if (why) *why = s;
        return true;
    };
    // A module this program does not offer is shown, but cannot be chosen.
    if (item.kind == MenuItem::Nothing) return say(QStringLiteral("此選購模組未提供"));
    // Submenus, separators, help and exit are never greyed.
    if (item.kind != MenuItem::Window) return false;
    if (!fw::hasWindowFactory(item.window)) return say(QStringLiteral("此功能尚未提供"));
    // An open window minimised is brought back by its entry.
    if (isnullobj(item.window) && !minimisedFrame(item.window)) return say(QStringLiteral("視窗已開啟"));
    // A true result here counts as the right being absent.
    if (isgetright(item.pad, item.number)) return say(QStringLiteral("使用權限不足"));
    if (!item.flag.isEmpty()) {
        // 5/370 splits into setting 5 and position 370, read with getNmark; a flag starting with
        // 1/ goes to getmark. Only the answer 0 greys the entry, an empty answer does not.
        const QString s = item.flag.section('/', 0, 0);
        const int pos = item.flag.section('/', 1).toInt();
        const QString v = s == "1" ? getmark(pos, 1) : getNmark(s, pos, 1);
        // Said with where it is switched on: the add-on settings window.
        if (v == "0") return say(QStringLiteral("此選購模組未啟用,請在「選購精靈」的「精靈參數設定」中啟動後重新進入系統"));
    }
    if (why) why->clear();
    return false;
}

namespace {
const char* const kFilled = "zvFilled";

// A pad's drop-down is filled the first time it is shown or looked through: the
// first screen shows the pads' prompts only.
void fillOnce(QMenu* menu, const QVector<MenuItem>& items) {
    // A second filling would add every entry again.
    if (menu->property(kFilled).toBool()) return;
    menu->setProperty(kFilled, true);
    fillMenu(menu, items);
}
}  // namespace

void installMenu(QMainWindow& w) {
    QMenuBar* bar = w.menuBar();
    bar->clear();
    for (const MenuPad& pad : menuTable()) {
        QMenu* menu = bar->addMenu(pad.prompt);
        // Connected before the entries' own tests, which it connects.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &pad] { fillOnce(menu, pad.items); });
    }
}

QAction* menuAction(QMainWindow& w, const QString& window) {
    // Unfilled drop-downs hold no actions yet, so they are filled before the search. Null comes
    // back when no entry has that name; when several do, one of them.
    const QList<QAction*> pads = w.menuBar()->actions();
    for (int i = 0; i < pads.size() && i < menuTable().size(); ++i)
        if (QMenu* menu = pads[i]->menu()) fillOnce(menu, menuTable()[i].items);
    return w.menuBar()->findChild<QAction*>(window);
}

namespace {
// The windows open now: the work area's, in the order they were opened, and any
// on their own.
QVector<fw::StdForm*> openForms() {
    // Sub-windows are taken whatever their state, top-level forms only while visible, and the
    // contains test keeps a form from being listed twice.
    QVector<fw::StdForm*> forms;
    if (QMdiArea* area = fw::StdForm::workArea())
        for (QMdiSubWindow* sub : area->subWindowList())
            if (auto* f = qobject_cast<fw::StdForm*>(sub->widget())) forms << f;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<fw::StdForm*>(w); f && f->isVisible() && !forms.contains(f)) forms << f;
    return forms;
}
}  // namespace

// Asks window by window and stops at the first refusal, so later windows are not asked. Forms
// without unsaved input are passed over silently.
bool confirmUnsavedInput() {
    for (fw::StdForm* f : openForms()) {
        if (!f->hasUnsavedInput()) continue;
        // The clerk sees the window the question is about.
        if (QMdiArea* area = fw::StdForm::workArea())
            for (QMdiSubWindow* sub : area->subWindowList())
                if (sub->widget() == f) area->setActiveSubWindow(sub);
        if (!f->confirmLeaving()) return false;
    }
    return true;
}

bool exitProgram() {
    // The question comes before the log entry, so a departure the user called off is not logged.
    if (!confirmUnsavedInput()) return false;
    if (sysmark::changeLogOn() == "1")
        insertlog(QStringLiteral("離開系統"), env().text("_xsysidkey"), "ZV_RV", QString(), QString(), QString(), "DBF");
    QApplication::quit();
    return true;
}

void showHelp() {
    const QString table = env().text("_xhelptable");
    // An empty table name and a topic not found end alike, in the message below.
    const auto topic = table.isEmpty() ? std::nullopt : fw::findHelpTopic(table, QString());
    if (!topic) {
        msgbox(fw::noHelpTableMessage());
        return;
    }
    QDialog d;
    d.setObjectName("helpzv");
    d.setWindowTitle(QStringLiteral("系統操作說明"));
    auto* text = new QTextBrowser(&d);
    text->setPlainText(topic->text);
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(text);
    d.resize(640, 480);
    Interaction::current().exec(d, "helpzv");
}

}  // namespace zv::app
