/*
 * Runs a keyboard menu as a loop over a ConsoleIo: it shows the screen, reads one key and hands
 * over to the function for that key. Those functions return true to come back to the menu and
 * false to end the console, and a read that yields nothing ends it too. The ones that edit
 * settings change the values in memory first and then write the settings file through
 * saveSettings. Typed statements run in a script host that reaches ConsoleProcedures through
 * generated wrapper functions. ConsoleWindow supplies the ConsoleIo by waiting in a local event
 * loop for each answer, so the rest reads as straight-line code.
 */
#include "zvtool.h"

#include "services/clock.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/scripthost.h"
#include "services/settings.h"
#include "services/sqlconn.h"
#include "services/tablefix.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace zv {

namespace {

// Where string 2 keeps the single-login password (as a hash in the settings file):
// one character typed there would become the whole password.
constexpr int kPasswordFrom = 11, kPasswordTo = 25;
// Variables the console never shows or sets.
const QStringList kSecretVariables = {"_xsyspwdhash", "_xnowpwd"};
// In milliseconds, so 10 seconds. It is passed with the typed statement, not with the prelude that
// defines the procedures.
constexpr int kCommandTimeLimitMs = 10000;

struct MenuItem {
    QString key;
    const char* zh;
    const char* en;
};
// Display text only: runParameterConsole decides what a key does, so a new entry needs a branch
// there as well.
const MenuItem kMenu[] = {
    {"1", "[1].設定參數", "[1].set param"},    {"2", "[2].設定參數2", "[2].set param2"},
    {"3", "[3].設定參數3", "[3].set param3"},  {"4", "[4].設定參數4", "[4].set param4"},
    {"5", "[5].設定參數5", "[5].set param5"},  {"6", "[6].設定參數6", "[6].set param6"},
    {"7", "[7].設定參數7", "[7].set param7"},  {"8", "[8].設定參數8", "[8].set param8"},
    {"9", "[9].設定參數9", "[9].set param9"},  {"A", "[A].設定參數0", "[A].set param0"},
    {"B", "[B].設定變數", "[B].set var"},      {"C", "[C].執行指令", "[C].run command"},
    {"D", "[D].管理端設定", "[D].Manage set"}, {"E", "[E].工作站端設定", "[E].clinet set"},
    {"G", "[G].暫存路徑", "[G].temp path"},    {"J", "[J ].Sql通道測試", "[J].Sql conn test"},
    {"K", "[K].選擇頁數", "[K].Select page"},  {"0", "[0 ].結束作業", "[0].quit"},
};

// Both texts are decoded as UTF-8, so the string literals in this file must be compiled as UTF-8.
QString tr2(const char* zh, const char* en) { return zhEn(QString::fromUtf8(zh), QString::fromUtf8(en)); }

const QString kRule = QString(68, '-');

QStringList menuScreen() {
    QStringList lines;
    for (const MenuItem& m : kMenu) lines << tr2(m.zh, m.en);
    // The clock is read once, so the date and time shown belong to the same moment even around
    // midnight.
    const QDateTime now = Clock::now();
    lines << kRule << QString() << kRule
          << tr2("系統日期:", "System date:") + now.date().toString("yyyyMMdd") + tr2("   時間:", "   time:") +
                 now.time().toString("HH:mm:ss");
    return lines;
}

// Reports a failed write itself and returns nothing; the change already made in memory is not
// undone here.
void saveSettings() {
    const SettingsFileResult r = saveSettingsFile(Runtime::instance().path("sysinit.ovl"));
    if (!r.ok) msgbox("W" + r.error);
}

// What a console statement may call beyond the library every program sees: the
// variables by name (secrets refused) and the table repairs.
class ConsoleProcedures : public QObject {
    Q_OBJECT
public:
    // The name is lowered before the lookup, so any capitalisation of a secret is refused; entries
    // of kSecretVariables must therefore be lower case. A secret reads as an empty string.
    Q_INVOKABLE QString getvar(const QString& name) {
        return kSecretVariables.contains(name.toLower()) ? QString() : env().get(name).toString();
    }
    // Setting a secret is dropped without an error, so the statement carries on.
    Q_INVOKABLE void setvar(const QString& name, const QString& value) {
        if (!kSecretVariables.contains(name.toLower())) env().set(name, value);
    }
    // The zv:: prefix is needed here and in the next two: without it the name would find this
    // member, which would call itself.
    Q_INVOKABLE int UFIXDBF(const QString& f) { return zv::UFIXDBF(f); }
    Q_INVOKABLE int UFIXFPT(const QString& f) { return zv::UFIXFPT(f); }
    Q_INVOKABLE int FixTable(const QString& f, int copy, int display) { return zv::FixTable(f, copy, display); }
};

// Each name must match a Q_INVOKABLE of ConsoleProcedures letter for letter, because the wrappers
// look it up on the exposed object.
const char* const kProcedureNames[] = {"getvar", "setvar", "UFIXDBF", "UFIXFPT", "FixTable"};

void runStatement(const QString& statement) {
    if (msgbox(tr2("Y確定執行此指令?", "YRun this command?") + "\n" + statement) != kYes) return;
    ScriptHost host;
    ConsoleProcedures procedures;
    host.expose("__zv", &procedures);
    QString prelude;
    // For "getvar" this adds: function getvar() { return __zv.getvar.apply(__zv, arguments); }. A
    // statement can then call getvar("x") without naming the object, with however many arguments
    // it passes.
    for (const char* name : kProcedureNames)
        prelude += QString("function %1() { return __zv.%1.apply(__zv, arguments); }\n").arg(name);
    host.run(prelude, "console procedures");
    const ScriptResult r = host.run(statement, "zvtool", kCommandTimeLimitMs);
    if (!r.ok) msgbox("W" + r.error);
    // Saved even after an error, since the statement may have set variables before it failed.
    saveSettings();
}

// Keys 1 to 9 and A: one character of a settings string.
bool editMark(ConsoleIo& io, const QString& suffix) {
    const auto pos = io.read(tr2("輸入參數<1-400>:", "Input parameters<1-400>:"), "1", 3);
    if (!pos) return false;
    bool ok = false;
    const int n = pos->trimmed().toInt(&ok);
    // Text that is not a number, or one outside 1 to 400, goes back to the menu with nothing
    // changed.
    if (!ok || n < 1 || n > 400) return true;
    // Both ends are included: positions 11 to 25 of string 2 are refused, 10 and 26 are not.
    if (suffix == "2" && n >= kPasswordFrom && n <= kPasswordTo) {
        msgbox(tr2("S此位置為登入密碼,請於系統參數設定修改",
                   "SThis position holds the login password; change it in the settings window"));
        return true;
    }
    const auto ch = io.read(tr2("改為:", "Replaced:"), getNmark(suffix == "1" ? "1" : suffix, n, 1), 1);
    if (!ch) return false;
    // An emptied field counts as a space, so exactly one character is always written.
    const QString c = ch->isEmpty() ? QStringLiteral(" ") : ch->left(1);
    setmark(suffix, n, 1, c);
    saveSettings();
    msgbox(QStringLiteral("S參數設定完成"));
    return true;
}

// Key B: a variable. A blank name leaves the console (false).
bool editVariable(ConsoleIo& io) {
    const auto name = io.read(tr2("輸入變數名稱:", "Enter variable name:"), QString(), 30);
    if (!name || name->trimmed().isEmpty()) return false;
    const QString n = name->trimmed();
    Environment& e = env();
    // A secret gets the same answer as a name that does not exist.
    if (!e.exists(n) || kSecretVariables.contains(n.toLower())) {
        msgbox(tr2("S變數不存在:", "SNo such variable: ") + n);
        return true;
    }
    // A settings string is 500 positions; a typed text would replace all of them.
    if (e.isMarkVariable(n)) {
        msgbox(tr2("S設定字串請以參數設定修改", "SChange the settings strings with the set param keys"));
        return true;
    }
    const QString value = e.get(n).toString();
    const auto typed = io.read(n + " " + value.leftJustified(40) + tr2("改為:", "Replaced:"), value, 30);
    if (!typed) return false;
    e.set(n, typed->trimmed());
    saveSettings();
    msgbox(tr2("S變數設定完成", "SCompletion variable set"));
    return true;
}

// Key C: statements until a blank line.
bool runCommands(ConsoleIo& io) {
    for (;;) {
        const auto line = io.read(tr2("指令:", "Command:"), QString(), 250);
        if (!line) return false;
        if (line->trimmed().isEmpty()) return true;
        runStatement(line->trimmed());
    }
}

bool editTempPath(ConsoleIo& io) {
    const QString current = env().text("_xtemppath");
    const auto typed = io.read(tr2("暫存檔案路徑改為:", "Temp file path to:") + current.leftJustified(40), current, 30);
    if (!typed) return false;
    QString refused;
    // A non-empty `refused` holds the reason and leaves the old path in place. What gets stored is
    // the folder returned here, not the text as typed.
    const QString folder = typedTempFolder(*typed, &refused);
    if (!refused.isEmpty()) {
        msgbox(refused);
        return true;
    }
    env().set("_xtemppath", folder);
    saveSettings();
    msgbox(tr2("S暫存檔路徑設定完成", "STemp file path set complete"));
    return true;
}

// Key J: a connection test. A blank server leaves the console (false).
bool testConnection(ConsoleIo& io) {
    const auto server = io.read("Server:", QString(), 40);
    if (!server || server->trimmed().isEmpty()) return false;
    const auto dbc = io.read("Dbc:", "DODUV", 40);
    if (!dbc) return false;
    const auto uid = io.read("Uid:", QString(), 40);
    if (!uid) return false;
    const auto pwd = io.read("Pwd:", QString(), 40, true);
    if (!pwd) return false;
    msgbox(tr2("C連結登入SQL SERVER 中...........", "CConnect SQL SERVER............"));
    const QString cs = odbcAttribute("DRIVER", sqlServerDriver()) + odbcAttribute("SERVER", server->trimmed()) +
                       odbcAttribute("UID", uid->trimmed()) + odbcAttribute("PWD", pwd->trimmed()) +
                       odbcAttribute("DATABASE", dbc->trimmed());
    // A handle above 0 counts as connected. It is put in _xconnectionid, and unlike the edits
    // above no settings save follows.
    const int handle = openOdbcConnection(cs);
    env().set("_xconnectionid", handle);
    msgbox(handle > 0 ? tr2("S通道測試成功", "SConnection test is successful")
                      : tr2("S通道無法建立,測試失敗", "Sconnection can not be established,Test fails"));
    return true;
}

// Same effect as key 1 with position 78 and the character 1. It can only switch the question on;
// key 1 at that position can put another character there.
bool pageRangeQuestion() {
    setmark("1", 78, 1, "1");
    saveSettings();
    msgbox(tr2("S頁數選擇設定完成", "SPages to select settings to complete"));
    return true;
}

// A console window: the screen above, the prompt and its field below.
class ConsoleWindow : public QDialog, public ConsoleIo {
public:
    ConsoleWindow() {
        setObjectName("zvtool");
        setWindowTitle(tr2("參數設定管理系統", "Parameter settings management system"));
        QFont font(QStringLiteral("新細明體"), 12);
        font.setStyleHint(QFont::TypeWriter);
        // The second family is the system's fixed-width font, used where the first is not
        // installed.
        font.setFamilies({QStringLiteral("新細明體"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        setFont(font);
        screen_ = new QPlainTextEdit(this);
        screen_->setReadOnly(true);
        prompt_ = new QLabel(this);
        field_ = new QLineEdit(this);
        auto* row = new QHBoxLayout;
        row->addWidget(prompt_);
        row->addWidget(field_, 1);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(screen_, 1);
        layout->addLayout(row);
        const QFontMetrics fm(font);
        resize(fm.averageCharWidth() * 70 + 24, fm.height() * 20 + 24);
        // Enter ends the wait with 0 and closing the dialog with 1, which is how read tells them
        // apart. Using loop_ as the context drops both connections when it is destroyed, before
        // the QDialog base.
        connect(field_, &QLineEdit::returnPressed, &loop_, [this] { loop_.exit(0); });
        connect(this, &QDialog::finished, &loop_, [this] { loop_.exit(1); });
    }
    void showScreen(const QStringList& lines) override { screen_->setPlainText(lines.join('\n')); }
    std::optional<QString> read(const QString& prompt, const QString& preset, int width, bool masked) override {
        // A window closed while no read was waiting has already sent its finished signal, so a new
        // wait would never be ended by it.
        if (!isVisible()) return std::nullopt;
        prompt_->setText(prompt);
        field_->setMaxLength(width);
        field_->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
        field_->setText(preset);
        // With the preset selected, typing replaces it and Enter alone accepts it.
        field_->selectAll();
        field_->setFocus();
        if (loop_.exec() != 0) return std::nullopt;
        const QString typed = field_->text();
        field_->clear();
        // Answers are echoed under the menu until the next showScreen replaces the text; a masked
        // one is left out so that it never appears in clear.
        if (!masked) screen_->appendPlainText(prompt + typed);
        return typed;
    }

private:
    QPlainTextEdit* screen_;
    QLabel* prompt_;
    QLineEdit* field_;
    QEventLoop loop_;
};

}  // namespace

void runParameterConsole(ConsoleIo& io) {
    for (;;) {
        io.showScreen(menuScreen());
        // The preset is 0, so Enter alone leaves the console.
        const auto answer = io.read(tr2("功能選擇<0->K>:", "function select<0->K>:"), "0", 1);
        if (!answer) return;
        const QString key = answer->trimmed().toUpper();
        bool stay = true;
        // The length test matters because contains() is true for an empty string, which would send
        // a blank answer to editMark. Key A edits string "0", the digits their own. A key without
        // a branch leaves `stay` true and the menu is drawn again.
        if (key.size() == 1 && QString("123456789A").contains(key)) stay = editMark(io, key == "A" ? "0" : key);
        else if (key == "B") stay = editVariable(io);
        else if (key == "C") stay = runCommands(io);
        else if (key == "G") stay = editTempPath(io);
        else if (key == "J") stay = testConnection(io);
        else if (key == "K") stay = pageRangeQuestion();
        else if (key == "0") stay = false;
        if (!stay) return;
    }
}

void zvtool() {
    ConsoleWindow w;
    // Must come before the console runs, because read returns nothing while the window is hidden.
    // show() is enough, as read runs its own event loop.
    w.show();
    runParameterConsole(w);
}

}  // namespace zv

#include "zvtool.moc"
