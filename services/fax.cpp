/*
 * Sends a fax by running a configured external command, in steps that share their state through
 * program-wide variables. MSFaxon names the server, MSFaxSetdoc the document, and MSFaxsend fills
 * both into the command's arguments and runs it. They go in that order, since each step refuses to
 * work without what the one before stored. Each of these steps returns its status and also leaves
 * it in `npassokmark`.
 */
#include "fax.h"

#include "env.h"
#include "messages.h"

#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

namespace zv {
namespace {

constexpr int kSendTimeoutMs = 120000;

int status(int s) {
    env().set("npassokmark", s);
    return s;
}

QString firstWord(const QString& s) { return s.trimmed().section(' ', 0, 0); }

// The fax command split into its program and arguments; empty when none is set up.
QStringList faxCommand() { return QProcess::splitCommand(env().text("_xfaxcmd").trimmed()); }

// The placeholders of an argument replaced in one pass, so that a value holding
// a placeholder's name stays as it is.
QString substituted(const QString& arg, const QHash<QString, QString>& fields) {
    static const QRegularExpression placeholder("\\{([a-z]+)\\}");
    QString out;
    qsizetype from = 0;
    // A name not in `fields` leaves `from` where it is, so its text is copied unchanged with the
    // next piece. With name "Lee" and number "123", "{name}@{number}" gives "Lee", then "@" and
    // "123".
    for (auto it = placeholder.globalMatch(arg); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!fields.contains(m.captured(1))) continue;
        out += arg.mid(from, m.capturedStart() - from) + fields.value(m.captured(1));
        from = m.capturedEnd();
    }
    return out + arg.mid(from);
}

}  // namespace

int MSFaxon(const QString& server) {
    const QStringList command = faxCommand();
    if (command.isEmpty() || QStandardPaths::findExecutable(command.first()).isEmpty()) return status(kFaxOnFailed);
    const QString name =
        server.trimmed().isEmpty() ? firstWord(QSysInfo::machineHostName().section('.', 0, 0)) : firstWord(server);
    env().set("ofaxserver", name);
    // A new connection forgets the earlier document, so MSFaxSetdoc must follow it.
    env().set("ofaxdoc", QString());
    return status(kFaxOn);
}

int MSFaxSetdoc(const QString& file) {
    if (file.trimmed().isEmpty()) {
        msgbox(QStringLiteral("W未設定傳真文件檔!"));
        return status(kFaxDocFailed);
    }
    const QFileInfo fi(file.trimmed());
    if (env().text("ofaxserver").isEmpty() || !fi.isFile() || !fi.isReadable()) return status(kFaxDocFailed);
    // An absolute path never reads as an option of the command.
    env().set("ofaxdoc", fi.absoluteFilePath());
    return status(kFaxDocSet);
}

int MSFaxsend(const QString& recipient, const QString& faxNumber, const QString& sender, const QString& senderFax) {
    if (faxNumber.trimmed().isEmpty()) {
        msgbox(QStringLiteral("W未設定傳真號碼!"));
        return status(kFaxSendFailed);
    }
    QStringList command = faxCommand();
    const QString document = env().text("ofaxdoc");
    if (command.isEmpty() || env().text("ofaxserver").isEmpty() || document.isEmpty()) return status(kFaxSendFailed);
    const QHash<QString, QString> fields{
        {"server", env().text("ofaxserver")}, {"file", document},           {"name", recipient.trimmed()},
        {"number", faxNumber.trimmed()},      {"sender", sender.trimmed()}, {"senderfax", senderFax.trimmed()},
    };
    // The command was split before the values go in, so a name with spaces stays within one
    // argument.
    for (QString& arg : command) arg = substituted(arg, fields);
    QProcess p;
    p.start(command.takeFirst(), command);
    // Blocks the caller until the command ends or the time is up; a program that cannot start also
    // lands here.
    if (!p.waitForFinished(kSendTimeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        return status(kFaxSendFailed);
    }
    // Only standard output is searched. "request id is 42" gives 42; output without digits gives
    // 0, and the fax still counts as sent.
    const QRegularExpressionMatch job = QRegularExpression("\\d+").match(QString::fromLocal8Bit(p.readAllStandardOutput()));
    env().set("njobno", job.hasMatch() ? job.captured().toInt() : 0);
    return status(kFaxSent);
}

void MSFaxoff() {
    env().set("ofaxdoc", QString());
    env().set("ofaxserver", QString());
}

}  // namespace zv
