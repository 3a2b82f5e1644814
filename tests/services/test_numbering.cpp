/*
 * Checks how document numbers are issued, from the functions that work directly on a counter table
 * up to documentNumber, which takes its mode and head from the settings. Serial and machine serial
 * share the one counter record in rcseqno, while the date modes keep a record per period in
 * rscseq. A peek answers the number that the next take would issue without advancing the stored
 * value, so many tests peek first, compare the tables, and then take. The last tests cover locks,
 * rollbacks and two processes taking numbers at once.
 */
#include "services/env.h"
#include "services/numbering.h"
#include "services/settings.h"
#include "tests/services/numbering_child/numbering_tables.h"
#include "tests/support/runtimefixture.h"

#include <QProcess>
#include <QSet>

#include <optional>
#include <stdexcept>

using namespace zv;

namespace {

class Numbering : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        test::useNumberingTables(db());
    }
    // Fetched anew on each call, since the test with two processes closes the databases and opens
    // them again.
    db::Database& db() { return *Runtime::instance().database(); }

    // The counter record holds `value`; no value: the counter table is empty.
    void setCounter(const std::optional<QString>& value) {
        // An empty optional leaves the table without a record, while a null string makes a record
        // with a blank field; the two are separate cases below.
        db().exec("DELETE FROM rc.rcseqno");
        if (value) db().exec("INSERT INTO rc.rcseqno (rsseqno) VALUES (?)", {*value});
    }
    QString counter() { return db().scalar("SELECT rsseqno FROM rc.rcseqno ORDER BY _recno LIMIT 1").toString(); }
    int counterRecords() { return db().scalar("SELECT count(*) FROM rc.rcseqno").toInt(); }
    void onFile(const QStringList& keys) {
        for (const QString& k : keys) db().exec("INSERT INTO rc.rsalc (rsalcno) VALUES (?)", {k});
    }
    // Names rsalc as the document table, so numbers already on file there are stepped over.
    QString serial(const QString& request, const QString& head = "A") {
        return getbotno("rcseqno", "rsseqno", head, request, {}, "rsalc", "rsalcno");
    }
    // Names no document table, so a machine serial is counted on without looking at the documents.
    QString machine(const QString& request, const QString& prefix = "XYR") {
        return getbotnom("rcseqno", "rsseqno", prefix, request, {});
    }
    void setPeriods(const QStringList& values) {
        db().exec("DELETE FROM rc.rscseq");
        for (const QString& v : values) db().exec("INSERT INTO rc.rscseq (seqno) VALUES (?)", {v});
    }
    // Reads in record order, so a comparison also shows which record a take has changed.
    QStringList periods() {
        QStringList r;
        db::Statement s = db().prepare("SELECT seqno FROM rc.rscseq ORDER BY _recno");
        while (s.step()) r << s.columnText(0);
        return r;
    }
};

struct SerialCase {
    const char* name;
    std::optional<QString> counter;
    QStringList onFile;
    QStringList deleted;  // on file once, then deleted
    QString head;
    QString expected;
};

TEST_F(Numbering, SerialPeekAndTakeStepPastNumbersOnFile) {
    // The number is read from the five characters after the head: A00017 gives 17, and with the
    // new head B the next is B00018. From XYR0000005 those characters are "YR000", which count as
    // 0, so A00001 comes next and, being on file, is passed over. A longer key also blocks the
    // number it begins with: A000123 uses up A00012.
    const SerialCase cases[] = {
        {"empty counter table", std::nullopt, {}, {}, "A", "A00001"},
        {"empty counter, first number on file", std::nullopt, {"A00001"}, {}, "A", "A00002"},
        {"blank counter field", QString(), {}, {}, "A", "A00001"},
        {"steps past two on file", "A00007", {"A00008", "A00009"}, {}, "A", "A00010"},
        {"wraps after 99999", "A99999", {}, {}, "A", "A00000"},
        {"wraps and steps", "A99998", {"A99999", "A00000"}, {}, "A", "A00001"},
        {"deleted documents free their number", "A00007", {}, {"A00008"}, "A", "A00008"},
        {"a typed key beginning with the number uses it", "A00011", {"A000123"}, {}, "A", "A00013"},
        {"other heads do not count", "A00011", {"B00012"}, {}, "A", "A00012"},
        {"a new head continues the count", "A00017", {}, {}, "B", "B00018"},
        {"a machine serial read as serial", "XYR0000005", {"A00001"}, {}, "A", "A00002"},
    };
    for (const SerialCase& c : cases) {
        SCOPED_TRACE(c.name);
        setCounter(c.counter);
        db().exec("DELETE FROM rc.rsalc");
        onFile(c.onFile);
        onFile(c.deleted);
        for (const QString& k : c.deleted) db().exec("DELETE FROM rc.rsalc WHERE rsalcno = ?", {k});

        EXPECT_EQ(serial(kPeek, c.head), c.expected);
        EXPECT_EQ(counterRecords(), 1);  // an empty table gets its record even from a peek
        // The peek has left the stored value as it was; a record just created for it has a blank
        // field.
        EXPECT_EQ(counter(), c.counter.value_or(QString()));
        EXPECT_EQ(serial(kTake, c.head), c.expected);
        // The take stores the whole number, head included, even when it stepped over several on
        // file.
        EXPECT_EQ(counter(), c.expected);
    }
}

TEST_F(Numbering, SerialRefusesWhenEveryNumberOfTheHeadIsOnFile) {
    setCounter("A00500");
    {
        // One transaction and one prepared statement keep the 100000 inserts fast; otherwise each
        // would be committed separately. The loop fills A00000 to A99999, all the numbers that
        // five digits allow.
        db::Transaction t(db());
        db::Statement s = db().prepare("INSERT INTO rc.rsalc (rsalcno) VALUES (?)");
        for (int i = 0; i < 100000; ++i) {
            s.reset();
            s.bind(1, QString("A%1").arg(i, 5, 10, QChar('0')));
            s.step();
        }
        t.commit();
    }
    // A peek that finds no number answers empty text without a message. It speaks up only while a
    // PeekSaysUsedUp object is alive, as in the next block, and is silent again after it. A take
    // reports it without such an object.
    EXPECT_EQ(serial(kPeek), "");
    EXPECT_TRUE(ui->shown.empty());
    {
        const PeekSaysUsedUp says;  // a window that gives up its New on the empty peek
        EXPECT_EQ(serial(kPeek), "");
        EXPECT_TRUE(lastMessage().startsWith("單據編號已用完")) << lastMessage().toStdString();
    }
    ui->shown.clear();
    EXPECT_EQ(serial(kPeek), "");
    EXPECT_TRUE(ui->shown.empty());
    EXPECT_EQ(serial(kTake), "");
    EXPECT_TRUE(lastMessage().startsWith("單據編號已用完")) << lastMessage().toStdString();
    // The failed take has not moved the counter, so the head B, which has no documents on file,
    // continues from 500.
    EXPECT_EQ(counter(), "A00500");
    EXPECT_EQ(serial(kTake, "B"), "B00501");
}

TEST_F(Numbering, GiveBackNeverStepsTheCounterBack) {
    setCounter("A00041");
    // Giving back 41 answers the number after the stored one and leaves the counter at 41. The
    // number 41 itself is not issued again: the next take gives 42.
    EXPECT_EQ(getbotno("rcseqno", "rsseqno", "A", kGiveBack, "A00041", "rsalc", "rsalcno"), "A00042");
    // The serial value A00041 is read from its fourth character on, "041", which gives 42 in seven
    // digits.
    EXPECT_EQ(getbotnom("rcseqno", "rsseqno", "XYA", kGiveBack, "A00041"), "XYA0000042");
    EXPECT_EQ(counter(), "A00041");
    EXPECT_EQ(serial(kTake), "A00042");
}

TEST_F(Numbering, MachineSerialReadsCharactersFourToTen) {
    struct Case {
        std::optional<QString> counter;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, "XYR0000001"},
        {"A00017", "XYR0000018"},  // a serial value switched to machine serial
        {"XYR0000041", "XYR0000042"},
        {"XYR9999998", "XYR9999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        setCounter(c.counter);
        // The expected number is put on file first, and is still issued.
        onFile({c.expected});  // machine serial does not step
        EXPECT_EQ(machine(kPeek), c.expected);
        EXPECT_EQ(counter(), c.counter.value_or(QString()));
        EXPECT_EQ(machine(kTake), c.expected);
        EXPECT_EQ(counter(), c.expected);
    }
    // Past 9999999 the number would lose a digit and come round again: refused.
    EXPECT_EQ(machine(kTake), "");
    EXPECT_TRUE(lastMessage().startsWith("單據編號已用完"));
    EXPECT_EQ(counter(), "XYR9999999");
}

TEST_F(Numbering, DateModesCountPerPeriod) {
    struct Case {
        const char* name;
        QStringList stored;
        QString head, prefix;
        int digits;
        QString addMode;
        QString expected;
        QStringList storedAfter;
    };
    // Records hold the period and the count without the head: R24030001 is stored as 24030001. A
    // new period adds a record and leaves the older one. Within a period the greatest count goes
    // on, so 05, 07 and 03 give 08, which replaces the 07 in its own record.
    const Case cases[] = {
        {"daily, new period", {}, "", "20240302", 2, "1", "2024030201", {"2024030201"}},
        {"daily, add mode 0", {}, "", "20240302", 2, "0", "2024030201", {"2024030201"}},
        {"short-year daily, new period", {}, "", "0240302", 3, "0", "0240302001", {"0240302001"}},
        {"monthly, new period", {"24020015"}, "R", "2403", 4, "1", "R24030001", {"24020015", "24030001"}},
        {"greatest of the period",
         {"2024030105", "2024030207", "2024030203"},
         "",
         "20240302",
         2,
         "1",
         "2024030208",
         {"2024030105", "2024030208", "2024030203"}},
        {"a Republic-of-China year keeps its leading zero", {"0113030209"}, "", "01130302", 2, "1", "0113030210", {"0113030210"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPeriods(c.stored);
        EXPECT_EQ(getbotn("rscseq", "seqno", c.head, kPeek, {}, c.prefix, c.digits, c.addMode), c.expected);
        EXPECT_EQ(periods(), c.stored);
        EXPECT_EQ(getbotn("rscseq", "seqno", c.head, kTake, {}, c.prefix, c.digits, c.addMode), c.expected);
        EXPECT_EQ(periods(), c.storedAfter);
    }
}

TEST_F(Numbering, DateSerialThatWouldCarryIntoTheNextPeriodIsRefused) {
    // One more would run into the next period's digits: 2024030299 plus 1 is 2024030300, which
    // reads as number 00 of March 3, and 24039999 plus 1 is 24040000, in April.
    const struct {
        QString stored, prefix;
        int digits;
    } cases[] = {{"2024030299", "20240302", 2}, {"0240302999", "0240302", 3}, {"24039999", "2403", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        setPeriods({c.stored});
        ui->shown.clear();
        // The peek answers empty text silently and the take reports the reason; neither may change
        // the stored record.
        EXPECT_EQ(getbotn("rscseq", "seqno", "", kPeek, {}, c.prefix, c.digits, "1"), "");
        EXPECT_TRUE(ui->shown.empty());
        EXPECT_EQ(getbotn("rscseq", "seqno", "", kTake, {}, c.prefix, c.digits, "1"), "");
        EXPECT_TRUE(lastMessage().startsWith("單據編號已用完"));
        EXPECT_EQ(periods(), QStringList{c.stored});
    }
}

TEST_F(Numbering, PeriodPrefixesFollowTheYearSetting) {
    const QDate d(2024, 3, 2);
    struct Case {
        QString yearSetting;
        NumberingMode mode;
        QString prefix;
    };
    // Setting 1 writes the Gregorian year and 0 the Republic-of-China year, 2024 - 1911 = 113.
    // Daily uses four digits, 2024 or 0113, short-year daily the last three, 024 or 113, and
    // monthly the last two, 24 or 13, followed by the month.
    const Case cases[] = {
        {"1", NumberingMode::Daily, "20240302"},         {"1", NumberingMode::ShortYearDaily, "0240302"},
        {"1", NumberingMode::Monthly, "2403"},           {"0", NumberingMode::Daily, "01130302"},
        {"0", NumberingMode::ShortYearDaily, "1130302"}, {"0", NumberingMode::Monthly, "1303"},
    };
    for (const Case& c : cases) {
        setmark("1", 31, 1, c.yearSetting);
        EXPECT_EQ(periodPrefix(c.mode, d), c.prefix) << c.yearSetting.toStdString() << " " << int(c.mode);
    }
}

TEST_F(Numbering, DateModesNumberOnlyDatesWhoseYearTheyCanWrite) {
    // Year 0 of the ROC calendar, or a year past 9999, would make prefixes such as
    // "0000..." that another period or mode issues too.
    struct Case {
        const char* yearSetting;
        const char* mode;  // the setting 1/267 of reservations
        QDate date;
        const char* number;  // "": refused
    };
    // The dates sit on both sides of the limits. With the ROC calendar 1911 is year 0 and refused,
    // while 1912 is year 1 and gives 0001 0101 01. 2099 is year 188 and still gives 188 1231 001;
    // the day after is refused. The last case is a null date.
    const Case cases[] = {
        {"0", "2", QDate(1911, 12, 31), ""},
        {"0", "2", QDate(1912, 1, 1), "0001010101"},
        {"0", "4", QDate(2099, 12, 31), "1881231001"},
        {"0", "4", QDate(2100, 1, 1), ""},
        {"1", "3", QDate(1, 1, 1), ""},
        {"1", "2", QDate(9999, 12, 31), ""},
        {"1", "2", QDate(1899, 12, 30), ""},
        {"1", "3", QDate(), ""},
    };
    for (const Case& c : cases) {
        setmark("1", 31, 1, c.yearSetting);
        setmark("1", 267, 2, QString(c.mode) + "A");
        ui->shown.clear();
        const QString number = documentNumber(DocumentKind::Reservation, kTake, c.date);
        EXPECT_EQ(number, c.number) << c.yearSetting << " " << c.mode << " " << c.date.toString(Qt::ISODate).toStdString();
        if (number.isEmpty()) {
            ASSERT_EQ(ui->shown.size(), 1u);
            EXPECT_TRUE(ui->shown.back().text.contains(QStringLiteral("無法取號"))) << ui->shown.back().text.toStdString();
            // A refused date is refused for the peek as well, and gives no prefix even in a mode
            // other than the one set.
            EXPECT_EQ(documentNumber(DocumentKind::Reservation, kPeek, c.date), "");
            EXPECT_EQ(periodPrefix(NumberingMode::Daily, c.date), "");
        }
    }
}

TEST_F(Numbering, KindsReadTheirModeAndHeadFromTheSettings) {
    struct Case {
        DocumentKind kind;
        QString suffix;
        int pos;
        QString value;
        NumberingMode mode;
    };
    const Case cases[] = {
        {DocumentKind::Reservation, "1", 267, "4", NumberingMode::ShortYearDaily},
        {DocumentKind::Reservation, "1", 267, "5", NumberingMode::MachineSerial},
        {DocumentKind::ApWriteOff, "1", 293, "2", NumberingMode::MachineSerial},
        {DocumentKind::ApWriteOff, "1", 293, "3", NumberingMode::Serial},  // no such choice: serial, as the window shows it
        {DocumentKind::PriceList, "1", 255, "2", NumberingMode::MachineSerial},
        {DocumentKind::CashBook, "5", 371, "2", NumberingMode::ShortYearDaily},
        {DocumentKind::CashBook, "5", 371, "3", NumberingMode::Monthly},
        {DocumentKind::TodoItem, "5", 97, "2", NumberingMode::Daily},
        {DocumentKind::TodoItem, "5", 97, "5", NumberingMode::Serial},
        {DocumentKind::CallRecord, "5", 49, "1", NumberingMode::Manual},
    };
    for (const Case& c : cases) {
        // The setting is two characters wide: the mode digit, then the head.
        setmark(c.suffix, c.pos, 2, c.value + "Q");
        EXPECT_EQ(numberingMode(c.kind), c.mode) << c.suffix.toStdString() << "/" << c.pos << " " << c.value.toStdString();
        EXPECT_EQ(numberingHead(c.kind), "Q");
    }
    EXPECT_EQ(numberingKinds().size(), 15u);
}

TEST_F(Numbering, SwitchingModesContinuesFromTheStoredValue) {
    const QDate d(2024, 3, 2);
    setmark("1", 31, 1, "1");
    setmark("1", 376, 2, "XY");
    // Mode 0 with head A. The later calls write one character at this position, so they change the
    // mode and keep the head.
    setmark("1", 267, 2, "0A");
    EXPECT_EQ(documentNumber(DocumentKind::Reservation, kTake, d), "A00001");
    setmark("1", 267, 1, "5");
    // The prefix is XY from the setting 1/376 followed by the head A. The stored A00001 is read
    // from its fourth character on, "001", so the count goes on with 2.
    EXPECT_EQ(documentNumber(DocumentKind::Reservation, kPeek, d), "XYA0000002");
    EXPECT_EQ(documentNumber(DocumentKind::Reservation, kTake, d), "XYA0000002");
    setmark("1", 267, 1, "0");
    // Back in serial mode the count starts again from 0, so A00001 must be on file or it would be
    // issued a second time.
    onFile({"A00001"});
    EXPECT_EQ(documentNumber(DocumentKind::Reservation, kTake, d), "A00002");  // "YA000" reads as 0
    setmark("1", 267, 1, "3");
    // The monthly number carries the head; the daily one further down begins with the year.
    EXPECT_EQ(documentNumber(DocumentKind::Reservation, kTake, d), "A24030001");
    setmark("1", 267, 1, "2");
    EXPECT_EQ(documentNumber(DocumentKind::Reservation, kTake, d), "2024030201");
    // Mode 1 is manual: the answer is empty, because the user types the number.
    setmark("1", 267, 1, "1");
    EXPECT_EQ(documentNumber(DocumentKind::Reservation, kTake, d), "");
    // The date modes and the manual mode have not touched the counter record, which still holds
    // the last serial taken.
    EXPECT_EQ(counter(), "A00002");
}

TEST_F(Numbering, TakeWaitsForTheLockAndGivesUpWhenTheUserCancels) {
    setCounter("A00003");
    auto other = db::Database::open(dir.path());
    // The second connection holds the write lock from its update until the rollback below. It
    // writes to another field, so the counter itself stays at A00003.
    other->begin();
    other->exec("UPDATE rc.rcseqno SET roseqno = 'x'");
    // A short timeout makes the take give up on the lock quickly and ask the user.
    db().setBusyTimeout(20);
    ui->answer(kRetry);
    ui->answer(kCancel);
    EXPECT_EQ(serial(kTake), "");
    // One message for the first attempt, answered with retry, and one for the second, answered
    // with cancel.
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[0].text, "目前檔案被鎖定,請重試");
    other->rollback();
    EXPECT_EQ(counter(), "A00003");
    EXPECT_EQ(serial(kTake), "A00004");
}

TEST_F(Numbering, ATakeInsideATransactionIsGivenBackByItsRollback) {
    setCounter("A00004");
    setPeriods({});
    {
        db::Transaction t(db());
        EXPECT_EQ(serial(kTake), "A00005");
        // The take sees the uncommitted A00005 of the line before and reads "005" from it, hence
        // 6.
        EXPECT_EQ(machine(kTake), "XYR0000006");
        EXPECT_EQ(getbotn("rscseq", "seqno", "H", kTake, {}, "2601", 4, "1"), "H26010001");
    }  // rolled back
    // The three takes join the surrounding transaction, so leaving the block without a commit
    // undoes the counter and the new period record together.
    EXPECT_EQ(counter(), "A00004");
    EXPECT_TRUE(periods().isEmpty());
    {
        db::Transaction t(db());
        EXPECT_EQ(serial(kTake), "A00005");
        t.commit();
    }
    EXPECT_EQ(counter(), "A00005");
}

TEST_F(Numbering, TwoProcessesNeverGetTheSameNumber) {
    setCounter("A00000");
    Runtime::instance().closeDatabases();  // the children open the files themselves
    QProcess a, b;
    // Each child gets the data directory and the count of numbers to take.
    for (QProcess* p : {&a, &b}) p->start(ZV_NUMBERING_CHILD, {dir.path(), "500"});
    // Both children must report ready before either is told to go. Otherwise the first could take
    // its 500 numbers before the second has started, and they would not compete.
    for (QProcess* p : {&a, &b}) {
        while (!p->canReadLine()) ASSERT_TRUE(p->waitForReadyRead(30000)) << p->readAllStandardError().toStdString();
        ASSERT_EQ(p->readLine(), "ready\n");
    }
    for (QProcess* p : {&a, &b}) p->write("go\n");
    QSet<QString> numbers;
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), 500);
        for (const QString& n : lines) numbers.insert(n);
    }
    // A set drops duplicates, so 1000 entries from two lists of 500 mean that no number was issued
    // twice. With A00001 and A01000 among them and the counter at A01000, none was skipped either.
    EXPECT_EQ(numbers.size(), 1000);
    EXPECT_TRUE(numbers.contains("A00001"));
    EXPECT_TRUE(numbers.contains("A01000"));
    // The databases were closed for the children and must be open again before the counter can be
    // read.
    Runtime::instance().openDatabases();
    EXPECT_EQ(counter(), "A01000");
}

}  // namespace
