#include "settings.h"

#include "env.h"
#include "filesave.h"
#include "password.h"
#include "sqlconn.h"
#include "text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "sqldialect.h"

#include <QSqlQuery>

namespace zv {
namespace {

constexpr int kLen = Environment::kMarkLength;
constexpr char kFormat[] = "zv-settings";
// Far above what every declared variable takes; a larger file is no settings file of ours.
constexpr qint64 kMaxSettingsFileBytes = 1 << 20;
// Where string 2 reserves the single-login password; it is kept as a hash instead.
constexpr int kPasswordPos = 11, kPasswordLen = 15;

QString slice(const QByteArray& s, int pos, int len) {
    if (pos < 1 || len <= 0 || pos > s.size()) return {};
    return text::fromCp950(s.mid(pos - 1, len));
}

QString normalSuffix(const QString& suffix) { return suffix.trimmed().toLower(); }

bool isBlank(const QByteArray& b) {
    for (char c : b)
        if (c != ' ') return false;
    return true;
}

QByteArray fitTo(QByteArray b, int n) {
    if (b.size() > n) b.truncate(n);
    else b.append(QByteArray(n - b.size(), ' '));
    return b;
}

// A file begins with a line that gives the length and the checksum of what
// follows, so a file cut short or written over anywhere is told from a whole one:
// "zv-settings-sealed <length> <sha256>\n".
constexpr char kSealMark[] = "zv-settings-sealed ";

QByteArray sealed(const QByteArray& body) {
    return kSealMark + QByteArray::number(body.size()) + ' ' +
           QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n' + body;
}

bool unseal(const QByteArray& content, QByteArray* body) {
    const qsizetype eol = content.indexOf('\n');
    if (eol < 0) return false;
    const QList<QByteArray> head = content.mid(qsizetype(sizeof kSealMark) - 1, eol - qsizetype(sizeof kSealMark) + 1).split(' ');
    bool ok = false;
    const qint64 length = head.value(0).toLongLong(&ok);
    *body = content.mid(eol + 1);
    return ok && head.size() == 2 && length == body->size() &&
           QCryptographicHash::hash(*body, QCryptographicHash::Sha256).toHex() == head[1];
}

// The runs of strings 0 and 3 to 5 that hold names, codes, accounts and logins
// rather than switches: a string a new folder starts with zeros keeps them blank,
// so that no account "0000000000", no server "000…" and no password of twenty
// zeros is in force before anyone typed one.
struct TextRun {
    char suffix;
    int pos, len;
};
constexpr TextRun kFreshBlankRuns[] = {
    {'0', 41, 20},                   // picture file names
    {'3', 35, 50},                   // the label printer's name
    {'4', 2, 80},   {'4', 85, 80},   // upload and download: server, login, password, database, department
    {'5', 53, 40},                   // SMS account and password
    {'5', 135, 10}, {'5', 359, 10},  // cash-book accounts of prepayments and receipts
    {'5', 373, 13},                  // cost symbols
};

void blankFreshTextRuns(const QString& suffix, QByteArray& b) {
    for (const TextRun& r : kFreshBlankRuns)
        if (suffix == QChar(r.suffix)) b.replace(r.pos - 1, r.len, QByteArray(r.len, ' '));
}

}  // namespace

QString getmark(int pos, int len) { return slice(env().mark("1"), pos, len); }
QString get2mark(int pos, int len) { return slice(env().mark("2"), pos, len); }

QString getNmark(const QString& suffix, int pos, int len) {
    const QString s = normalSuffix(suffix);
    if (s == "1" || !Environment::markSuffixes().contains(s)) return {};
    return slice(env().mark(s), pos, len);
}

void setmark(const QString& suffix, int pos, int len, const QString& value) {
    const QString s = normalSuffix(suffix);
    if (!Environment::markSuffixes().contains(s) || pos < 1 || len <= 0) return;
    QByteArray b = env().mark(s);
    if (b.size() < pos - 1 + len) b.append(QByteArray(pos - 1 + len - b.size(), ' '));
    const QByteArray v = text::toCp950(text::big5Pad(value, len));
    b.replace(pos - 1, len, v);
    env().setMark(s, b);
}

void padSettingsStrings() {
    Environment& e = env();
    for (const QString& s : Environment::markSuffixes()) {
        QByteArray b = e.mark(s);
        const bool empty = isBlank(b);
        if (s == "1") {
            b = fitTo(b, kLen);
        } else if (s[0].isDigit()) {
            if (empty) b = QByteArray(400, '0');
            b = fitTo(b, kLen);
            if (empty) blankFreshTextRuns(s, b);
        } else if (empty) {
            b = QByteArray(kLen, '0');
        }
        e.setMark(s, b);
    }
    if (getNmark("5", kAccountMonthFormPos, 1).trimmed().isEmpty())
        setmark("5", kAccountMonthFormPos, 1, getNmark("5", 23, 1) == "0" ? "0" : "1");
}

// ---------------------------------------------------------------- settings file

namespace {
// A single-login password found in the clear in its old place in string 2 becomes
// its hash, and the place is blanked.
void moveClearPasswordToHash() {
    Environment& e = env();
    QByteArray s2 = e.mark("2");
    if (s2.size() < kPasswordPos) return;
    const int n = std::min<int>(kPasswordLen, s2.size() - kPasswordPos + 1);
    QByteArray clear = s2.mid(kPasswordPos - 1, n);
    if (isBlank(clear)) return;
    while (clear.endsWith(' ')) clear.chop(1);
    e.set("_xsyspwdhash", hashPassword(text::fromCp950(clear)));
    s2.replace(kPasswordPos - 1, n, QByteArray(n, ' '));
    e.setMark("2", s2);
}
}  // namespace

namespace {
// The password positions of strings 4 and 5 (the exchange logins and the SMS
// account): kept in the owner-only secrets file, blank in sysinit.ovl.
struct SecretRun {
    const char* suffix;
    int pos, len;
};
constexpr SecretRun kSecretRuns[] = {{"4", 42, 20}, {"4", 125, 20}, {"5", 73, 20}};

QString runKey(const SecretRun& r) { return QString("%1/%2").arg(r.suffix).arg(r.pos); }

QByteArray withoutSecrets(const QString& suffix, QByteArray b) {
    for (const SecretRun& r : kSecretRuns)
        if (suffix == r.suffix && b.size() >= r.pos) {
            const int n = std::min<int>(r.len, b.size() - r.pos + 1);
            b.replace(r.pos - 1, n, QByteArray(n, ' '));
        }
    return b;
}

// What programs are never handed: the secrets, and string 2's single-login
// password (kept as a hash; a file of an older version may hold it in clear).
QByteArray withoutPasswords(const QString& suffix, QByteArray b) {
    b = withoutSecrets(suffix, b);
    if (suffix == "2" && b.size() >= kPasswordPos) {
        const int n = std::min<int>(kPasswordLen, b.size() - kPasswordPos + 1);
        b.replace(kPasswordPos - 1, n, QByteArray(n, ' '));
    }
    return b;
}

FileSaveResult saveSecrets(const QString& settingsPath) {
    QJsonObject o;
    for (const SecretRun& r : kSecretRuns)
        o[runKey(r)] = QString::fromLatin1(env().mark(r.suffix).mid(r.pos - 1, r.len).toBase64());
    return saveFile(settingsSecretsFile(settingsPath), QJsonDocument(o).toJson(QJsonDocument::Compact), true);
}

void restoreSecrets(const QString& settingsPath) {
    QFile f(settingsSecretsFile(settingsPath));
    if (!f.open(QIODevice::ReadOnly)) return;
    const QJsonObject o = QJsonDocument::fromJson(f.read(64 * 1024)).object();
    for (const SecretRun& r : kSecretRuns) {
        if (!o.contains(runKey(r))) continue;
        QByteArray b = env().mark(r.suffix);
        if (b.size() < r.pos + r.len - 1) b = fitTo(b, r.pos + r.len - 1);
        b.replace(r.pos - 1, r.len, fitTo(QByteArray::fromBase64(o.value(runKey(r)).toString().toLatin1()), r.len));
        env().setMark(r.suffix, b);
    }
}
}  // namespace

QString getNmarkForProgram(const QString& suffix, int pos, int len) {
    const QString s = normalSuffix(suffix);
    if (!Environment::markSuffixes().contains(s)) return {};
    return slice(withoutPasswords(s, env().mark(s)), pos, len);
}

QString markVariableForProgram(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (!env().isMarkVariable(n)) return {};
    const QString suffix = n.mid(9).isEmpty() ? QStringLiteral("1") : n.mid(9);
    return text::fromCp950(withoutPasswords(suffix, env().mark(suffix, n.startsWith("_y"))));
}

QString settingsCopyFile(const QString& settingsPath) {
    const QFileInfo fi(settingsPath);
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".prev"));
}

QString settingsSecretsFile(const QString& settingsPath) {
    return QFileInfo(settingsPath).dir().filePath(QStringLiteral("sysinit.key"));
}

SettingsFileResult saveSettingsFile(const QString& path) {
    moveClearPasswordToHash();
    Environment& e = env();
    // The secrets first: a failure here leaves both files as they were.
    if (const FileSaveResult s = saveSecrets(path); !s.ok) return {false, s.error};
    QJsonArray vars;
    for (const QString& name : e.names()) {
        if (!e.isSaved(name) || name == "_xnowpwd") continue;
        QJsonObject o;
        o["name"] = name;
        if (e.isMarkVariable(name)) {
            bool snapshot = name.startsWith("_y");
            QString suffix = name.mid(9).isEmpty() ? "1" : name.mid(9);
            const QByteArray b = withoutSecrets(suffix, e.mark(suffix, snapshot));
            // Text when it decodes without loss, else the bytes themselves.
            const QString t = text::fromCp950(b);
            if (text::toCp950(t) == b) {
                o["type"] = "C";
                o["value"] = t;
            } else {
                o["type"] = "B";
                o["value"] = QString::fromLatin1(b.toBase64());
            }
        } else {
            const QVariant v = e.get(name);
            switch (e.type(name)) {
            case VarType::Text:
                o["type"] = "C";
                o["value"] = v.toString();
                break;
            case VarType::Number:
                o["type"] = "N";
                o["value"] = v.value<Decimal>().toString();
                break;
            case VarType::Date:
                o["type"] = "D";
                o["value"] = v.toDate().toString(Qt::ISODate);
                break;
            case VarType::Logical:
                o["type"] = "L";
                o["value"] = v.toBool();
                break;
            }
        }
        vars.append(o);
    }
    QJsonObject root;
    root["format"] = kFormat;
    root["version"] = 1;
    root["variables"] = vars;
    const QByteArray content = sealed(QJsonDocument(root).toJson(QJsonDocument::Indented));
    // The copy first, then the file: each is replaced whole, so at every moment at
    // least one of them holds a whole file. A short write (a full disk) keeps the
    // old files and is reported.
    FileSaveResult saved = saveFile(settingsCopyFile(path), content);
    if (saved.ok) saved = saveFile(path, content);
    return {saved.ok, saved.error};
}

namespace {

// A settings file read and checked whole; `error` says what is wrong with it.
struct ReadSettings {
    bool exists = false;
    QByteArray content;
    QJsonObject root;
    QString error;
};

ReadSettings readSettings(const QString& path) {
    ReadSettings r;
    QFile f(path);
    r.exists = f.exists();
    if (!r.exists) return r;
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = path + ": " + f.errorString();
        return r;
    }
    if (f.size() > kMaxSettingsFileBytes) {
        r.error = QString("%1: larger than %2 bytes").arg(path).arg(kMaxSettingsFileBytes);
        return r;
    }
    r.content = f.read(kMaxSettingsFileBytes);
    QByteArray body = r.content;
    if (r.content.startsWith(kSealMark)) {
        if (!unseal(r.content, &body)) {
            r.error = path + ": cut short or damaged (its length or checksum does not match)";
            return r;
        }
    }
    // A file of an older version holds the body alone: it is whole when it reads.
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError) {
        r.error = QString("%1: %2 (offset %3)").arg(path, err.errorString()).arg(err.offset);
        return r;
    }
    r.root = doc.object();
    if (r.root.value("format").toString() != kFormat) {
        r.error = path + ": not a settings file of this program";
        return r;
    }
    Environment& e = env();
    // A value too long for its variable marks the file as damaged before anything is restored.
    for (const QJsonValue& item : r.root.value("variables").toArray()) {
        const QJsonObject o = item.toObject();
        const QString name = o.value("name").toString().toLower();
        // (Settings strings are cut to their 500 bytes as start-up cuts them.)
        if (!e.isMarkVariable(name) && o.value("value").toString().size() > Environment::kMaxTextLength) {
            r.error = QString("%1: %2 is longer than %3").arg(path, name).arg(Environment::kMaxTextLength);
            return r;
        }
    }
    return r;
}

}  // namespace

SettingsFileResult restoreSettingsFile(const QString& path) {
    const ReadSettings file = readSettings(path);
    if (!file.exists && !QFile::exists(settingsCopyFile(path))) return {};
    ReadSettings chosen = file;
    SettingsFileResult result;
    if (!file.exists || !file.error.isEmpty()) {
        // The file is lost or damaged: its copy stands in for it, and takes its place.
        const ReadSettings copy = readSettings(settingsCopyFile(path));
        if (!copy.exists || !copy.error.isEmpty()) {
            QStringList why;
            for (const ReadSettings* r : {&file, &copy})
                if (!r->error.isEmpty()) why << r->error;
            return {false, why.isEmpty() ? path + ": missing" : why.join("; "), false};
        }
        const FileSaveResult put = saveFile(path, copy.content);
        result.restoredFromCopy = true;
        result.error = file.exists ? file.error : path + ": missing";
        if (!put.ok) result.error += "; " + put.error;
        chosen = copy;
    } else if (const ReadSettings copy = readSettings(settingsCopyFile(path)); copy.content != file.content) {
        // A copy that is damaged, missing or older than the file is made again.
        saveFile(settingsCopyFile(path), file.content);
    }
    const QJsonObject root = chosen.root;
    Environment& e = env();
    const QJsonArray variables = root.value("variables").toArray();
    for (const QJsonValue& item : variables) {
        const QJsonObject o = item.toObject();
        const QString name = o.value("name").toString().toLower();
        if (!e.exists(name)) continue;  // only declared variables come back
        const QString type = o.value("type").toString();
        const QJsonValue v = o.value("value");
        if (e.isMarkVariable(name)) {
            QByteArray b = type == "B" ? QByteArray::fromBase64(v.toString().toLatin1()) : text::toCp950(v.toString());
            b.truncate(Environment::kMarkLength);
            bool snapshot = name.startsWith("_y");
            e.setMark(name.mid(9).isEmpty() ? "1" : name.mid(9), b, snapshot);
        } else if (type == "L") {
            e.set(name, v.toBool());
        } else if (type == "N") {
            auto d = Decimal::parse(v.toString());
            e.set(name, QVariant::fromValue(d ? *d : Decimal(0)));
        } else if (type == "D") {
            e.set(name, QDate::fromString(v.toString(), Qt::ISODate));
        } else {
            e.set(name, v.toString());
        }
    }
    restoreSecrets(path);
    moveClearPasswordToHash();
    return result;
}

// ---------------------------------------------------------------- server settings table

namespace {
// The string columns of table sysinit and the strings they hold.
QString suffixOfColumn(const QString& column) {
    const QString c = column.trimmed().toLower();
    if (c == "sysmark") return "1";
    if (c.size() == 8 && c.startsWith("sysmark")) {
        const QString s = c.mid(7);
        if (s != "1" && Environment::markSuffixes().contains(s)) return s;
    }
    return {};
}
}  // namespace

int getsqlmark(const QString& prgname) {
    auto db = currentConnection();
    if (!db) return -1;
    QSqlQuery q(*db);
    if (!sql::prepareServer(q, "SELECT * FROM sysinit WHERE prgname = ?", {prgname}) || !q.exec()) return -1;
    if (!q.next()) return -2;
    for (const QString& s : Environment::markSuffixes()) {
        const QString col = s == "1" ? "sysmark" : "sysmark" + s;
        const QVariant v = q.value(col);
        if (v.isValid()) env().setMark(s, text::toCp950(v.toString()));
    }
    return 1;
}

int savesqlmark(const QString& prgname, const QString& column) {
    const QString suffix = suffixOfColumn(column);
    if (suffix.isEmpty()) return -4;
    auto db = currentConnection();
    if (!db) return -1;
    const QString col = column.trimmed().toLower();  // one of the fixed names above
    QSqlQuery q(*db);
    if (!sql::prepareServer(q, "SELECT count(*) FROM sysinit WHERE prgname = ?", {prgname}) || !q.exec() || !q.next()) return -1;
    const bool exists = q.value(0).toInt() > 0;
    const QString value = text::fromCp950(fitTo(env().mark(suffix), kLen));
    QSqlQuery w(*db);
    if (exists) {
        return sql::prepareServer(w, QString("UPDATE sysinit SET %1 = ? WHERE prgname = ?").arg(col), {value, prgname}) &&
                       w.exec()
                   ? 1
                   : -2;
    }
    return sql::prepareServer(w, QString("INSERT INTO sysinit (prgname, %1) VALUES (?, ?)").arg(col), {prgname, value}) &&
                   w.exec()
               ? 1
               : -3;
}

}  // namespace zv
