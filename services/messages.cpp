/*
 * Shows messages to the user and turns failures into sentences a clerk can act on. Message text
 * goes through msgbox, whose first character picks the box, and a static initializer sends the
 * core's messages the same way. The loggedCause overloads hand the failure's own text to the error
 * log, then return the wording that failureCause picks from the exception or error text.
 * reportSave joins both halves for a save: it gets the cause and shows the box. Choosing Qt's
 * translator and playing a sound stand apart from that path.
 */
#include "messages.h"

#include "db/database.h"
#include "db/docsave.h"
#include "db/writejob.h"
#include "errorlog.h"
#include "report/layout.h"
#include "env.h"
#include "filesave.h"
#include "interaction.h"
#include "screen.h"
#include "scripthost.h"
#include "settings.h"
#include "statusline.h"

#include <QCoreApplication>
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

// The text must start with its kind letter, in either case: "Ydelete?" gives kind "Y" and shows
// "delete?" with yes and no buttons. An empty text or an unlisted letter shows no box and returns
// 0, and its first character is lost.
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
        // A wait window asks nothing, so answer stays 0 for both letters.
        Interaction::current().wait(shown, kind == "D");
    } else {
        for (const Kind& k : kinds) {
            if (kind != QLatin1String(k.letter)) continue;
            // The table's titles are UTF-8 Chinese; in English one title serves every kind.
            const QString title = englishTexts() ? QStringLiteral("Message window") : QString::fromUtf8(k.title);
            answer = Interaction::current().ask({title, shown, k.buttons, k.icon, 1});
            break;
        }
    }
    // Set on every path, waits and unknown kinds included, so a program never reads the answer of
    // an earlier box.
    env().set("nchoice", answer);
    return answer;
}

bool applyTextLanguage() {
    // The application object owns the translator, and QPointer turns null if it is destroyed
    // there, so a later call cannot delete it twice.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // Qt's built-in texts are English already, so removing the Chinese translator is enough here.
    if (englishTexts()) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        return true;
    }
    const QLocale chinese(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    QLocale::setDefault(chinese);
    auto* t = new QTranslator(QCoreApplication::instance());
    // The old translator is gone and the default locale already Chinese by now, so a failed load
    // leaves Chinese dates beside Qt's English buttons.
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
    // The tests run left to right, so a player is started only for an existing file. A player that
    // starts but then cannot play the file goes unnoticed, since nobody waits for it.
    if (file.isEmpty() || !QFile::exists(file) || player.isEmpty() || !QProcess::startDetached(player, {file}))
        Screen::current().beep();
}

namespace {
// The switch has no default: Other, and any value without a case, falls through to the closing
// sentence that names the log file.
QString causeInWords(db::Failure f) {
    switch (f) {
    case db::Failure::InUse:
        return zhEn(QStringLiteral("資料正被其他工作站使用中,請稍後再試"),
                    QStringLiteral("another workstation is using the data; try again later"));
    case db::Failure::Changed:
        return zhEn(QStringLiteral("資料已被其他工作站修改或刪除,請重新讀取"),
                    QStringLiteral("another workstation changed the record; read it again"));
    case db::Failure::DiskFull:
        return diskFullText() + zhEn(QStringLiteral(",請清出空間後再存檔"), QStringLiteral("; free some space and save again"));
    case db::Failure::NotWritable:
        return zhEn(QStringLiteral("資料夾無法寫入(唯讀或權限不足),請檢查資料夾權限"),
                    QStringLiteral("the folder cannot be written (read-only or no permission); check its permissions"));
    case db::Failure::IoError:
        return zhEn(
            QStringLiteral("資料檔讀寫時發生輸入輸出錯誤(磁碟或網路共用資料夾的錯誤),請檢查磁碟與網路連線"),
            QStringLiteral(
                "an input/output error met the data files (the disk or the shared folder); check the disk and the network"));
    case db::Failure::Damaged:
        return zhEn(QStringLiteral("資料檔已損壞,請由最近的備份回存"),
                    QStringLiteral("a data file is damaged; restore the last backup"));
    case db::Failure::Duplicate:
        return zhEn(QStringLiteral("檔內已有相同編號的資料,請改用其他編號"),
                    QStringLiteral("the number is already on file; use another one"));
    case db::Failure::Other: break;
    }
    return zhEn(QStringLiteral("程式發生錯誤,詳見記錄檔 "), QStringLiteral("the program met an error; see the log file ")) +
           kErrorLogName;
}

// The text an exception carries, for the log.
QString ownText(const std::exception& e) {
    if (const auto* d = dynamic_cast<const db::DbError*>(&e)) return d->message;
    if (const auto* s = dynamic_cast<const db::SchemaError*>(&e)) return s->message;
    if (const auto* f = dynamic_cast<const db::FieldError*>(&e)) {
        if (f->field.isEmpty()) return f->message;
        // The lookup is an empty function until a caption source is assigned, and calling it then
        // would throw, hence the test first.
        const QString caption = fieldCaptionLookup() ? fieldCaptionLookup()(f->field) : QString();
        // Works on a copy, as the exception is const. With field "cashino" and caption "X", the
        // part "欄位 cashino " becomes "「X」"; without a caption it becomes "此欄".
        return QString(f->message)
            .replace(QStringLiteral("欄位 ") + f->field + ' ',
                     caption.isEmpty() ? QStringLiteral("此欄") : "「" + caption + "」");
    }
    if (const auto* r = dynamic_cast<const db::SaveRefusal*>(&e)) return r->message;
    if (const auto* r = dynamic_cast<const report::ReportError*>(&e)) return r->message;
    return QString::fromUtf8(e.what());
}
}  // namespace

QString failureCause(const QString& error) {
    // A disk full the file writes found says it in the program's own words.
    if (error.contains(diskFullText())) return causeInWords(db::Failure::DiskFull);
    // Only the text is left here, with no exception type to go by, so the failure kind is derived
    // from its wording.
    return causeInWords(db::failureOfText(error));
}

QString failureCause(const std::exception& e) {
    // clerkText wins over the general sentence: allocate in numbering fills it when a number
    // cannot be taken inside a caller's transaction, so the clerk learns which step failed.
    if (const auto* d = dynamic_cast<const db::DbError*>(&e))
        return !d->clerkText.isEmpty() ? d->clerkText : causeInWords(d->failure());
    if (const auto* f = dynamic_cast<const db::FieldError*>(&e)) {
        if (f->field.isEmpty()) return f->message;
        const QString caption = fieldCaptionLookup() ? fieldCaptionLookup()(f->field) : QString();
        return QString(f->message)
            .replace(QStringLiteral("欄位 ") + f->field + ' ',
                     caption.isEmpty() ? QStringLiteral("此欄") : "「" + caption + "」");
    }
    if (const auto* r = dynamic_cast<const db::SaveRefusal*>(&e)) return r->message;
    if (const auto* r = dynamic_cast<const report::ReportError*>(&e)) return r->message;
    // A SchemaError ends here too: its message goes to the log through ownText, while the clerk
    // sees only the general sentence.
    return causeInWords(db::Failure::Other);
}

QString loggedCause(const QString& action, const QString& error) {
    logError(action, error);
    return failureCause(error);
}

QString loggedCause(const QString& action, const std::exception& e) {
    logError(action, ownText(e));
    return failureCause(e);
}

QString loggedCause(const QString& action, const db::SaveOutcome& save) {
    // Called even when clerkText replaces the result, because this call is what logs the errors.
    // They are joined into one text, so one cause is chosen for all of them.
    const QString cause = loggedCause(action, save.errors.join("; "));
    return save.clerkText.isEmpty() ? cause : save.clerkText;
}

bool reportSave(const QString& action, const db::SaveOutcome& save) {
    if (save.ok) return true;
    // A refusal is shown as it stands and not logged. Either text goes to msgbox, so it has to
    // begin with a kind letter.
    const QString text = save.refused ? save.message : db::failedText(save, loggedCause(action, save));
    if (!text.isEmpty()) msgbox(text);
    return false;
}

// Logs on each call, under an empty action, so call it once per failure.
QString dbFailureText(const db::DbError& e) { return loggedCause({}, e); }

std::function<QString(const QString&)>& fieldCaptionLookup() {
    // Built on first use, so it can be assigned even during static initialization; the reference
    // lets the caller replace the function itself.
    static std::function<QString(const QString&)> lookup;
    return lookup;
}

}  // namespace zv
