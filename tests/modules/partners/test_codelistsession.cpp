// The code lists that work in their caller's data session: beside the caller's own
// cursor of the same view, closed with it, and gone from it when they close.
#include "partnersfixture.h"

#include "framework/controls/cmdmenu2.h"
#include "framework/controls/stdforms.h"
#include "modules/partners/codelists.h"

#include "services/db/cursor.h"

#include <QApplication>
#include <QPointer>

using namespace zv;
using namespace zv::test;
using fw::CmdMenu2;
using partners::ReferenceList;

namespace {

const partners::ReferenceListSpec& specOf(const QString& name) {
    for (const partners::ReferenceListSpec& s : partners::referenceLists())
        if (s.list.name == name) return s;
    throw std::runtime_error("no list");
}

class CodeListSession : public PartnersTest {
protected:
    void SetUp() override {
        PartnersTest::SetUp();
        exec("INSERT INTO rc.idtype (line_no, idname, pkno) VALUES (1, 'ID', 1)");
        // A window of its own session holding the ID types, as the rental form does.
        caller = new fw::StdForm("routp", "caller", true);
        caller->openView("idtype_v");
        caller->open({2, 1});
        QApplication::processEvents();
    }
    void TearDown() override {
        delete list;
        if (caller) caller->release();
        settle();
        PartnersTest::TearDown();
    }
    ReferenceList* open(const QString& name) {
        // The caller is the active window.
        Runtime::instance().setCurrentSession(&caller->session());
        list = new ReferenceList(specOf(name));
        list->open({8, 8});
        QApplication::processEvents();
        return list;
    }
    static void settle() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    fw::StdForm* caller = nullptr;
    QPointer<ReferenceList> list;
};

TEST_F(CodeListSession, TheSharedListsWorkBesideTheCallersCursorOfTheirView) {
    db::Cursor* callers = caller->session().cursor("idtype_v");
    for (const char* name : {"idtype", "renttype", "carkind", "colortype", "caroil"}) {
        open(name);
        EXPECT_EQ(&list->session(), &caller->session()) << name;
        EXPECT_EQ(caller->session().cursor("idtype_v"), callers) << name;
        const QString alias = list->alias();
        list->group()->click(CmdMenu2::Close);
        settle();
        EXPECT_FALSE(list) << name;
        EXPECT_FALSE(caller->session().cursor(alias) && alias != "idtype_v") << name;
    }
    // The ID types: a row of their own, saved, leaves the caller's cursor as it was.
    open("idtype");
    EXPECT_NE(list->alias(), "idtype_v");
    list->group()->click(CmdMenu2::Edit);
    db::Cursor& rows = list->rows();
    rows.append();
    rows.setValue("idname", "PASS");
    list->group()->click(CmdMenu2::Save);
    EXPECT_EQ(scalar("SELECT group_concat(idname || ':' || pkno, ' ') FROM rc.idtype").toString(), "ID:1 PASS:2");
    EXPECT_EQ(caller->session().cursor("idtype_v"), callers);
    EXPECT_EQ(callers->count(), 1);
    // The lists with a session of their own keep to it.
    delete list;
    EXPECT_FALSE(caller->session().cursor("dept_v"));
    open("dept");
    EXPECT_NE(&list->session(), &caller->session());
}

TEST_F(CodeListSession, AListClosesWithTheWindowWhoseSessionItSharesAndKeepsItsTyping) {
    open("renttype");
    list->group()->click(CmdMenu2::Edit);
    list->rows().append();
    list->rows().setValue("rentname", QStringLiteral("長租"));
    caller->release();
    caller = nullptr;
    settle();
    EXPECT_FALSE(list);
    EXPECT_EQ(scalar("SELECT group_concat(rentname, ' ') FROM rc.renttype").toString(), QStringLiteral("長租"));
}

}  // namespace
