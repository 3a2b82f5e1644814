#include "messages.h"

#include "env.h"
#include "interaction.h"
#include "settings.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QProcess>
#include <QStandardPaths>

namespace zv {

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

}  // namespace zv
