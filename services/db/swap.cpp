#include "swap.h"

#include "../filesave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace zv::db {

namespace {

constexpr char kPlanFile[] = "swap.plan";

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool renameFile(const QString& from, const QString& to, QString* error) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    *error = from + " -> " + to + ": " + systemError();
    return false;
}

QString liveFile(const QString& dataDir, const QString& name) { return QDir(dataDir).filePath(name + ".db"); }
QString oldFile(const QString& dataDir, const QString& name) { return liveFile(dataDir, name) + ".old"; }

// The plan: the staged folder on the first line, then one database name a line.
struct Plan {
    QString stagedDir;
    QStringList names;
};

std::optional<Plan> readPlan(const QString& dataDir) {
    QFile f(QDir(dataDir).filePath(kPlanFile));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    if (lines.size() < 2 || lines.last() != "end") return Plan{};  // written part-way: no rename was made
    return Plan{lines.first(), lines.mid(1, lines.size() - 2)};
}

void removeOldCopies(const QString& dataDir) {
    for (const QString& f : QDir(dataDir).entryList({"*.db.old"}, QDir::Files)) QFile::remove(QDir(dataDir).filePath(f));
}

}  // namespace

std::function<void(const QString&)>& swapStepHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

QString swapDatabaseFiles(const QString& dataDir, const QStringList& names, const QString& stagedDir) {
    // The old copies first: a second name of the same file, so the rename below
    // replaces the name and never the data.
    removeOldCopies(dataDir);
    for (const QString& n : names) {
        if (!QFileInfo::exists(QDir(stagedDir).filePath(n + ".db")))
            return QDir(stagedDir).filePath(n + ".db") + ": " + QString::fromLocal8Bit(std::strerror(ENOENT));
        if (QFileInfo::exists(liveFile(dataDir, n)) && ::link(QFile::encodeName(liveFile(dataDir, n)).constData(),
                                                              QFile::encodeName(oldFile(dataDir, n)).constData()) != 0) {
            const QString why = liveFile(dataDir, n) + ": " + systemError();
            removeOldCopies(dataDir);
            return why;
        }
    }
    const FileSaveResult plan =
        saveFile(QDir(dataDir).filePath(kPlanFile), (QStringList{stagedDir} + names + QStringList{"end"}).join('\n').toUtf8());
    if (!plan.ok) {
        removeOldCopies(dataDir);
        return plan.error;
    }
    QString error;
    QStringList swapped;
    for (const QString& n : names) {
        if (!renameFile(QDir(stagedDir).filePath(n + ".db"), liveFile(dataDir, n), &error)) break;
        swapped << n;
        if (swapStepHook()) swapStepHook()("renamed " + n);
    }
    if (error.isEmpty()) {
        QFile::remove(QDir(dataDir).filePath(kPlanFile));
        removeOldCopies(dataDir);
        return {};
    }
    // Undo: each old file back under its name by one rename. One that will not go
    // back keeps its copy and the plan, and the next open completes the swap instead.
    QStringList stuck;
    for (const QString& n : swapped) {
        QString why;
        if (QFileInfo::exists(oldFile(dataDir, n)) && !renameFile(oldFile(dataDir, n), liveFile(dataDir, n), &why)) stuck << why;
    }
    if (!stuck.isEmpty()) return error + "; " + stuck.join("; ");
    QFile::remove(QDir(dataDir).filePath(kPlanFile));
    removeOldCopies(dataDir);
    return error;
}

bool swapPending(const QString& dataDir) { return QFileInfo::exists(QDir(dataDir).filePath(kPlanFile)); }

QString recoverDatabaseSwap(const QString& dataDir) {
    const std::optional<Plan> plan = readPlan(dataDir);
    if (plan && !plan->names.isEmpty()) {
        // Every staged file was whole before the first rename: finish the renames.
        for (const QString& n : plan->names) {
            const QString staged = QDir(plan->stagedDir).filePath(n + ".db");
            QString why;
            if (QFileInfo::exists(staged) && !renameFile(staged, liveFile(dataDir, n), &why)) return why;
        }
        QDir(plan->stagedDir).removeRecursively();
    }
    if (plan) QFile::remove(QDir(dataDir).filePath(kPlanFile));
    removeOldCopies(dataDir);
    return {};
}

}  // namespace zv::db
