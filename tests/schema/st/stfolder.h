#pragma once
// A program folder of a test's own with databases st and ga built empty, and a
// scripted interaction that collects the status texts.
#include "schema/ga/ga.h"
#include "schema/st/st.h"
#include "ui/interaction.h"
#include "tests/support/programfolder.h"

#include <memory>

namespace zv::test {

class StFolder {
public:
    StFolder() : ui_(std::make_shared<ScriptedInteraction>()), old_(Interaction::install(ui_)) {
        schema::_indexst(folder_.db());
        schema::_indexga(folder_.db());
    }
    ~StFolder() { Interaction::install(old_); }
    StFolder(const StFolder&) = delete;
    StFolder& operator=(const StFolder&) = delete;

    db::Database& db() { return folder_.db(); }
    ProgramFolder& folder() { return folder_; }
    ScriptedInteraction& ui() { return *ui_; }

    // Runs `f` in a write transaction and commits it, as a save's postings run.
    template <class F>
    void inTransaction(F&& f) {
        db::Transaction t(db());
        f(db());
        t.commit();
    }

private:
    ProgramFolder folder_;
    std::shared_ptr<ScriptedInteraction> ui_;
    std::shared_ptr<Interaction> old_;
};

}  // namespace zv::test
