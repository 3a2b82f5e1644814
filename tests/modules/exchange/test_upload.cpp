// The upload run against a real server: a private PostgreSQL cluster reached through
// unixODBC (tools/pgserver.sh, started by tools/test.sh). Each test gets its own schema.
#include "modules/exchange/download.h"
#include "modules/exchange/upload.h"
#include "services/decimal.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/sqlconn.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/testserver.h"
#include "tests/support/tablerows.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace zv;
using namespace zv::exchange;

namespace {

using test::serverSetting;

QString trimRight(QString s) {
    while (s.endsWith(' ')) s.chop(1);
    return s;
}

// The server column type that takes a form and gives the same value back.
QString serverType(const ServerColumn& c) {
    switch (c.form) {
    case Form::Date: return "date";
    case Form::Integer:
    case Form::QuotedInteger: return "integer";
    case Form::Decimal: return QString("numeric(%1,%2)").arg(c.field.width).arg(c.field.decimals);
    case Form::QuotedDate: return "char(8)";
    case Form::Logical: return "smallint";
    default: return c.field.type == db::FieldType::Memo ? "text" : QString("char(%1)").arg(c.field.width);
    }
}

class Upload : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        if (!test::hasTestServer()) GTEST_SKIP() << test::kNoTestServer;
        QString error;
        handle = test::openTestServer(&error);
        ASSERT_GT(handle, 0) << error.toStdString();
        schemaName = QString("up_%1").arg(QCoreApplication::applicationPid());
        exec("DROP SCHEMA IF EXISTS " + schemaName + " CASCADE");
        exec("CREATE SCHEMA " + schemaName);
        exec("SET search_path TO " + schemaName);
        test::createDeclaredDatabases();
        for (const UploadKind& k : uploadKinds())
            for (const TableSpec& t : k.tables) {
                QStringList cols;
                for (const ServerColumn& c : serverColumns(t, &t == &k.header()))
                    cols << c.field.name + " " + serverType(c);
                exec("CREATE TABLE " + t.server + " (" + cols.join(", ") + ")");
            }
    }
    void TearDown() override {
        if (handle > 0) {
            exec("DROP SCHEMA IF EXISTS " + schemaName + " CASCADE");
            closeConnection(handle);
        }
        RuntimeTest::TearDown();
    }
    QSqlDatabase server() { return *connectionOf(handle); }
    void exec(const QString& sql) {
        QSqlQuery q(server());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // The server rows of a table, each column as text without the blanks that pad a
    // fixed-width column ("<null>" for null), by the given order.
    QStringList rows(const QString& table, const QString& columns, const QString& order) {
        QSqlQuery q(server());
        const QString sql = "SELECT " + columns + " FROM " + table + " ORDER BY " + order;
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        QStringList out;
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << (q.value(i).isNull() ? QString("<null>") : trimRight(q.value(i).toString()));
            out << r.join("|");
        }
        return out;
    }
    QStringList messages() const {
        QStringList r;
        for (const auto& m : ui->shown) r << m.text;
        return r;
    }
    void reservation(const QString& no, const QDate& date, const QVariantMap& more = {}) {
        QVariantMap f = {{"rsalcno", no}, {"datadate", date}, {"deptno", "D1"}};
        for (auto it = more.begin(); it != more.end(); ++it) f[it.key()] = it.value();
        test::addRow("rsalc", f);
    }
    void run(const QVector<int>& kinds, const UploadOptions& o = {}) {
        QVector<QPair<int, KindRange>> ticked;
        for (int k : kinds) ticked.push_back({k, {day, day}});
        runUpload(server(), ticked, o);
    }

    const QDate day{2024, 5, 6};
    int handle = 0;
    QString schemaName;
};

TEST_F(Upload, ColumnsArriveInTheirFormsAndValuesAreBound) {
    reservation("R001", day, {{"rentname", "O'Brien'); DROP TABLE rc_rsalc; --"}, {"sex", 1},
                              {"amount", QVariant::fromValue(Decimal::fromString("-12.5"))},
                              {"remark2", "第一行\n第二行"}});
    test::addRow("rsitem", {{"rsalcno", "R001"}, {"pkno", 1}, {"itemno", "A"}, {"deptno", "D1"}});
    test::addRow("rsitemp", {{"rsalcno", "R001"}, {"pkno", 1}, {"datadate", day}});
    test::addRow("rsitemp", {{"rsalcno", "R001"}, {"pkno", 2}});
    test::addRow("routp", {{"tradeno", "T001"}, {"tradedate", day}, {"sex", 1}, {"idname5", "passport"},
                           {"idname4", "licence"}, {"rdayqty", QVariant::fromValue(Decimal(3))}});
    test::addRow("retcar", {{"tradeno", "B001"}, {"tradedate", day},
                            {"overhour", QVariant::fromValue(Decimal::fromString("2.5"))},
                            {"inmile", QVariant::fromValue(Decimal(12345))}});
    run({1, 2, 3});

    EXPECT_EQ(messages(), QStringList{"上傳處理結束!"});
    EXPECT_EQ(rows("rc_rsalc", "rsalcno, rentname, sex, amount::text, datadate, chkdate, remark2, deptno, ctmno", "rsalcno"),
              QStringList{"R001|O'Brien'); DROP TABLE rc_rsalc; --|1|-12.5000|2024-05-06|<null>|"
                          "第一行\n第二行|D1|"});
    EXPECT_EQ(rows("rc_rsitemp", "rsalcno, pkno, datadate", "pkno"),
              (QStringList{"R001|1|2024-05-06", "R001|2|<null>"}));
    EXPECT_EQ(rows("rc_rsitem", "rsalcno, deptno", "pkno"), QStringList{"R001|D1"});
    EXPECT_EQ(rows("rc_routp", "tradeno, sex, idname4, rdayqty::text", "tradeno"),
              QStringList{"T001|1|licence|3.0"});
    QSqlQuery q(server());
    EXPECT_FALSE(q.exec("SELECT idname5 FROM rc_routp"));  // the fifth identity document stays local
    EXPECT_EQ(rows("rc_retcar", "overhour::text, inmile::text", "tradeno"), QStringList{"2.50|12345"});
}

TEST_F(Upload, BranchDepartmentReplacesEveryDepartmentColumn) {
    reservation("R001", day);
    test::addRow("rsitem", {{"rsalcno", "R001"}, {"pkno", 1}, {"deptno", "D1"}});
    test::addRow("rsitemp", {{"rsalcno", "R001"}, {"pkno", 1}, {"deptno", "D1"}});
    for (const QString& branch : {QString("B9"), QString()}) {
        run({1}, {true, true, branch});
        for (const char* table : {"rc_rsalc", "rc_rsitem", "rc_rsitemp"})
            EXPECT_EQ(rows(table, "deptno", "1"), QStringList{branch}) << table;  // empty, never null
    }
}

TEST_F(Upload, RunningAgainReplacesOrSkipsWithoutDuplicates) {
    reservation("R001", day, {{"remark", "old"}});
    test::addRow("rsitem", {{"rsalcno", "R001"}, {"pkno", 1}});
    test::addRow("rsitem", {{"rsalcno", "R001"}, {"pkno", 2}});
    run({1});
    run({1});
    EXPECT_EQ(rows("rc_rsitem", "pkno", "pkno"), (QStringList{"1", "2"}));

    Runtime::instance().database()->exec("UPDATE rc.rsalc SET remark = 'new'");
    Runtime::instance().database()->exec("DELETE FROM rc.rsitem WHERE pkno = 2");
    run({1}, {false, false, {}});  // skip mode: the server copy stays whole
    EXPECT_EQ(rows("rc_rsalc", "remark", "1"), QStringList{"old"});
    EXPECT_EQ(rows("rc_rsitem", "pkno", "pkno"), (QStringList{"1", "2"}));
    run({1});  // replace mode: the server copy becomes the local one
    EXPECT_EQ(rows("rc_rsalc", "remark", "1"), QStringList{"new"});
    EXPECT_EQ(rows("rc_rsitem", "pkno", "pkno"), QStringList{"1"});
}

TEST_F(Upload, RangesSelectByTheRangeField) {
    reservation("R001", day.addDays(-1));
    reservation("R002", day);
    reservation("R003", QDate());
    const struct {
        QDate begin, end;
        QStringList sent;
    } cases[] = {
        {day.addDays(-1), day, {"R001", "R002"}},
        {day, day.addDays(-1), {}},  // begin after end
        {QDate(), QDate(), {"R003"}},
        {QDate(), day.addDays(-1), {"R001", "R003"}},
    };
    for (const auto& c : cases) {
        exec("DELETE FROM rc_rsalc");
        runUpload(server(), {{1, {c.begin, c.end}}}, {});
        QStringList keys = rows("rc_rsalc", "trim(rsalcno)", "rsalcno");
        EXPECT_EQ(keys, c.sent) << c.begin.toString().toStdString() << " " << c.end.toString().toStdString();
    }
}

TEST_F(Upload, AFailedDocumentLeavesItsServerCopyAndEndsTheKind) {
    for (const QString& no : {"R001", "R002", "R003"}) {
        reservation(no, day, {{"remark", "v1"}});
        test::addRow("rsitem", {{"rsalcno", no}, {"pkno", 1}});
    }
    run({1});
    Runtime::instance().database()->exec("UPDATE rc.rsalc SET remark = 'v2'");
    test::addRow("rsitem", {{"rsalcno", "R002"}, {"pkno", 2}});
    test::addRow("routp", {{"tradeno", "T001"}, {"tradedate", day}});
    test::addRow("roitem", {{"tradeno", "T001"}, {"pkno", 1}});
    test::addRow("roitem", {{"tradeno", "T001"}, {"pkno", 2}});
    test::addRow("routp", {{"tradeno", "T002"}, {"tradedate", day}});

    const struct {
        const char* constraint;
        const char* message;
    } cases[] = {
        {"ALTER TABLE rc_rsalc ADD CONSTRAINT refuse CHECK (rsalcno <> 'R002' OR remark <> 'v2')",
         "預約單上傳有問題,請再重新上傳(111011)"},
        {"ALTER TABLE rc_rsitem ADD CONSTRAINT refuse CHECK (rsalcno <> 'R002' OR pkno <> 2)",
         "預約單上傳有問題,請再重新上傳(111101)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.constraint);
        exec(c.constraint);
        ui->shown.clear();
        exec("ALTER TABLE rc_roitem ADD CONSTRAINT refuse CHECK (tradeno <> 'T001' OR pkno <> 2)");
        run({1, 2});
        EXPECT_EQ(messages(), (QStringList{c.message, "出租單上傳有問題,請再重新上傳(1110)", "上傳處理結束!"}));
        // R001 went, R002 kept its whole earlier copy, R003 was not sent; no rental is half there.
        EXPECT_EQ(rows("rc_rsalc", "trim(rsalcno), remark", "rsalcno"),
                  (QStringList{"R001|v2", "R002|v1", "R003|v1"}));
        EXPECT_EQ(rows("rc_rsitem", "trim(rsalcno), pkno", "rsalcno, pkno"),
                  (QStringList{"R001|1", "R002|1", "R003|1"}));
        EXPECT_EQ(rows("rc_routp", "tradeno", "tradeno"), QStringList{});
        EXPECT_EQ(rows("rc_roitem", "tradeno", "tradeno"), QStringList{});
        exec(QString("ALTER TABLE %1 DROP CONSTRAINT refuse").arg(QString(c.constraint).section(' ', 2, 2)));
        exec("ALTER TABLE rc_roitem DROP CONSTRAINT refuse");
    }
}

TEST_F(Upload, AnUnreachableServerEndsTheRunAtTheKind) {
    reservation("R001", day);
    test::addRow("routp", {{"tradeno", "T001"}, {"tradedate", day}});
    test::addRow("retcar", {{"tradeno", "B001"}, {"tradedate", day}});
    exec("DROP TABLE rc_routp");
    run({1, 2, 3});
    EXPECT_EQ(messages(), QStringList{"無法建立通道,請重新進入系統(出租單)"});
    EXPECT_EQ(rows("rc_rsalc", "trim(rsalcno)", "1"), QStringList{"R001"});
    EXPECT_EQ(rows("rc_retcar", "tradeno", "1"), QStringList{});

    ui->shown.clear();
    runUpload(QSqlDatabase(), {{1, {day, day}}}, {});
    EXPECT_EQ(messages(), QStringList{"無法建立通道,請重新進入系統(預約單)"});
}

}  // namespace

namespace {

TEST_F(Upload, EveryKindSendsItsRowsOnceHoweverOftenItRuns) {
    QVector<int> all;
    for (const UploadKind& k : uploadKinds()) {
        QVariantMap header = {{k.header().keyField, QString("K%1").arg(k.no)}};
        if (!k.rangeField.isEmpty()) header[k.rangeField] = day;
        test::addRow(k.header().local, header);
        for (qsizetype t = 1; t < k.tables.size(); ++t)
            test::addRow(k.tables[t].local, {{k.tables[t].keyField, QString("K%1").arg(k.no)}});
        all << k.no;
    }
    test::addRow("goods", {{"goodno", "G2"}, {"datadate", day}, {"lastin", day}});
    for (int round = 0; round < 2; ++round) {
        ui->shown.clear();
        run(all);
        EXPECT_EQ(messages(), QStringList{"上傳處理結束!"});
        for (const UploadKind& k : uploadKinds())
            for (const TableSpec& t : k.tables)
                EXPECT_EQ(rows(t.server, "trim(" + t.keyField + ")", "1").count(QString("K%1").arg(k.no)), 1) << t.server.toStdString();
    }
    // Quoted dates go as eight digits, or blanks (never null) when empty.
    EXPECT_EQ(rows("st_goods", "goodno, lastout, lastin, datadate", "goodno"),
              (QStringList{"G2||20240506|20240506", "K18|||20240506"}));
    EXPECT_EQ(rows("st_ipitem", "shipdate", "1"), QStringList{""});
}

}  // namespace

namespace {

// Every row of a local table, every field but the record number, in key order.
QStringList localRows(const TableSpec& t) {
    const db::TableDef& def = localTable(t);
    db::Statement st = Runtime::instance().database()->prepare("SELECT " + def.fieldNames().join(", ") + " FROM " +
                                                               def.qualifiedName() + " ORDER BY " + def.fieldNames().join(", "));
    QStringList out;
    while (st.step()) {
        QStringList r;
        for (int i = 0; i < def.fields.size(); ++i) r << st.columnAs(i, def.fields[i]).toString();
        out << r.join("|");
    }
    return out;
}

class Download : public Upload {
protected:
    // One document of every kind, with its lines, uploaded; the local tables then emptied.
    QMap<QString, QStringList> uploadEveryKind() {
        QVector<int> all;
        for (const UploadKind& k : uploadKinds()) {
            const QString key = QString("K%1").arg(k.no);
            QVariantMap header = {{k.header().keyField, key}};
            if (!k.rangeField.isEmpty()) header[k.rangeField] = day;
            if (localTable(k.header()).fieldIndex("deptno") >= 0) header["deptno"] = "D1";
            test::addRow(k.header().local, header);
            for (qsizetype t = 1; t < k.tables.size(); ++t) {
                QVariantMap line = {{k.tables[t].keyField, key}};
                if (localTable(k.tables[t]).fieldIndex("pkno") >= 0) line["pkno"] = 1;
                test::addRow(k.tables[t].local, line);
            }
            all << k.no;
        }
        run(all);
        QMap<QString, QStringList> before;
        for (const UploadKind& k : uploadKinds())
            for (const TableSpec& t : k.tables) {
                before[t.local] = localRows(t);
                Runtime::instance().database()->exec("DELETE FROM " + localTable(t).qualifiedName());
            }
        ui->shown.clear();
        return before;
    }
    QVector<QPair<int, KindRange>> everyDownloadKind(const KindRange& r) const {
        QVector<QPair<int, KindRange>> out;
        for (const DownloadKind& k : downloadKinds()) out.push_back({k.no, r});
        return out;
    }
};

TEST_F(Download, BringsBackWhatWasUploaded) {
    const auto before = uploadEveryKind();
    runDownload(server(), everyDownloadKind({day, day}), {});
    EXPECT_EQ(messages(), QStringList{"下載處理結束!"});
    for (const UploadKind& k : uploadKinds())
        for (const TableSpec& t : k.tables) {
            EXPECT_EQ(localRows(t), before[t.local]) << t.local.toStdString();
        }
    // Downloading again changes nothing and duplicates nothing.
    runDownload(server(), everyDownloadKind({day, day}), {});
    for (const UploadKind& k : uploadKinds())
        for (const TableSpec& t : k.tables)
            EXPECT_EQ(localRows(t), before[t.local]) << t.local.toStdString();
}

TEST_F(Download, RangesDepartmentsAndAFailedQuery) {
    uploadEveryKind();
    const struct {
        KindRange range;
        DownloadOptions options;
        int reservations;
    } cases[] = {
        {{day, day}, {}, 1},
        {{QDate(), day}, {}, 1},     // no begin: no lower bound
        {{day, QDate()}, {}, 0},     // no end: nothing
        {{day.addDays(1), day}, {}, 0},
        {{day, day}, {"D2"}, 0},     // another branch's documents stay on the server
        {{day, day}, {"D1"}, 1},
    };
    for (const auto& c : cases) {
        Runtime::instance().database()->exec("DELETE FROM rc.rsalc");
        runDownload(server(), {{1, c.range}}, c.options);
        EXPECT_EQ(Runtime::instance().database()->scalar("SELECT count(*) FROM rc.rsalc").toInt(), c.reservations)
            << c.range.begin.toString().toStdString() << " " << c.range.end.toString().toStdString() << " "
            << c.options.branchDept.toStdString();
    }
    ui->shown.clear();
    Runtime::instance().database()->exec("DELETE FROM rc.rsalc");
    exec("DROP TABLE rc_rsitemp");
    runDownload(server(), {{1, {day, day}}, {2, {day, day}}}, {});
    EXPECT_EQ(messages(), QStringList{"無法建立通道,請重新進入系統(預約單ff)"});
    EXPECT_EQ(Runtime::instance().database()->scalar("SELECT count(*) FROM rc.rsalc").toInt(), 0);
}

}  // namespace
