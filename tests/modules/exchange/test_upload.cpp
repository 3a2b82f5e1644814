// The upload run against a real server: a private PostgreSQL cluster reached through
// unixODBC (tools/pgserver.sh, started by tools/test.sh). Each test gets its own schema.
#include "tests/modules/exchange/exchangefixture.h"

#include "services/text.h"

using namespace zv;
using namespace zv::exchange;

namespace {

using test::UploadTest;
using Upload = UploadTest;

TEST_F(Upload, ColumnsArriveInTheirFormsAndValuesAreBound) {
    reservation("R001", day,
                {{"rentname", "O'Brien'); DROP TABLE rc_rsalc; --"},
                 {"sex", 1},
                 {"amount", QVariant::fromValue(Decimal::fromString("-12.5"))},
                 {"remark2", "第一行\n第二行"}});
    test::addRow("rsitem", {{"rsalcno", "R001"}, {"pkno", 1}, {"itemno", "A"}, {"deptno", "D1"}});
    test::addRow("rsitemp", {{"rsalcno", "R001"}, {"pkno", 1}, {"datadate", day}});
    test::addRow("rsitemp", {{"rsalcno", "R001"}, {"pkno", 2}});
    test::addRow("routp", {{"tradeno", "T001"},
                           {"tradedate", day},
                           {"sex", 1},
                           {"idname5", "passport"},
                           {"idname4", "licence"},
                           {"rdayqty", QVariant::fromValue(Decimal(3))}});
    test::addRow("retcar", {{"tradeno", "B001"},
                            {"tradedate", day},
                            {"overhour", QVariant::fromValue(Decimal::fromString("2.5"))},
                            {"inmile", QVariant::fromValue(Decimal(12345))}});
    run({1, 2, 3});

    EXPECT_EQ(messages(), QStringList{"上傳處理結束!"});
    EXPECT_EQ(rows("rc_rsalc", "rsalcno, rentname, sex, amount::text, datadate, chkdate, remark2, deptno, ctmno", "rsalcno"),
              QStringList{"R001|O'Brien'); DROP TABLE rc_rsalc; --|1|-12.5000|2024-05-06|<null>|"
                          "第一行\n第二行|D1|"});
    EXPECT_EQ(rows("rc_rsitemp", "rsalcno, pkno, datadate", "pkno"), (QStringList{"R001|1|2024-05-06", "R001|2|<null>"}));
    EXPECT_EQ(rows("rc_rsitem", "rsalcno, deptno", "pkno"), QStringList{"R001|D1"});
    EXPECT_EQ(rows("rc_routp", "tradeno, sex, idname4, rdayqty::text", "tradeno"), QStringList{"T001|1|licence|3.0"});
    QSqlQuery q(server());
    EXPECT_FALSE(q.exec("SELECT idname5 FROM rc_routp"));  // the fifth identity document stays local
    EXPECT_EQ(rows("rc_retcar", "overhour::text, inmile::text", "tradeno"), QStringList{"2.50|12345"});
}

// Many documents of a kind go up together, their rows as one value a table: every
// character a text may hold arrives as it was typed, and a blank value as the form says.
TEST_F(Upload, DocumentsSentTogetherArriveAsTyped) {
    const QStringList texts = {"say \"hi\" \\ {}[],: back",          "tab\tin, line\r\nbreak",
                               QString("bell") + QChar(7) + "rings", "第一行\n第二行",
                               "O'Brien'); DROP TABLE rc_rsalc; --", QString()};
    QStringList expected, lines;
    for (int i = 0; i < texts.size(); ++i) {
        const QString no = QString("R%1").arg(i + 1, 3, 10, QChar('0'));
        reservation(
            no, day,
            {{"remark2", texts[i]}, {"amount", QVariant::fromValue(Decimal::fromString(i % 2 ? "-12.5" : "7"))}, {"sex", i % 2}});
        test::addRow("rsitem", {{"rsalcno", no}, {"pkno", 1}, {"itemno", "A"}});
        test::addRow("rsitemp", {{"rsalcno", no}, {"pkno", 1}, {"datadate", day}});
        test::addRow("rsitemp", {{"rsalcno", no}, {"pkno", 2}});
        expected << no + "|" + texts[i] + "|" + (i % 2 ? "-12.5000" : "7.0000") + "|" + QString::number(i % 2) + "|<null>|D1";
        lines << no + "|1|2024-05-06" << no + "|2|<null>";
    }
    run({1});
    EXPECT_EQ(messages(), QStringList{"上傳處理結束!"});
    EXPECT_EQ(rows("rc_rsalc", "rsalcno, remark2, amount::text, sex, chkdate, deptno", "rsalcno"), expected);
    EXPECT_EQ(rows("rc_rsitemp", "rsalcno, pkno, datadate", "rsalcno, pkno"), lines);
    EXPECT_EQ(rows("rc_rsalc", "count(*) FILTER (WHERE remark2 IS NULL)", "1"), QStringList{"0"});  // empty, never null
    // They went together: no document went again on its own.
    EXPECT_EQ(statements.postgres().filter(QRegularExpression("^INSERT INTO .*json_populate_recordset")).size(), 3);
    EXPECT_TRUE(statements.postgres().filter(QRegularExpression("^INSERT INTO .* VALUES")).isEmpty());
}

// A batch's check and delete find their keys through the key's index even in a table
// the server has not counted since it grew (as during a first upload), where a list of
// keys is planned as a read of the whole table for every batch.
TEST_F(Upload, TheBatchsKeysAreLookedUpByTheIndexOfATableThatGrew) {
    exec("INSERT INTO rc_routp (tradeno, deptno) SELECT 'T' || lpad(i::text, 6, '0'), 'D1' FROM generate_series(1, 50000) i");
    const sql::Dialect pg(sql::Dialect::PostgreSQL);
    QStringList keys;
    for (int i = 1; i <= 1000; ++i) keys << QString("T%1").arg(i * 7, 6, 10, QChar('0'));
    for (const QString& sql :
         {pg.rowsWithKeys("rc_routp", "tradeno", {"tradeno", "deptno"}, 1000), pg.deleteWithKeys("rc_routp", "tradeno", 1000)}) {
        QSqlQuery q(server());
        ASSERT_TRUE(q.prepare("EXPLAIN " + sql));
        q.bindValue(0, pg.keyParams("tradeno", keys).value(0));
        ASSERT_TRUE(q.exec()) << sql.toStdString();
        QStringList plan;
        while (q.next()) plan << q.value(0).toString();
        EXPECT_FALSE(plan.join("\n").contains("Seq Scan on rc_routp")) << plan.join("\n").toStdString();
    }
    QSqlQuery found(server());
    ASSERT_TRUE(found.prepare(pg.rowsWithKeys("rc_routp", "tradeno", {"tradeno"}, 1000)));
    found.bindValue(0, pg.keyParams("tradeno", keys + QStringList{"T900000"}).value(0));
    ASSERT_TRUE(found.exec());
    int n = 0;
    while (found.next()) ++n;
    EXPECT_EQ(n, 1000);  // every key once, the one not there not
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
    for (const char* no : {"R001", "R002", "R003"}) {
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
        EXPECT_EQ(rows("rc_rsalc", "trim(rsalcno), remark", "rsalcno"), (QStringList{"R001|v2", "R002|v1", "R003|v1"}));
        EXPECT_EQ(rows("rc_rsitem", "trim(rsalcno), pkno", "rsalcno, pkno"), (QStringList{"R001|1", "R002|1", "R003|1"}));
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
    EXPECT_EQ(messages(), QStringList{"無法連上主機,請確認主機已開啟、網路已連通後再試一次(出租單)"});
    EXPECT_EQ(rows("rc_rsalc", "trim(rsalcno)", "1"), QStringList{"R001"});
    EXPECT_EQ(rows("rc_retcar", "tradeno", "1"), QStringList{});

    ui->shown.clear();
    runUpload(QSqlDatabase(), {{1, {day, day}}}, {});
    EXPECT_EQ(messages(), QStringList{"無法連上主機,請確認主機已開啟、網路已連通後再試一次(預約單)"});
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
                EXPECT_EQ(rows(t.server, "trim(" + t.keyField + ")", "1").count(QString("K%1").arg(k.no)), 1)
                    << t.server.toStdString();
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
            // The numbers a name list or the currencies get on the server, and again when they come down.
            for (const char* number : {"line_no", "pkno"})
                if (localTable(k.header()).fieldIndex(number) >= 0) header[number] = 1;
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
        for (const TableSpec& t : k.tables) EXPECT_EQ(localRows(t), before[t.local]) << t.local.toStdString();
}

TEST_F(Download, RangesDepartmentsAndAFailedQuery) {
    uploadEveryKind();
    const struct {
        KindRange range;
        DownloadOptions options;
        int reservations;
    } cases[] = {
        {{day, day}, {}, 1},
        {{QDate(), day}, {}, 1},  // no begin: no lower bound
        {{day, QDate()}, {}, 0},  // no end: nothing
        {{day.addDays(1), day}, {}, 0},
        {{day, day}, {"D2"}, 0},  // another branch's documents stay on the server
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
    EXPECT_EQ(messages(), QStringList{"無法連上主機,請確認主機已開啟、網路已連通後再試一次(預約單明細)"});
    EXPECT_EQ(Runtime::instance().database()->scalar("SELECT count(*) FROM rc.rsalc").toInt(), 0);
    // No connection made when the window opened: the header query's message.
    ui->shown.clear();
    runDownload(QSqlDatabase(), {{2, {day, day}}}, {});
    EXPECT_EQ(messages(), QStringList{"無法連上主機,請確認主機已開啟、網路已連通後再試一次(出租單)"});
}

}  // namespace

namespace {

// The rows of a local table in stored order, the given fields joined by "|".
QStringList stored(const QString& table, const QString& fields) {
    const db::TableDef& t = *db::Catalog::global().table(table);
    db::Statement st = Runtime::instance().database()->prepare("SELECT " + fields + " FROM " + t.qualifiedName() + " ORDER BY " +
                                                               db::kRecnoColumn);
    QStringList out;
    const QStringList names = fields.split(", ");
    while (st.step()) {
        QStringList r;
        for (int i = 0; i < names.size(); ++i) {
            const QVariant v = st.columnAs(i, t.field(names[i]));
            r << (v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>().toString() : v.toString());
        }
        out << r.join("|");
    }
    return out;
}

using NameLists = Download;

TEST_F(NameLists, UploadSendsOnlyNewNamesNumberedAfterTheServersHighest) {
    for (const UploadOptions& mode : {UploadOptions{true}, UploadOptions{false}}) {
        exec("DELETE FROM rc_idtype");
        exec("INSERT INTO rc_idtype (idname, line_no, pkno, chk) VALUES ('護照', 7, 9, 0)");
        Runtime::instance().database()->exec("DELETE FROM rc.idtype");
        test::addRow("idtype", {{"idname", "身分證"}, {"line_no", 1}, {"pkno", 1}, {"chk", 1}});
        test::addRow("idtype", {{"idname", "護照"}, {"line_no", 2}, {"pkno", 2}, {"chk", 1}});
        test::addRow("idtype", {{"idname", "駕照"}, {"line_no", 3}, {"pkno", 3}});
        ui->shown.clear();
        runUpload(server(), {{27, {}}}, mode);
        runUpload(server(), {{27, {}}}, mode);  // a second run finds every name there
        EXPECT_EQ(messages(), (QStringList{"上傳處理結束!", "上傳處理結束!"}));
        // The name on the server keeps its numbers in both modes; the new ones follow in name order.
        EXPECT_EQ(rows("rc_idtype", "idname, line_no::text, pkno, chk", "pkno"),
                  (QStringList{"護照|7.0|9|0", "身分證|8.0|10|1", "駕照|9.0|11|0"}))
            << mode.replace;
    }
    // An empty server table numbers from 1.
    test::addRow("ctmkind", {{"ctmkname", "B"}, {"line_no", 5}});
    test::addRow("ctmkind", {{"ctmkname", "A"}, {"line_no", 6}});
    runUpload(server(), {{23, {}}}, {});
    EXPECT_EQ(rows("st_ctmkind", "ctmkname, line_no::text", "line_no"), (QStringList{"A|1.0", "B|2.0"}));

    ui->shown.clear();
    test::addRow("renttype", {{"rentname", "月租"}});
    test::addRow("renttype", {{"rentname", "日租"}});
    exec("ALTER TABLE rc_renttype ADD CONSTRAINT refuse CHECK (rentname <> '月租')");
    runUpload(server(), {{24, {}}, {27, {}}}, {});
    EXPECT_EQ(messages(), (QStringList{"租車類別檔上傳有問題,請再重新上傳", "上傳處理結束!"}));
}

TEST_F(NameLists, DownloadRenumbersTheWholeListInStoredOrder) {
    const struct {
        int kind;
        const char* server;
        const char* local;
        const char* name;
        const char* numbers;
        QStringList expected;
    } cases[] = {
        {23, "st_ctmkind", "ctmkind", "ctmkname", "line_no", {"P|1.0", "Q|2.0", "R|3.0"}},
        {24, "rc_renttype", "renttype", "rentname", "line_no, pkno", {"P|1|1", "Q|2|2", "R|3|3"}},
        {27, "rc_idtype", "idtype", "idname", "line_no, pkno", {"P|1.0|1", "Q|2.0|2", "R|3.0|3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        // Local Q then P; the server holds Q and R: P stays first, Q comes again after it, then R.
        test::addRow(c.local, {{c.name, "Q"}});
        test::addRow(c.local, {{c.name, "P"}});
        exec(QString("INSERT INTO %1 (%2, line_no) VALUES ('Q', 8), ('R', 9)").arg(c.server, c.name));
        runDownload(server(), {{c.kind, {}}}, {});
        EXPECT_EQ(stored(c.local, QString(c.name) + ", " + c.numbers), c.expected);
        // An empty server table brings nothing and the list is numbered all the same; a
        // name the server holds twice comes twice.
        Runtime::instance().database()->exec(
            QString("UPDATE %1 SET line_no = 0").arg(db::Catalog::global().table(c.local)->qualifiedName()));
        exec(QString("DELETE FROM %1").arg(c.server));
        runDownload(server(), {{c.kind, {}}}, {});
        EXPECT_EQ(stored(c.local, QString(c.name) + ", " + c.numbers), c.expected);
        exec(QString("INSERT INTO %1 (%2, line_no) VALUES ('S', 1), ('S', 2)").arg(c.server, c.name));
        runDownload(server(), {{c.kind, {}}}, {});
        EXPECT_EQ(stored(c.local, c.name), (QStringList{"P", "Q", "R", "S", "S"}));
        EXPECT_EQ(stored(c.local, "line_no").last().toDouble(), 5);
        exec(QString("DELETE FROM %1").arg(c.server));
    }
    ui->shown.clear();
    exec("DROP TABLE rc_idtype");
    runDownload(server(), {{27, {}}}, {});
    EXPECT_EQ(messages(), QStringList{"無法連上主機,請確認主機已開啟、網路已連通後再試一次(證件類別檔)"});
}

TEST_F(Download, CurrenciesAreReplacedByCodeAndNumberedOverTheTable) {
    test::addRow("currency", {{"curtype", "USD"}, {"pkno", 4}});
    test::addRow("currency", {{"curtype", "USD"}, {"pkno", 5}});
    test::addRow("currency", {{"curtype", "JPY"}, {"pkno", 6}});
    exec("INSERT INTO st_currency (curtype, pkno, datadate) VALUES ('USD', 1, '20240501'), ('EUR', 2, '        ')");
    runDownload(server(), {{20, {}}}, {});
    EXPECT_EQ(stored("currency", "curtype, pkno, datadate"), (QStringList{"JPY|1|", "EUR|2|", "USD|3|2024-05-01"}));
}

TEST_F(Download, KeepsWhatOnlyTheBranchHoldsOfDocumentsItHas) {
    test::addRow("routp", {{"tradeno", "T001"}, {"tradedate", day}, {"idname5", "passport"}, {"remark", "local"}});
    test::addRow("goods", {{"goodno", "G1"},
                           {"datadate", day},
                           {"goodname", "old"},
                           {"quantity", QVariant::fromValue(Decimal(7))},
                           {"cost", QVariant::fromValue(Decimal(12))}});
    run({2, 18});
    exec("UPDATE rc_routp SET remark = 'server'");
    exec("UPDATE st_goods SET goodname = 'new', quantity = 99, cost = 1");
    exec("INSERT INTO rc_routp (tradeno, tradedate) VALUES ('T002', '2024-05-06')");
    runDownload(server(), {{2, {day, day}}, {17, {day, day}}}, {});
    // The fifth identity document has no server column, and the stock is this branch's own.
    EXPECT_EQ(stored("routp", "tradeno, remark, idname5"), (QStringList{"T001|server|passport", "T002||"}));
    EXPECT_EQ(stored("goods", "goodname, quantity, cost"), QStringList{"new|7.000|12.0000"});
}

TEST_F(Upload, AnotherDepartmentsDocumentOfTheSameNumberIsNotReplaced) {
    exec("INSERT INTO rc_rsalc (rsalcno, deptno, remark) VALUES ('R001', 'D2', 'theirs')");
    reservation("R001", day, {{"remark", "ours"}});
    reservation("R002", day);
    run({1});
    EXPECT_EQ(messages(), (QStringList{"預約單下列單號在總公司已屬其他部門,未上傳:R001", "上傳處理結束!"}));
    EXPECT_EQ(rows("rc_rsalc", "trim(rsalcno), deptno, remark", "rsalcno"), (QStringList{"R001|D2|theirs", "R002|D1|"}));
}

TEST_F(Download, StepsPerDocumentAndACancelKeepsTheDocumentsWrittenWhole) {
    for (const char* no : {"R001", "R002", "R003"}) {
        reservation(no, day, {{"remark", "v1"}});
        test::addRow("rsitem", {{"rsalcno", no}, {"pkno", 1}});
    }
    run({1});
    exec("UPDATE rc_rsalc SET remark = 'v2'");
    exec("DELETE FROM rc_rsitem");
    QStringList steps;
    runDownload(server(), {{1, {day, day}}, {2, {day, day}}}, {}, [&](const QString& text, qint64, qint64) {
        steps << text;
        return !text.endsWith("R002");
    });
    EXPECT_EQ(steps.filter("R00").size(), 2);  // a step before each document, the last one canceled
    EXPECT_TRUE(steps.filter("R00").value(0).startsWith("預約單資料下載中..R001"));
    EXPECT_FALSE(steps.join(",").contains("出租單"));  // the run stopped there
    EXPECT_EQ(messages(), QStringList{"上傳處理結束!"});
    // R001 came down whole (the server holds no lines of it now); the rest stay as they were.
    EXPECT_EQ(stored("rsalc", "rsalcno, remark"), (QStringList{"R002|v1", "R003|v1", "R001|v2"}));
    EXPECT_EQ(stored("rsitem", "rsalcno"), (QStringList{"R002", "R003"}));
}

}  // namespace

namespace {

TEST_F(Upload, RowsOfOneKeyReplaceOneAnotherOrTheFirstStays) {
    test::addRow("currency", {{"curtype", "USD"}, {"curname", "first"}});
    test::addRow("currency", {{"curtype", "USD"}, {"curname", "second"}});
    test::addRow("currency", {{"curtype", "JPY"}, {"curname", "yen"}});
    const struct {
        bool replace;
        QStringList server;
    } cases[] = {{true, {"JPY|yen", "USD|second"}}, {false, {"JPY|yen", "USD|first"}}};
    for (const auto& c : cases) {
        exec("DELETE FROM st_currency");
        runUpload(server(), {{19, {}}}, {c.replace});
        EXPECT_EQ(rows("st_currency", "curtype, curname", "curtype"), c.server) << c.replace;
    }
}

}  // namespace

namespace {

// `count` reservations of the day, each with one line.
void reservations(int count, const QDate& day) {
    db::Database& local = *Runtime::instance().database();
    db::Transaction tx(local);
    for (int i = 0; i < count; ++i) {
        const QString no = QString("R%1").arg(i, 4, 10, QChar('0'));
        local.exec("INSERT INTO rc.rsalc (rsalcno, datadate, deptno) VALUES (?, ?, 'D1')", {no, day});
        local.exec("INSERT INTO rc.rsitem (rsalcno, pkno) VALUES (?, 1)", {no});
    }
    tx.commit();
}

constexpr int kBatch = int(Uploader::kBatch);

TEST_F(Upload, ACancelBetweenBatchesLeavesWholeDocuments) {
    const int total = 2 * kBatch + kBatch / 5;
    reservations(total, day);
    QVector<qint64> steps;
    runUpload(server(), {{1, {day, day}}, {2, {day, day}}}, {}, [&](const QString& text, qint64 done, qint64 all) {
        if (all > 0) {  // a document's step, not one of the reading of the order
            EXPECT_EQ(all, total) << text.toStdString();
            steps << done;
        }
        return done < 2 * kBatch;
    });
    EXPECT_EQ(messages(), QStringList{});  // canceled: no end of the run
    EXPECT_EQ(steps.front(), 0);
    EXPECT_EQ(steps.back(), 2 * kBatch);
    // Every document sent is there with its line, and nothing after the cancel.
    EXPECT_EQ(rows("rc_rsalc h LEFT JOIN rc_rsitem l ON l.rsalcno = h.rsalcno",
                   "count(*), count(DISTINCT l.rsalcno), max(trim(h.rsalcno))", "1"),
              QStringList{QString("%1|%1|R%2").arg(2 * kBatch).arg(2 * kBatch - 1, 4, 10, QChar('0'))});
}

TEST_F(Upload, AConnectionLostMidwayStopsTheRunWithNothingHalfSent) {
    reservations(kBatch + kBatch / 2, day);
    // The upload works over a copy of the window's connection on a thread of its own:
    // the copy is found by the application name the two share.
    QString error;
    closeConnection(handle);
    handle = test::openTestServer(&error, schemaName, odbcAttribute("pqopt", "application_name=" + schemaName));
    ASSERT_GT(handle, 0) << error.toStdString();
    QSqlQuery pid(server());
    ASSERT_TRUE(pid.exec("SELECT pg_backend_pid()") && pid.next());
    const int window = pid.value(0).toInt();
    const int other = test::openTestServer(&error, schemaName);
    ASSERT_GT(other, 0) << error.toStdString();
    bool killed = false;
    runUpload(server(), {{1, {day, day}}, {2, {day, day}}}, {}, [&](const QString&, qint64 done, qint64) {
        if (done >= kBatch && !killed) {
            QSqlQuery kill(*connectionOf(other));
            killed =
                kill.exec(QString("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = '%1' "
                                  "AND pid <> %2")
                              .arg(schemaName)
                              .arg(window)) &&
                kill.next() && kill.value(0).toInt() == 1;
        }
        return true;
    });
    ASSERT_TRUE(killed);
    EXPECT_EQ(messages(), QStringList{"無法連上主機,請確認主機已開啟、網路已連通後再試一次(預約單)"});
    // What went before the loss is there whole, every document with its line.
    QSqlQuery q(*connectionOf(other));
    ASSERT_TRUE(
        q.exec("SELECT count(*), count(DISTINCT l.rsalcno) FROM rc_rsalc h LEFT JOIN rc_rsitem l ON l.rsalcno = h.rsalcno") &&
        q.next());
    EXPECT_EQ(q.value(0).toInt(), kBatch);
    EXPECT_EQ(q.value(1).toInt(), kBatch);
    closeConnection(other);
}

}  // namespace

namespace {

using test::UploadTest;

class DownloadPages : public UploadTest {
protected:
    // Rentals T00001 to T01234 on the server, over three pages, each with two lines.
    void rentalsOverThreePages() {
        exec(
            "INSERT INTO rc_routp (tradeno, tradedate, deptno) SELECT 'T' || lpad(i::text, 5, '0'), DATE '2024-05-06', 'D1' "
            "FROM generate_series(1, 1234) i");
        exec(
            "INSERT INTO rc_roitem (tradeno, pkno) SELECT 'T' || lpad(i::text, 5, '0'), p FROM generate_series(1, 1234) i, "
            "generate_series(1, 2) p");
    }
};

// The local rows of a table as "value|count" of one field, by that field.
QStringList countsBy(const QString& table, const QString& field) {
    const db::TableDef& t = *db::Catalog::global().table(table);
    db::Statement st = Runtime::instance().database()->prepare(
        QString("SELECT %1, count(*) FROM %2 GROUP BY %1 ORDER BY %1").arg(field, t.qualifiedName()));
    QStringList out;
    while (st.step()) out << st.columnText(0) + "|" + QString::number(st.columnInt(1));
    return out;
}

TEST_F(DownloadPages, EveryDocumentComesOnceWhereverThePagesEnd) {
    rentalsOverThreePages();
    // A name list whose names come many times: a whole page of one name, then a name
    // across the end of the next page.
    exec("INSERT INTO rc_renttype (rentname, line_no) SELECT 'A', i FROM generate_series(1, 600) i");
    exec("INSERT INTO rc_renttype (rentname, line_no) SELECT 'B' || lpad(i::text, 3, '0'), i FROM generate_series(1, 498) i");
    exec("INSERT INTO rc_renttype (rentname, line_no) SELECT 'C', i FROM generate_series(1, 5) i");
    exec("INSERT INTO rc_renttype (rentname, line_no) VALUES ('D', 1)");
    runDownload(server(), {{2, {day, day}}, {24, {}}}, {});
    EXPECT_EQ(messages(), QStringList{"下載處理結束!"});
    db::Database& local = *Runtime::instance().database();
    EXPECT_EQ(local.scalar("SELECT count(DISTINCT tradeno) || '|' || count(*) FROM rc.routp").toString(), "1234|1234");
    EXPECT_EQ(local.scalar("SELECT count(*) FROM rc.roitem l JOIN rc.routp h ON h.tradeno = l.tradeno").toInt(), 2468);
    const QStringList names = countsBy("renttype", "rentname");
    ASSERT_EQ(names.size(), 501);
    EXPECT_EQ(names.front(), "A|600");
    EXPECT_EQ(names.mid(499), (QStringList{"C|5", "D|1"}));
    EXPECT_EQ(names.filter("|1").size(), 499);
}

TEST_F(DownloadPages, ACancelOnALaterPageKeepsThePagesBeforeEachDocumentWhole) {
    rentalsOverThreePages();
    runDownload(server(), {{2, {day, day}}}, {}, [](const QString& text, qint64, qint64) { return !text.endsWith("T01100"); });
    EXPECT_TRUE(messages().isEmpty());
    db::Database& local = *Runtime::instance().database();
    EXPECT_EQ(local.scalar("SELECT count(*) || '|' || min(tradeno) || '|' || max(tradeno) FROM rc.routp").toString(),
              "1099|T00001|T01099");
    // Every document stored has both its lines, and no line is without its document.
    EXPECT_EQ(local.scalar("SELECT count(*) FROM rc.roitem").toInt(), 2 * 1099);
    EXPECT_EQ(local
                  .scalar("SELECT count(*) FROM rc.routp h WHERE (SELECT count(*) FROM rc.roitem l WHERE l.tradeno = "
                          "h.tradeno) <> 2")
                  .toInt(),
              0);
}

TEST_F(DownloadPages, ADocumentALocalFieldCannotHoldIsNamedAndTheRestGoOn) {
    // Twenty-five Chinese characters fit the server's column and not the local field's
    // 40 bytes: the one reservation, and the one whose line holds such a text, stay as
    // the branch has them; the others of the kind and the kind after come down.
    const QString tooLong = QString(25, QChar(0x9577));
    test::addRow("rsalc", {{"rsalcno", "R002"}, {"datadate", day}, {"remark", "branch"}});
    test::addRow("rsitem", {{"rsalcno", "R002"}, {"pkno", 1}, {"itemno", "OLD"}});
    // This server's columns are wider than the local fields.
    exec("ALTER TABLE rc_rsalc DROP CONSTRAINT IF EXISTS rc_rsalc_rentname_check");
    exec("ALTER TABLE rc_rsitem DROP CONSTRAINT IF EXISTS rc_rsitem_itemno_check");
    QSqlQuery q(server());
    ASSERT_TRUE(
        q.prepare("INSERT INTO rc_rsalc (rsalcno, datadate, rentname, remark) VALUES ('R001', '2024-05-06', '日租', 'server'), "
                  "('R002', '2024-05-06', ?, 'server'), ('R003', '2024-05-06', '', 'server'), "
                  "('R004', '2024-05-06', '', 'server')"));
    q.addBindValue(tooLong);
    ASSERT_TRUE(q.exec());
    // Six characters in the ten bytes of a charge item.
    exec("INSERT INTO rc_rsitem (rsalcno, pkno, itemno) VALUES ('R003', 1, 'A'), ('R004', 1, '長長長長長長')");
    exec("INSERT INTO rc_routp (tradeno, tradedate) VALUES ('T001', '2024-05-06')");
    runDownload(server(), {{1, {day, day}}, {2, {day, day}}}, {});

    const QStringList said = messages();
    ASSERT_EQ(said.size(), 2) << said.join("\n").toStdString();
    EXPECT_TRUE(said[0].startsWith("預約單下列單號的資料本機無法存入,未下載:R002(欄位 rentname 的內容過長"))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(", R004(欄位 ")) << said[0].toStdString();
    EXPECT_EQ(said[1], "下載處理結束!");
    EXPECT_EQ(stored("rsalc", "rsalcno, remark"), (QStringList{"R002|branch", "R001|server", "R003|server"}));
    EXPECT_EQ(stored("rsitem", "rsalcno, itemno"), (QStringList{"R002|OLD", "R003|A"}));
    EXPECT_EQ(stored("routp", "tradeno"), QStringList{"T001"});
}

}  // namespace

namespace {

using test::UploadTest;

// The server's text columns hold the local widths in Big5 bytes: a full-width key and
// a name that fills its field go up padded in bytes and come back whole.
TEST_F(Download, FullWidthKeysAndNamesFitTheirBig5WidthsBothWays) {
    const db::FieldDef& key = db::Catalog::global().table("ctm")->field("ctmno");
    const QString name = QString(25, QChar(0x4E00));  // 50 bytes, the whole field
    test::addRow("ctm", {{"ctmno", QStringLiteral("甲客戶")}, {"ctmname", name}, {"datadate", day}});
    const Uploader up(server(), {});
    const UploadKind& customers = *uploadKind(14);
    ServerColumn keyColumn = serverColumns(customers.header(), true).first();
    for (const ServerColumn& c : serverColumns(customers.header(), true))
        if (c.field.name == "ctmno") keyColumn = c;
    EXPECT_EQ(text::big5Width(up.boundValue(keyColumn, QStringLiteral("甲客戶")).toString()), key.width);
    run({14});
    EXPECT_EQ(messages(), QStringList{"上傳處理結束!"});
    EXPECT_EQ(rows("st_ctm", "ctmno, ctmname", "ctmno"), QStringList{QStringLiteral("甲客戶|") + name});

    Runtime::instance().database()->exec("DELETE FROM st.ctm");
    int no = 0;
    for (const DownloadKind& k : downloadKinds())
        if (k.sameAs == 14) no = k.no;
    runDownload(server(), {{no, {day, day}}}, {});
    db::Statement st = Runtime::instance().database()->prepare("SELECT ctmno, ctmname FROM st.ctm");
    QStringList back;
    while (st.step()) back << text::rtrim(st.columnText(0)) + "|" + text::rtrim(st.columnText(1));
    EXPECT_EQ(back, QStringList{QStringLiteral("甲客戶|") + name});
}

// SQL Server's usual collation ignores case: a key differing only in case is the
// document already there, found and replaced, never sent as another.
TEST_F(Upload, AKeyDifferingInCaseIsTheDocumentOnACaseBlindServer) {
    QSqlQuery q(server());
    if (!q.exec("CREATE COLLATION " + schemaName + ".blind (provider = icu, locale = 'und-u-ks-level2', deterministic = false)"))
        GTEST_SKIP() << "the test server has no case-blind collation";
    exec("ALTER TABLE rc_rsalc ALTER COLUMN rsalcno TYPE char(15) COLLATE " + schemaName + ".blind");
    exec("INSERT INTO rc_rsalc (rsalcno, datadate, deptno) VALUES ('R00A', '2024-05-06', 'D1')");
    reservation("r00a", day, {{"remark", "local"}});
    reservation("R002", day);
    run({1});
    EXPECT_EQ(messages(), QStringList{"上傳處理結束!"});
    EXPECT_EQ(rows("rc_rsalc", "rsalcno, remark", "rsalcno COLLATE \"C\""), (QStringList{"R002|", "r00a|local"}));
}

TEST(DownloadDates, BothFormsOfADateAsText) {
    const struct {
        const char* text;
        QDate date;
    } cases[] = {
        {"20240506", {2024, 5, 6}},
        {"2024-05-06", {2024, 5, 6}},
        {"2024-05-06 00:00:00.0000000", {2024, 5, 6}},
        {" 20241231 ", {2024, 12, 31}},
        {"", {}},
        {"2024-13-01", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(dateFromServer(c.text), c.date) << c.text;
}

}  // namespace
