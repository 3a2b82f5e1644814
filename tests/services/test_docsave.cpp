#include "services/db/docsave.h"
#include "services/numbering.h"
#include "tests/services/docsave_child/docsave_tables.h"
#include "tests/services/numbering_child/numbering_tables.h"
#include "tests/support/runtimefixture.h"

#include <QProcess>

#include <functional>

using namespace zv;
using namespace zv::db;

namespace {

class DocSave : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        test::useNumberingTables(db());
        test::useDocsaveTables(db());
        db().exec("INSERT INTO rc.rcseqno (rsseqno) VALUES ('A00004')");
    }
    Database& db() { return *Runtime::instance().database(); }
    QVariant scalar(const QString& sql) { return db().scalar(sql); }
    int rows(const QString& table) { return scalar("SELECT count(*) FROM " + table).toInt(); }
    Decimal stock() { return Decimal::fromUnits(scalar("SELECT qty FROM st.tstock WHERE goodno = 'G1'").toLongLong(), 4); }
    // Stock posting of a document: the amount out of the good's stock.
    static void post(Database& d, const QString& goodno, const Decimal& amt) {
        d.exec("UPDATE st.tstock SET qty = qty + ? WHERE goodno = ?", {qint64(amt.unitsAt(4)), goodno});
    }
};

// A document's lines: the header's number and keys go into them.
void addLine(Cursor& lines, const QString& item) {
    lines.append();
    lines.setValue("item", item);
}

TEST_F(DocSave, BeforeWriteReversesWhatIsStoredNotWhatWasRead) {
    db().exec("INSERT INTO st.tdoc (docno, goodno, amt) VALUES ('D1', 'G1', 1000000)");  // 100 posted
    db().exec("INSERT INTO st.tstock (goodno, qty) VALUES ('G1', -1000000)");
    DataSession mine("mine", &db());
    Cursor& doc = mine.openView("tdoc_v", {}, false);
    doc.setParameter("D1");
    doc.requery();
    ASSERT_EQ(doc.decimal("amt"), Decimal(100));

    // Another workstation raises the document to 150 and posts the difference
    // after this one read it.
    auto other = Database::open(dir.path());
    other->exec("UPDATE st.tdoc SET amt = 1500000 WHERE docno = 'D1'");
    post(*other, "G1", Decimal(-50));

    doc.setValue("amt", 120);
    Decimal reversed;
    SaveHooks hooks;
    hooks.beforeWrite = [&](SaveContext& c) { reversed = c.storedHeader()->decimal("amt"); };
    hooks.postings = [&](SaveContext& c) {
        post(c.db, "G1", reversed);
        post(c.db, "G1", -c.header.decimal("amt"));
    };
    DocumentSave save(db(), doc, hooks);
    save.overwrite = true;
    const SaveOutcome r = save.save();
    ASSERT_TRUE(r.ok) << r.errors.join("; ").toStdString();
    EXPECT_EQ(reversed, Decimal(150));
    EXPECT_EQ(stock(), Decimal(-120));
    EXPECT_EQ(scalar("SELECT amt FROM st.tdoc").toLongLong(), 1200000);
}

struct FailureCase {
    const char* name;
    QString code;
    bool refused;
    // Makes the first save fail; the second is left to succeed.
    std::function<void(SaveHooks&)> breakSave;
};

TEST_F(DocSave, AFailedSaveGivesItsNumberBackAndKeepsTheTyping) {
    const FailureCase cases[] = {
        {"a hook refuses", "11111111111", true, [](SaveHooks& h) { h.postings = [](SaveContext& c) { c.refuse("W不可存檔"); }; }},
        {"a posting fails", "01111111111", false,
         [](SaveHooks& h) { h.postings = [](SaveContext& c) { c.db.exec("INSERT INTO st.nosuch VALUES (1)"); }; }},
        {"a line cannot be written", "10111111111", false,
         [](SaveHooks& h) {
             // A stray line already holds the first key of the new number.
             h.beforeWrite = [](SaveContext& c) { c.db.exec("INSERT INTO st.tline (docno, pkno) VALUES ('A00005', 1)"); };
         }},
    };
    for (const FailureCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        db().exec("UPDATE rc.rcseqno SET rsseqno = 'A00004'");
        db().exec("DELETE FROM st.tdoc");
        db().exec("DELETE FROM st.tline");
        DataSession s("doc", &db());
        Cursor& doc = s.openView("tdoc_v", {}, false);
        Cursor& lines = s.openView("tline_v", {}, false);
        doc.append();
        doc.setValue("docno", "A00005");  // the peeked number in the key box
        doc.setValue("goodno", "G1");
        addLine(lines, "first");
        addLine(lines, "second");

        SaveHooks hooks;
        hooks.number = [](SaveContext&) { return getbotno("rcseqno", "rsseqno", "A", kTake, {}, "tdoc", "docno"); };
        SaveHooks broken = hooks;
        fc.breakSave(broken);
        auto saveWith = [&](const SaveHooks& h) {
            DocumentSave save(db(), doc, h);
            save.key = "docno";
            save.addLines(lines, {.counter = "imaxno", .renumber = "line_no"});
            return save.save();
        };

        SaveOutcome r = saveWith(broken);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.code, fc.code);
        EXPECT_EQ(r.refused, fc.refused);
        EXPECT_EQ(scalar("SELECT rsseqno FROM rc.rcseqno").toString(), "A00004");
        EXPECT_EQ(rows("st.tdoc"), 0);
        EXPECT_EQ(rows("st.tline"), 0);
        EXPECT_EQ(doc.state(), RowState::New);
        EXPECT_EQ(lines.count(), 2);

        r = saveWith(hooks);
        ASSERT_TRUE(r.ok) << r.errors.join("; ").toStdString();
        EXPECT_EQ(scalar("SELECT rsseqno FROM rc.rcseqno").toString(), "A00005");
        EXPECT_EQ(scalar("SELECT docno FROM st.tdoc").toString(), "A00005");
        EXPECT_EQ(scalar("SELECT group_concat(docno || '/' || pkno || '/' || (line_no / 10) || '/' || item, ' ') FROM "
                         "(SELECT * FROM st.tline ORDER BY _recno)")
                      .toString(),
                  "A00005/1/1/first A00005/2/2/second");
        EXPECT_EQ(doc.decimal("imaxno"), Decimal(2));
        EXPECT_FALSE(doc.hasChanges() || lines.hasChanges());
    }
}

TEST_F(DocSave, ValidateRefusesBeforeTheTransactionAndAnyStoredChangeFailsARegister) {
    db().exec("INSERT INTO st.tctm (ctmno, ctmname, tel1) VALUES ('C1', 'old', '1')");
    DataSession s("ctm", &db());
    Cursor& ctm = s.openView("tctm", {}, false);
    ctm.setParameter("C1");
    ctm.requery();
    ctm.setValue("tel1", "2");

    SaveHooks hooks;
    hooks.validate = [&](SaveContext& c) {
        EXPECT_FALSE(c.db.inTransaction());
        return c.header.text("ctmname").isEmpty() ? QStringLiteral("S名稱不可空白") : QString();
    };
    ctm.setValue("ctmname", "");
    DocumentSave save(db(), ctm, hooks);
    save.key = "ctmno";
    SaveOutcome r = save.save();
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(r.message, QStringLiteral("S名稱不可空白"));

    // Another workstation changes a field this one did not touch.
    ctm.setValue("ctmname", "mine");
    auto other = Database::open(dir.path());
    other->exec("UPDATE st.tctm SET ctmname = 'theirs' WHERE ctmno = 'C1'");
    r = save.save();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.refused);
    EXPECT_EQ(r.code, "01111111111");
    EXPECT_EQ(scalar("SELECT ctmname || tel1 FROM st.tctm").toString(), "theirs1");
    EXPECT_EQ(ctm.text("tel1"), "2");  // still typed, to be saved after a fresh read
}

TEST_F(DocSave, ANewKeyOnFileIsRefusedInsideTheTransaction) {
    db().exec("INSERT INTO st.tctm (ctmno, ctmname) VALUES ('C1', 'first')");
    DataSession s("ctm", &db());
    Cursor& ctm = s.openView("tctm", {}, false);
    ctm.append();
    ctm.setValue("ctmno", "C1");
    SaveHooks hooks;
    bool wrote = false;
    hooks.beforeWrite = [&](SaveContext&) { wrote = true; };
    DocumentSave save(db(), ctm, hooks);
    save.key = "ctmno";
    SaveOutcome r = save.save();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(r.code, "01111111111");
    EXPECT_EQ(r.message, QStringLiteral("W此編號已存在檔內"));
    EXPECT_FALSE(wrote);
    EXPECT_EQ(rows("st.tctm"), 1);

    // Its own stored key is no duplicate; a key changed to another's is.
    ctm.setValue("ctmno", "C2");
    ASSERT_TRUE(save.save().ok);
    ctm.setValue("ctmname", "edited");
    EXPECT_TRUE(save.save().ok);
    ctm.setValue("ctmno", "C1");
    EXPECT_EQ(save.save().message, QStringLiteral("W此編號已存在檔內"));
}

TEST_F(DocSave, RemoveReadsTheStoredDocumentAndPutsTheRowsBackOnFailure) {
    db().exec("INSERT INTO st.tdoc (docno, goodno, amt) VALUES ('D1', 'G1', 1000000)");
    db().exec("INSERT INTO st.tline (docno, pkno) VALUES ('D1', 1), ('D1', 2)");
    db().exec("INSERT INTO st.tstock (goodno, qty) VALUES ('G1', -1000000)");
    DataSession s("doc", &db());
    Cursor& doc = s.openView("tdoc_v", {}, false);
    Cursor& lines = s.openView("tline_v", {}, false);
    doc.setParameter("D1");
    doc.requery();
    lines.setParameter("D1");
    lines.requery();
    Decimal stored;
    int storedLines = 0;
    bool refuse = true;
    SaveHooks hooks;
    hooks.beforeWrite = [&](SaveContext& c) {
        EXPECT_TRUE(c.removing);
        stored = c.storedHeader()->decimal("amt");
        storedLines = c.storedLines(lines)->count();
    };
    hooks.postings = [&](SaveContext& c) {
        if (refuse) c.refuse({});
        post(c.db, "G1", stored);
    };
    DocumentSave remove(db(), doc, hooks);
    remove.addLines(lines);
    SaveOutcome r = remove.remove();
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(doc.count(), 1);
    EXPECT_EQ(lines.count(), 2);
    EXPECT_FALSE(doc.hasChanges() || lines.hasChanges());

    refuse = false;
    r = remove.remove();
    ASSERT_TRUE(r.ok) << r.errors.join("; ").toStdString();
    EXPECT_EQ(storedLines, 2);
    EXPECT_EQ(stock(), Decimal(0));
    EXPECT_EQ(rows("st.tdoc") + rows("st.tline"), 0);
}

// A hook's question about a stored figure is put to the clerk with the
// transaction rolled back, and put again when the figure changed meanwhile.
TEST_F(DocSave, AQuestionIsAskedWithNoLockHeldAndAgainWhenTheStoredFigureChanged) {
    db().exec("INSERT INTO st.tdoc (docno, goodno, amt) VALUES ('D1', 'G1', 1000000)");  // 100
    db().exec("INSERT INTO st.tstock (goodno, qty) VALUES ('G1', 0)");
    DataSession s("doc", &db());
    Cursor& doc = s.openView("tdoc_v", {}, false);
    doc.setParameter("D1");
    doc.requery();
    doc.setValue("amt", 120);
    auto other = Database::open(dir.path());
    other->setBusyTimeout(0);  // a held lock fails it at once
    QStringList asked;
    std::function<bool(const QString&)> answer;
    SaveHooks hooks;
    hooks.beforeWrite = [&](SaveContext& c) {
        const Decimal stored = c.storedHeader()->decimal("amt");
        if (stored > Decimal(50)) c.confirm(QString("Y amt %1").arg(stored.toString(0)));
    };
    hooks.postings = [&](SaveContext& c) { post(c.db, "G1", -Decimal(10)); };
    hooks.ask = [&](const QString& q) {
        asked << q;
        EXPECT_FALSE(db().inTransaction());
        return answer(q);
    };
    DocumentSave save(db(), doc, hooks);
    save.overwrite = true;

    answer = [](const QString&) { return false; };
    SaveOutcome r = save.save();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.declined, "Y amt 100");
    EXPECT_EQ(stock(), Decimal(0));
    EXPECT_TRUE(doc.hasChanges());

    // While the clerk thinks, another workstation writes: nothing holds it up.
    asked.clear();
    answer = [&](const QString& q) {
        if (q == "Y amt 100") other->exec("UPDATE st.tdoc SET amt = 1500000 WHERE docno = 'D1'");
        return true;
    };
    r = save.save();
    ASSERT_TRUE(r.ok) << r.errors.join("; ").toStdString();
    EXPECT_EQ(asked, (QStringList{"Y amt 100", "Y amt 150"}));
    EXPECT_EQ(stock(), Decimal(-10));  // posted once
}

// Workstations on document D1, each a process of its own (the child's "lines" mode).
class Desks {
public:
    Desks(const QString& folder, int count) {
        Runtime::instance().closeDatabases();  // the children open the files themselves
        for (int i = 0; i < count; ++i) {
            desks_.push_back(std::make_unique<QProcess>());
            desks_.back()->start(ZV_DOCSAVE_CHILD, {folder, QString("desk%1").arg(i), "lines"});
        }
        for (int i = 0; i < count; ++i) EXPECT_EQ(answer(i), "ready");
    }
    ~Desks() {
        for (auto& p : desks_) {
            p->closeWriteChannel();
            EXPECT_TRUE(p->waitForFinished(30000));
        }
        Runtime::instance().openDatabases();
    }
    int size() const { return int(desks_.size()); }
    void tell(int desk, const QString& command) {
        desks_[desk]->write((command + "\n").toUtf8());
        desks_[desk]->waitForBytesWritten(5000);
    }
    QString answer(int desk) {
        QProcess& p = *desks_[desk];
        while (!p.canReadLine())
            if (!p.waitForReadyRead(30000)) return QString("(no answer) ") + p.readAllStandardError();
        return QString::fromUtf8(p.readLine()).trimmed();
    }
    // Every desk reads the document, then all are told `command` at once.
    QStringList all(const QString& command) {
        for (int i = 0; i < size(); ++i) tell(i, "read");
        for (int i = 0; i < size(); ++i) EXPECT_EQ(answer(i), "read");
        for (int i = 0; i < size(); ++i) tell(i, command);
        QStringList out;
        for (int i = 0; i < size(); ++i) out << answer(i);
        return out;
    }

private:
    std::vector<std::unique_ptr<QProcess>> desks_;
};

const QString kChanged = QStringLiteral("changed or removed by another user");

// Messages answered as scripted, each noting whether it was asked while this
// workstation held the write lock, so that another one would wait on the clerk.
class LockWatch : public ScriptedInteraction {
public:
    explicit LockWatch(Database& db) : db_(db) {}
    int ask(const Message& m) override {
        underLock << db_.inTransaction();
        return ScriptedInteraction::ask(m);
    }
    QVector<bool> underLock;

private:
    Database& db_;
};

// A number the save cannot take (the serial used up) is said with no lock held: the save gives the lock back and
// is refused with the numbering's words, shown by its caller.
TEST_F(DocSave, ANumberThatCannotBeTakenIsSaidWithNoLockHeld) {
    auto watch = std::make_shared<LockWatch>(db());
    const auto before = Interaction::install(watch);
    db().exec("UPDATE rc.rcseqno SET rsseqno = 'XYR9999999'");
    DataSession s("doc", &db());
    Cursor& doc = s.openView("tdoc_v", {}, false);
    doc.append();
    SaveHooks hooks;
    hooks.number = [](SaveContext&) { return getbotnom("rcseqno", "rsseqno", "XYR", kTake, {}); };
    DocumentSave save(db(), doc, hooks);
    save.key = "docno";
    const SaveOutcome r = save.save();
    Interaction::install(before);
    EXPECT_EQ(watch->underLock, QVector<bool>());
    EXPECT_TRUE(r.refused);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("W單據編號已用完"))) << r.message.toStdString();
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(rows("st.tdoc"), 0);
    EXPECT_EQ(doc.state(), RowState::New);
    // Outside a save the numbering says it itself, once its own lock is given back.
    auto watchAlone = std::make_shared<LockWatch>(db());
    Interaction::install(watchAlone);
    EXPECT_EQ(getbotnom("rcseqno", "rsseqno", "XYR", kTake, {}), "");
    Interaction::install(before);
    EXPECT_EQ(watchAlone->underLock, QVector<bool>{false});
}

// Eight workstations read one document and each add a line to it at the same
// moment, three times over: every line gets a key and a line number of its own, and
// the document's counter follows the keys given.
TEST_F(DocSave, EightWorkstationsAddingLinesToOneDocumentGetKeysAndNumbersOfTheirOwn) {
    db().exec("INSERT INTO st.tdoc (docno, imaxno) VALUES ('D1', 1)");
    db().exec("INSERT INTO st.tline (docno, pkno, line_no, item) VALUES ('D1', 1, 10, 'first')");
    {
        Desks desks(dir.path(), 8);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            EXPECT_EQ(desks.all("save"), QStringList(8, "ok"));
        }
    }
    EXPECT_EQ(rows("st.tline"), 25);
    EXPECT_EQ(scalar("SELECT count(DISTINCT pkno) || ' ' || min(pkno) || '-' || max(pkno) FROM st.tline").toString(), "25 1-25");
    EXPECT_EQ(scalar("SELECT count(DISTINCT line_no) || ' ' || (min(line_no) / 10) || '-' || (max(line_no) / 10) FROM st.tline")
                  .toString(),
              "25 1-25");
    EXPECT_EQ(scalar("SELECT imaxno FROM st.tdoc").toInt(), 25);
    EXPECT_EQ(scalar("SELECT line_no FROM st.tline WHERE item = 'first'").toInt(), 10);  // the stored line stays first
}

// Four workstations add a line to one document at once, each with the key its line
// grid gave on screen from the counter it read (all the same): each line is stored
// with a key and a number of its own, and the counter follows them.
TEST_F(DocSave, LinesKeyedOnScreenTakeTheStoredCounterUnderTheLock) {
    db().exec("INSERT INTO st.tdoc (docno, imaxno) VALUES ('D1', 1)");
    db().exec("INSERT INTO st.tline (docno, pkno, line_no, item) VALUES ('D1', 1, 10, 'first')");
    {
        Desks desks(dir.path(), 4);
        for (int round = 0; round < 2; ++round) EXPECT_EQ(desks.all("keyed"), QStringList(4, "ok"));
    }
    EXPECT_EQ(scalar("SELECT count(*) || ' ' || count(DISTINCT pkno) || ' ' || max(pkno) || ' ' || count(DISTINCT line_no) "
                     "FROM st.tline")
                  .toString(),
              "9 9 9 9");
    EXPECT_EQ(scalar("SELECT imaxno FROM st.tdoc").toInt(), 9);
}

// Two workstations read one document and change it at once, and an edit races a
// deletion: the first save stands, the later one is refused as changed by another
// workstation and writes nothing, whichever desk comes first.
TEST_F(DocSave, ASaveOfADocumentChangedOrDeletedSinceItWasReadIsRefused) {
    db().exec("INSERT INTO st.tdoc (docno, amt, imaxno) VALUES ('D1', 10000, 1)");
    db().exec("INSERT INTO st.tline (docno, pkno, line_no, item) VALUES ('D1', 1, 10, 'first')");
    auto readBoth = [](Desks& desks, int first, int later) {
        for (int i : {first, later}) desks.tell(i, "read");
        for (int i : {first, later}) ASSERT_EQ(desks.answer(i), "read");
    };
    {
        Desks desks(dir.path(), 2);
        for (int first = 0; first < 2; ++first) {
            SCOPED_TRACE(first);
            const int later = 1 - first;
            readBoth(desks, first, later);
            desks.tell(first, QString("amt %1").arg(first + 5));
            EXPECT_EQ(desks.answer(first), "ok");
            desks.tell(later, "amt 7");  // typed over the document as it read it
            EXPECT_TRUE(desks.answer(later).contains(kChanged));
            desks.tell(later, "delete");  // nor may it delete what it has not seen
            EXPECT_TRUE(desks.answer(later).contains(kChanged));
        }
        Runtime::instance().openDatabases();
        EXPECT_EQ(scalar("SELECT amt FROM st.tdoc").toLongLong(), 60000);  // the second round's first desk: 6
        EXPECT_EQ(rows("st.tline"), 1);
        Runtime::instance().closeDatabases();
        // Edit against delete: the deletion first, then the edit finds nothing to change.
        readBoth(desks, 0, 1);
        desks.tell(0, "delete");
        EXPECT_EQ(desks.answer(0), "ok");
        desks.tell(1, "amt 9");
        EXPECT_TRUE(desks.answer(1).contains(kChanged));
        desks.tell(1, "keyed");
        EXPECT_TRUE(desks.answer(1).contains(kChanged));
    }
    EXPECT_EQ(rows("st.tdoc"), 0);
    EXPECT_EQ(rows("st.tline"), 0);
}

// Two workstations add the same new customer number at the same moment, twenty
// times over: each time one stores it and the other is told.
TEST_F(DocSave, TwoProcessesAddingTheSameNumberStoreItOnce) {
    Runtime::instance().closeDatabases();  // the children open the files themselves
    QProcess a, b;
    a.start(ZV_DOCSAVE_CHILD, {dir.path(), "a"});
    b.start(ZV_DOCSAVE_CHILD, {dir.path(), "b"});
    auto readLine = [](QProcess& p) {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(30000)) return QString("(no answer) ") + p.readAllStandardError();
        return QString::fromUtf8(p.readLine()).trimmed();
    };
    for (QProcess* p : {&a, &b}) ASSERT_EQ(readLine(*p), "ready");
    int firstA = 0;
    for (int i = 0; i < 20; ++i) {
        const QByteArray number = QString("C%1\n").arg(i, 3, 10, QChar('0')).toUtf8();
        a.write(number);
        b.write(number);
        const QString ra = readLine(a), rb = readLine(b);
        SCOPED_TRACE(number.toStdString());
        EXPECT_TRUE((ra == "ok") != (rb == "ok")) << ra.toStdString() << " / " << rb.toStdString();
        EXPECT_EQ(ra == "ok" ? rb : ra, QStringLiteral("W此編號已存在檔內"));
        firstA += ra == "ok";
    }
    for (QProcess* p : {&a, &b}) {
        p->closeWriteChannel();
        ASSERT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    Runtime::instance().openDatabases();
    EXPECT_EQ(rows("st.tctm"), 20);
    EXPECT_EQ(scalar("SELECT count(DISTINCT ctmno) FROM st.tctm").toInt(), 20);
    EXPECT_EQ(scalar("SELECT count(*) FROM st.tctm WHERE ctmname = 'a'").toInt(), firstA);
}

}  // namespace
