#include "messages.h"

#include "db/database.h"
#include "env.h"
#include "filesave.h"
#include "interaction.h"
#include "scripthost.h"
#include "settings.h"
#include "statusline.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QProcess>
#include <QStandardPaths>

namespace zv {

namespace {
// The core's messages are shown as the library's own.
const bool kCoreMessagesToMsgbox = (installMessageSink([](const QString& t) { msgbox(t); }), true);
}  // namespace

int msgbox(const QString& text) {
    const QString kind = text.left(1).toUpper();
    const QString shown = text.mid(1).trimmed();
    struct Kind {
        const char* letter;
        Buttons buttons;
        Icon icon;
        const char* title;
    };
    static const Kind kinds[] = {
        {"S", Buttons::Ok, Icon::Information, "訊息視窗"},
        {"W", Buttons::Ok, Icon::Stop, "警示視窗"},
        {"X", Buttons::OkCancel, Icon::Stop, "警示視窗"},
        {"Y", Buttons::YesNo, Icon::Question, "選擇視窗"},
        {"Z", Buttons::YesNoCancel, Icon::Question, "選擇視窗"},
        {"R", Buttons::RetryCancel, Icon::Question, "訊息視窗"},
        {"I", Buttons::AbortRetryIgnore, Icon::Question, "訊息視窗"},
    };
    int answer = 0;
    const ScriptPause waiting;  // a program's time limit does not run while the user reads
    if (kind == "D" || kind == "C") {
        Interaction::current().wait(shown, kind == "D");
    } else {
        for (const Kind& k : kinds) {
            if (kind != QLatin1String(k.letter)) continue;
            const QString title = englishTexts() ? QStringLiteral("Message window") : QString::fromUtf8(k.title);
            answer = Interaction::current().ask({title, shown, k.buttons, k.icon, 1});
            break;
        }
    }
    env().set("nchoice", answer);
    return answer;
}

bool applyTextLanguage() {
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    if (englishTexts()) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        return true;
    }
    const QLocale chinese(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    QLocale::setDefault(chinese);
    auto* t = new QTranslator(qApp);
    if (!t->load(chinese, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

void bellbox(const QString& file) {
    const QString player = QStandardPaths::findExecutable("paplay").isEmpty() ? QStandardPaths::findExecutable("aplay")
                                                                              : QStandardPaths::findExecutable("paplay");
    if (file.isEmpty() || !QFile::exists(file) || player.isEmpty() || !QProcess::startDetached(player, {file}))
        QApplication::beep();
}

namespace {
QString diskFullCause() { return diskFullText() + zhEn(QStringLiteral(",請清出空間後再存檔"), QStringLiteral("; free some space and save again")); }
QString readOnlyCause() {
    return zhEn(QStringLiteral("資料夾無法寫入(唯讀或權限不足)"), QStringLiteral("the folder cannot be written (read-only or no permission)"));
}
QString busyCause() { return zhEn(QStringLiteral("資料正被其他工作站使用中"), QStringLiteral("another workstation is using the data")); }
}  // namespace

QString failureCause(const QString& error) {
    struct Known {
        const char* text;  // as SQLite and the save report them
        QString (*cause)();
    };
    static const Known known[] = {
        {"disk is full", diskFullCause},
        {"No space left", diskFullCause},
        {"readonly database", readOnlyCause},
        {"unable to open database file", readOnlyCause},
        {"Read-only file system", readOnlyCause},
        {"database is locked", busyCause},
        {"changed or removed by another user",
         [] { return zhEn(QStringLiteral("資料已被其他工作站修改或刪除,請重新讀取"), QStringLiteral("another workstation changed the record; read it again")); }},
    };
    for (const Known& k : known)
        if (error.contains(QLatin1String(k.text), Qt::CaseInsensitive)) return k.cause();
    if (error.contains(diskFullText())) return diskFullCause();
    return error;
}

QString dbFailureText(const db::DbError& e) {
    if (e.diskFull()) return diskFullCause() + " (" + e.message + ")";
    if (e.busy()) return busyCause() + " (" + e.message + ")";
    const QString cause = failureCause(e.message);
    return cause == e.message ? e.message : cause + " (" + e.message + ")";
}

}  // namespace zv
