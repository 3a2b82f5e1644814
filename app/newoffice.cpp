#include "newoffice.h"

#include "services/db/database.h"
#include "services/settingnames.h"
#include "services/settings.h"

namespace zv::app {

namespace {
bool blankOrZeros(const QString& s) {
    for (const QChar c : s)
        if (c != ' ' && c != '0') return false;
    return true;
}
}  // namespace

bool prepareNewOffice(db::Database& db) {
    bool changed = false;
    // Blank reads as zero-rated in the documents but shows as the first choice,
    // triplicate, in the settings window: a new office starts with that choice set.
    if (sysmark::defaultTaxKind().trimmed().isEmpty()) {
        setmark("1", 263, 1, "0");
        changed = true;
    }
    // An office that has charge items chooses its rent item itself.
    if (blankOrZeros(sysmark::rentItem()) && db.scalar("SELECT count(*) FROM rc.costi").toInt() == 0) {
        db.exec("INSERT INTO rc.costi (itemno, itemname, unit, pkno) VALUES (?1, ?2, ?3, 1)",
                {QString::fromLatin1(kNewOfficeRentItem), QString::fromUtf8(kNewOfficeRentItemName), QStringLiteral("天")});
        setmark("1", 279, 10, QString::fromLatin1(kNewOfficeRentItem).leftJustified(10));
        changed = true;
    }
    return changed;
}

}  // namespace zv::app
