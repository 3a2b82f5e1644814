#pragma once
// A program folder with databases rc, st and rv built empty, and a short way to put
// rows into their tables, for the tests of the rules over rental documents.
#include "schema/rc/rc.h"
#include "schema/rv/rv.h"
#include "services/db/rows.h"
#include "schema/st/st.h"
#include "services/db/cursor.h"
#include "ui/interaction.h"
#include "tests/support/programfolder.h"

#include <QVariantMap>

#include <memory>

namespace zv::test {

class RcFolder {
public:
    RcFolder() : old_(Interaction::install(scripted)) {
        schema::_indexrc(db());
        schema::_indexst(db());
        schema::_indexrv(db());
    }
    ~RcFolder() { Interaction::install(old_); }
    db::Database& db() { return folder_.db(); }

    // Appends a row to "db.table" with the given fields (the others empty).
    void row(const QString& qualified, const QVariantMap& fields) {
        const QString database = qualified.section('.', 0, 0), table = qualified.section('.', 1);
        const db::TableDef* t = db::Catalog::global().database(database)->table(table);
        db::Transaction tx(db());
        db::appendRow(db(), *t, fields.keys(), fields.values());
        tx.commit();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params); }

    std::shared_ptr<ScriptedInteraction> scripted = std::make_shared<ScriptedInteraction>();

private:
    ProgramFolder folder_;
    std::shared_ptr<Interaction> old_;
};

}  // namespace zv::test
