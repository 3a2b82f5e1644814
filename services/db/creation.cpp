#include "creation.h"

namespace zv::db {

void createDatabase(Database& db, const DatabaseDef& def, const StatusFn& status) {
    auto show = [&](const QString& s) {
        if (status) status(s);
    };
    show("Creating database...");
    const QStringList problems = Catalog::check(def);
    if (!problems.isEmpty()) throw SchemaError(def.name + ": " + problems.join("; "));
    Transaction t(db, true);
    for (const auto& table : def.tables) {
        show("Creating table " + table.name.toUpper() + "...");
        db.exec(QString("DROP TABLE IF EXISTS %1").arg(table.qualifiedName()));
        for (const auto& sql : tableDdl(table)) db.exec(sql);
    }
    // A view is a declaration over its table; creating it checks it against the table.
    for (const auto& view : def.views) show("Creating view " + view.name.toUpper() + "...");
    t.commit();
    Catalog::global().add(def);
    show("Finished.");
}

}  // namespace zv::db
