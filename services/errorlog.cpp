/*
 * Builds one line per failure, sends it to Qt's warning output and appends it to the log, first
 * moving a log past the limit aside.
 */
#include "errorlog.h"

#include "runtime.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QtDebug>

namespace zv {

namespace {
constexpr qint64 kLogLimit = 1 << 20;
}  // namespace

QString errorLogPath() { return QDir(Runtime::instance().programDir()).filePath(kErrorLogName); }

void logError(const QString& action, const QString& detail) {
    const QString line = QStringLiteral("%1 %2 [%3] %4\n")
                             .arg(QDateTime::currentDateTime().toString(Qt::ISODate), QSysInfo::machineHostName(),
                                  action.trimmed(), QString(detail).replace('\n', ' '));
    qWarning().noquote() << "zv:" << line.trimmed();
    // Without a program folder there is no place for the file, so the entry goes to the warning
    // output only.
    if (Runtime::instance().programDir().isEmpty()) return;
    const QString path = errorLogPath();
    if (QFile::exists(path) && QFile(path).size() > kLogLimit) {
        // QFile::rename() does not replace an existing file, so the older copy has to go first.
        QFile::remove(path + ".1");
        QFile::rename(path, path + ".1");
    }
    QFile f(path);
    if (f.open(QIODevice::Append | QIODevice::Text)) f.write(line.toUtf8());
}

}  // namespace zv
