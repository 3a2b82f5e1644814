// The statements the upload sends a batch by to a server that takes no list of rows
// as one value (SQL Server): each within that server's limits of a statement, for
// every table the exchange sends, and every value in them a parameter.
#include "modules/exchange/upload.h"
#include "services/sqldialect.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include <QRegularExpression>

using namespace zv;
using namespace zv::exchange;
using sql::Dialect;

namespace {

// The rows of the VALUES list of an insert and its parameters; -1 rows when the list
// holds anything but parameters.
struct ValuesShape {
    int rows = 0;
    int parameters = 0;
};
ValuesShape valuesOf(const QString& insert, int columns) {
    const qsizetype at = insert.indexOf(" VALUES ");
    if (at < 0) return {-1, 0};
    const QString row = "(" + QStringList(columns, "?").join(", ") + ")";
    const QStringList rows = insert.mid(at + 8).split(", (");
    ValuesShape s{int(rows.size()), int(insert.count('?'))};
    for (qsizetype i = 0; i < rows.size(); ++i)
        if ((i ? "(" + rows[i] : rows[i]) != row) s.rows = -1;
    return s;
}

class TsqlBatch : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        test::createDeclaredDatabases();
    }
};

TEST_F(TsqlBatch, EveryTablesInsertsStayWithinTheStatementLimitsAndBindEveryValue) {
    struct Table {
        QString name;
        QStringList columns;
    };
    QVector<Table> tables;
    for (const UploadKind& kind : uploadKinds())
        for (qsizetype t = 0; t < kind.tables.size(); ++t) {
            Table table{kind.tables[t].server, {}};
            for (const ServerColumn& c : serverColumns(kind.tables[t], t == 0)) table.columns << c.field.name;
            tables << table;
        }
    ASSERT_FALSE(tables.isEmpty());
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name.toStdString());
        const int width = int(t.columns.size());
        const int perStatement = Dialect::rowsPerInsert(width);
        ASSERT_GE(perStatement, 1);
        // A batch's rows go as full statements of perStatement rows and one of the rest.
        for (int rows : {perStatement, 1, perStatement - 1}) {
            if (rows < 1) continue;
            const ValuesShape s = valuesOf(Dialect::insertValues(t.name, t.columns, rows), width);
            EXPECT_EQ(s.rows, rows);
            EXPECT_LE(s.rows, Dialect::kMaxValuesRows);
            EXPECT_EQ(s.parameters, rows * width);
            EXPECT_LT(s.parameters, Dialect::kMaxParameters);
        }
    }
    // The widest table takes the fewest rows a statement, and fewer than the list's
    // limit; the narrowest the whole list.
    const auto [narrowest, widest] = std::minmax_element(
        tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.columns.size() < b.columns.size(); });
    SCOPED_TRACE(QString("widest %1 (%2 columns), narrowest %3 (%4)")
                     .arg(widest->name)
                     .arg(widest->columns.size())
                     .arg(narrowest->name)
                     .arg(narrowest->columns.size())
                     .toStdString());
    EXPECT_GT(widest->columns.size(), 20);
    EXPECT_LT(Dialect::rowsPerInsert(widest->columns.size()), Dialect::kMaxValuesRows);
    EXPECT_EQ(Dialect::rowsPerInsert(narrowest->columns.size()), Dialect::kMaxValuesRows);
    EXPECT_GT(Dialect::rowsPerInsert(widest->columns.size()) * widest->columns.size(), Dialect::kMaxParameters / 2);
}

TEST_F(TsqlBatch, ABatchsNumbersAreOneStatementsParametersWithinTheLimit) {
    const Dialect tsql(Dialect::TSql);
    QStringList keys;
    for (int i = 0; i < int(Uploader::kBatch); ++i) keys << QString("T%1").arg(i, 9, 10, QChar('0'));
    const QVariantList params = tsql.keyParams("tradeno", keys);
    EXPECT_EQ(params, QVariantList(keys.begin(), keys.end()));
    for (const QString& sql : {tsql.rowsWithKeys("rc_routp", "tradeno", {"tradeno", "deptno"}, int(keys.size())),
                               tsql.deleteWithKeys("rc_roitem", "tradeno", int(keys.size()))}) {
        SCOPED_TRACE(sql.left(80).toStdString());
        EXPECT_EQ(sql.count('?'), params.size());
        EXPECT_LT(sql.count('?'), Dialect::kMaxParameters);
        EXPECT_FALSE(sql.contains('\''));  // no value written into the text
    }
}

}  // namespace
