/*
 * Prepares what a data test works on and cleans up behind it. SetUp installs the scripted
 * interaction before building the schemas, addRow stores rows through a cursor and saveCursors
 * instead of plain SQL, and TearDown puts back the interaction that SetUp replaced.
 */
#pragma once
// A program folder with databases st, rv and cr built empty, and scripted messages.
#include "schema/cr/cr.h"
#include "schema/rv/rv.h"
#include "schema/st/st.h"
#include "services/db/cursor.h"
#include "ui/interaction.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace zv::test {

class ModuleDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = Interaction::install(ui);
        schema::_indexst(folder.db());
        schema::_indexrv(folder.db());
        schema::_indexcr(folder.db());
    }
    void TearDown() override { Interaction::install(old_); }

    db::Database& db() { return folder.db(); }

    // Appends one row to a table, through a cursor of the table's declaration.
    void addRow(const QString& table, const QVector<QPair<QString, QVariant>>& values) {
        // The table must be declared in the catalog, since the result is dereferenced unchecked.
        // Its first declared field serves as the key of the view.
        const db::TableDef& t = *db::Catalog::global().table(table);
        const db::ViewDef v{.name = table + "_fixture",
                            .table = table,
                            .rows = db::ViewRows::None,
                            .keyFields = {t.fields[0].name},
                            .sendUpdates = true};
        db::Cursor c(v.name, db(), v, t);
        c.append();
        for (const auto& [field, value] : values) c.setValue(field, value);
        const db::SaveResult r = db::saveCursors(db(), {{&c, true}});
        // A failed assertion leaves only addRow; the calling test goes on, with the failure
        // recorded.
        ASSERT_TRUE(r.ok) << r.errors.join("\n").toStdString();
    }

    std::shared_ptr<ScriptedInteraction> ui = std::make_shared<ScriptedInteraction>();
    ProgramFolder folder;

private:
    std::shared_ptr<Interaction> old_;
};

}  // namespace zv::test
