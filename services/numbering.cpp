#include "numbering.h"

#include "db/database.h"
#include "db/docsave.h"
#include "db/schema.h"
#include "formats.h"
#include "messages.h"
#include "runtime.h"
#include "settingnames.h"
#include "settings.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

namespace zv {
namespace {

constexpr int kSerialDigits = 5;
constexpr qint64 kSerialCount = 100000;
constexpr int kMachineDigits = 7;
constexpr qint64 kMachineLast = 9999999;

enum class Request { Peek, Take, GiveBack };

Request requestOf(const QString& r) {
    const QString t = r.trimmed();
    if (t == kTake) return Request::Take;
    if (t == kGiveBack) return Request::GiveBack;
    return Request::Peek;
}

// A declared table and one of its fields, the only names spliced into the statements.
struct Target {
    const db::TableDef* table;
    const db::FieldDef* field;
    QString qualified() const { return table->qualifiedName(); }
    QString column() const { return field->name; }
};

Target resolve(const QString& table, const QString& field) {
    const db::TableDef* t = db::Catalog::global().table(table.trimmed());
    if (!t) throw db::SchemaError("numbering: no table " + table);
    return {t, &t->field(field.trimmed())};
}

db::Database& database() {
    db::Database* db = Runtime::instance().database();
    if (!db) throw std::logic_error("numbering: the databases are not open");
    return *db;
}

// The leading whole number of a text, leading blanks skipped; 0 when it starts with
// anything else (a blank counter, or a letter where digits were expected).
qint64 leadingNumber(const QString& s) {
    qint64 n = 0;
    int i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    for (int digits = 0; i < s.size() && s[i].isDigit() && digits < 18; ++i, ++digits) n = n * 10 + s[i].digitValue();
    return n;
}

QString digits(qint64 n, int width) { return QString::number(n).rightJustified(width, '0'); }

thread_local bool peekSaysUsedUp = false;

// What stops a number from being issued, said only once no lock is held: an
// allocation's own lock has been rolled back by then, and a caller's transaction (a
// save's) is refused with it, so the save shows it after its rollback. Nobody
// waits on a clerk reading it.
struct NumberingStop {
    QString message;
};

void tell(const QString& message) {
    if (database().inTransaction()) throw db::SaveRefusal(message);
    msgbox(message);
}

[[noreturn]] void refuseExhausted(const QString& what) {
    throw NumberingStop{zhEn(QStringLiteral("W單據編號已用完,無法取號("),
                             QStringLiteral("WThe document numbers are used up; no number can be issued (")) +
                        what + ")"};
}

// A number that could not be taken, said in words; a busy lock the clerk gave up
// while taking has had its question already, and the save that took says it
// failed. A peek that met it is said, since nothing after it would be.
void refuseFailure(const db::DbError& e, bool peek) {
    const QString cause = loggedCause(QStringLiteral("取號"), e);
    if (!e.busy() || peek)
        msgbox(zhEn(QStringLiteral("W無法取得單據編號:"), QStringLiteral("WNo document number could be taken: ")) + cause);
}

// The value as the field stores it; a number too wide for its field cannot be issued.
QString fitted(const Target& t, const QString& value) {
    try {
        return t.field->normalize(value).toString();
    } catch (const db::FieldError& e) {
        throw NumberingStop{"W" + e.message};
    }
}

// Runs an allocation. A take or give back holds the lock (a write transaction) from
// before the read until after the write: its own, or the caller's open one, whose
// commit or rollback then decides whether the number stays issued. A peek runs
// without one. Returns empty when the lock was not had or the allocation gave nothing.
QString allocate(Request r, const std::function<QString(db::Database&)>& body) {
    db::Database& db = database();
    try {
        if (r == Request::Peek || db.inTransaction()) return body(db);
        db::Transaction lock(db);
        const QString number = body(db);
        lock.commit();
        return number;
    } catch (const db::DbError& e) {
        if (db.inTransaction()) {
            // The caller's save fails with it, and says it in these words once it has
            // rolled back.
            db::DbError failed = e;
            if (failed.clerkText.isEmpty())
                failed.clerkText =
                    zhEn(QStringLiteral("無法取得單據編號:"), QStringLiteral("No document number could be taken: ")) +
                    loggedCause(QStringLiteral("取號"), e);
            throw failed;
        }
        refuseFailure(e, r == Request::Peek);
        return {};
    } catch (const NumberingStop& stop) {
        tell(stop.message);
        return {};
    }
}

struct CounterRecord {
    qint64 recno;
    QString value;
};

// The first record of a counter table; an empty table gets a blank one, under the
// lock (a peek takes a short one for it).
CounterRecord counterRecord(db::Database& db, const Target& c) {
    const QString select = QString("SELECT %1, %2 FROM %3 ORDER BY %1 LIMIT 1").arg(db::kRecnoColumn, c.column(), c.qualified());
    auto read = [&]() -> std::optional<CounterRecord> {
        db::Statement& s = db.cached(select);
        std::optional<CounterRecord> rec;
        if (s.step()) rec = CounterRecord{s.columnInt(0), s.columnText(1)};
        s.reset();
        return rec;
    };
    if (auto rec = read()) return *rec;
    auto append = [&] {
        if (!read()) db.exec(QString("INSERT INTO %1 DEFAULT VALUES").arg(c.qualified()));
    };
    if (db.inTransaction()) {
        append();
    } else {
        db::Transaction lock(db);
        append();
        lock.commit();
    }
    return *read();
}

void storeCounter(db::Database& db, const Target& c, qint64 recno, const QString& value) {
    db.cached(QString("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(c.qualified(), c.column(), db::kRecnoColumn))
        .bind(1, value)
        .bind(2, recno)
        .step();
}

// True when a key on file equals the number or begins with it: the keys from the
// number up to (not including) the number with its last digit raised by one.
bool numberOnFile(db::Database& db, const Target& doc, const QString& number) {
    QString after = number;
    after[after.size() - 1] = QChar(after.back().unicode() + 1);
    db::Statement& s = db.cached(QString("SELECT 1 FROM %1 WHERE %2 >= ? AND %2 < ? LIMIT 1").arg(doc.qualified(), doc.column()));
    s.bind(1, number).bind(2, after);
    const bool found = s.step();
    s.reset();
    return found;
}

// The first serial from `start` on whose number is not on file, wrapping after
// 99999; none when every number of the head is on file.
std::optional<qint64> firstFreeSerial(db::Database& db, const Target& doc, const QString& head, qint64 start) {
    for (qint64 i = 0; i < kSerialCount; ++i) {
        const qint64 serial = (start + i) % kSerialCount;
        if (!numberOnFile(db, doc, head + digits(serial, kSerialDigits))) return serial;
    }
    return std::nullopt;
}

}  // namespace

PeekSaysUsedUp::PeekSaysUsedUp() : before_(peekSaysUsedUp) { peekSaysUsedUp = true; }
PeekSaysUsedUp::~PeekSaysUsedUp() { peekSaysUsedUp = before_; }

QString getbotno(const QString& counterTable, const QString& counterField, const QString& head, const QString& request,
                 const QString& /*givenBack*/, const QString& documentTable, const QString& documentKey) {
    const Target counter = resolve(counterTable, counterField);
    const Target doc = resolve(documentTable, documentKey);
    const Request r = requestOf(request);
    return allocate(r, [&](db::Database& db) -> QString {
        const CounterRecord rec = counterRecord(db, counter);
        const qint64 start = (leadingNumber(rec.value.mid(1, kSerialDigits)) + 1) % kSerialCount;
        const std::optional<qint64> serial = firstFreeSerial(db, doc, head, start);
        if (!serial) {
            if (r == Request::Take || (r == Request::Peek && peekSaysUsedUp)) refuseExhausted(head);
            return {};
        }
        const QString number = fitted(counter, head + digits(*serial, kSerialDigits));
        // A give back never steps the counter back: a number once taken stays issued.
        if (r == Request::Take) storeCounter(db, counter, rec.recno, number);
        return number;
    });
}

QString getbotnom(const QString& counterTable, const QString& counterField, const QString& prefix, const QString& request,
                  const QString& /*givenBack*/) {
    const Target counter = resolve(counterTable, counterField);
    const Request r = requestOf(request);
    return allocate(r, [&](db::Database& db) -> QString {
        const CounterRecord rec = counterRecord(db, counter);
        const qint64 serial = leadingNumber(rec.value.mid(3, kMachineDigits)) + 1;
        if (serial > kMachineLast) {
            if (r == Request::Take || (r == Request::Peek && peekSaysUsedUp)) refuseExhausted(prefix);
            return {};
        }
        const QString number = fitted(counter, prefix + digits(serial, kMachineDigits));
        if (r == Request::Take) storeCounter(db, counter, rec.recno, number);
        return number;
    });
}

QString getbotn(const QString& periodTable, const QString& field, const QString& head, const QString& request,
                const QString& /*givenBack*/, const QString& periodPrefix, int serialDigits, const QString& addMode) {
    const Target period = resolve(periodTable, field);
    const Request r = requestOf(request);
    if (serialDigits < 1 || serialDigits > 9) throw std::invalid_argument("getbotn: serial digits out of range");
    return allocate(r, [&](db::Database& db) -> QString {
        // The greatest number of the period and its record.
        db::Statement& s = db.cached(QString("SELECT %1, %2 FROM %3 WHERE substr(%2, 1, ?) = ? ORDER BY %2 DESC, %1 LIMIT 1")
                                         .arg(db::kRecnoColumn, period.column(), period.qualified()));
        s.bind(1, qint64(periodPrefix.size())).bind(2, periodPrefix);
        std::optional<qint64> recno;
        QString base = periodPrefix + QString(serialDigits, '0');
        if (s.step()) {
            recno = s.columnInt(0);
            base = s.columnText(1);
        }
        s.reset();

        const int width = int(periodPrefix.size()) + serialDigits;
        const qint64 next = leadingNumber(base) + 1;
        qint64 serialSpan = 1;
        for (int i = 0; i < serialDigits; ++i) serialSpan *= 10;
        // A serial past its last number would carry into the period prefix and give a
        // number of another period.
        if (next % serialSpan == 0) {
            if (r == Request::Take || (r == Request::Peek && peekSaysUsedUp)) refuseExhausted(head + periodPrefix);
            return {};
        }
        const QString text = addMode.trimmed() == "0" ? digits(next, 10).left(width) : digits(next, width);
        const QString number = fitted(period, text);
        if (r == Request::Take) {
            if (recno)
                db.cached(QString("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(period.qualified(), period.column(), db::kRecnoColumn))
                    .bind(1, number)
                    .bind(2, *recno)
                    .step();
            else
                db.cached(QString("INSERT INTO %1 (%2) VALUES (?)").arg(period.qualified(), period.column()))
                    .bind(1, number)
                    .step();
        }
        return head + number;
    });
}

// ---------------------------------------------------------------- document kinds

namespace {
using M = NumberingMode;
const std::vector<M> kAllModes = {M::Serial, M::Manual, M::Daily, M::Monthly, M::ShortYearDaily, M::MachineSerial};
const std::vector<M> kMachineAtTwo = {M::Serial, M::Manual, M::MachineSerial};
const std::vector<M> kDailyMonthly = {M::Serial, M::Manual, M::Daily, M::Monthly};
// The cash book numbers by month for every value from 3 on.
const std::vector<M> kCashBook = {M::Serial,  M::Manual,  M::ShortYearDaily, M::Monthly, M::Monthly,
                                  M::Monthly, M::Monthly, M::Monthly,        M::Monthly, M::Monthly};
// Prepayments: any digit above "3" numbers monthly too.
const std::vector<M> kPrepayment = {M::Serial,  M::Manual,  M::Daily,   M::Monthly, M::Monthly,
                                    M::Monthly, M::Monthly, M::Monthly, M::Monthly, M::Monthly};

QString setting(const QString& suffix, int pos, int len) {
    return suffix == "1" ? getmark(pos, len) : getNmark(suffix, pos, len);
}
}  // namespace

const std::vector<NumberingKind>& numberingKinds() {
    using K = DocumentKind;
    static const std::vector<NumberingKind> kinds = {
        {K::Reservation, "1", 267, kAllModes, "rcseqno", "rsseqno", "rsalc", "rsalcno", "rscseq"},
        {K::Rental, "1", 291, kAllModes, "rcseqno", "roseqno", "routp", "tradeno", "roseqno"},
        {K::Return, "1", 289, kAllModes, "rcseqno", "retseqno", "retcar", "tradeno", "retseqno"},
        {K::TrafficTicket, "1", 338, kAllModes, "rcseqno", "rpuseqno", "rpunish", "tradeno", "rpuseq"},
        {K::Receipt, "1", 340, kAllModes, "rcseqno", "icseqno", "rcashin", "cashino", "ricseq"},
        {K::DamageClaim, "1", 342, kAllModes, "rcseqno", "rcdseqno", "rcdebt", "tradeno", "rcdseq"},
        {K::CashBook, "5", 371, kCashBook, "rcseqno", "casseqno", "cash", "tradeno", "cashseqno"},
        {K::Purchase, "1", 272, kAllModes, "stseqno", "inpseqno", "inp", "tradeno", "iseqno"},
        {K::PurchaseReturn, "1", 276, kAllModes, "stseqno", "inpbseqno", "inpback", "tradeno", "ibseqno"},
        {K::ApWriteOff, "1", 293, kMachineAtTwo, "stseqno", "icashseqno", "cashout", "cashino", ""},
        {K::Prepayment, "5", 387, kPrepayment, "stseqno", "preseqno", "preout", "cashino", "preseqno"},
        {K::PriceList, "1", 255, kMachineAtTwo, "rvseqno", "chaseqno", "carcharge", "chargeno", ""},
        {K::RepairOrder, "5", 390, kDailyMonthly, "rvseqno", "outseqno", "outrv", "tradeno", "rseqno"},
        {K::CallRecord, "5", 49, kDailyMonthly, "crseqno", "sveventno", "svevent", "tradeno", "sveseqno"},
        {K::TodoItem, "5", 97, kDailyMonthly, "crseqno", "wkmsgno", "wkmsg", "tradeno", "crwkseqno"},
    };
    return kinds;
}

const NumberingKind& numberingKind(DocumentKind kind) {
    for (const NumberingKind& k : numberingKinds())
        if (k.kind == kind) return k;
    throw std::invalid_argument("numbering: unknown document kind");
}

NumberingMode numberingMode(DocumentKind kind) {
    const NumberingKind& k = numberingKind(kind);
    const QString digit = setting(k.settingString, k.modePosition, 1);
    const int value = digit.size() == 1 && digit[0].isDigit() ? digit[0].digitValue() : -1;
    // What the settings window shows for a value it has no button for (its first,
    // the serial number): an unreadable setting never leaves the clerk to type numbers.
    return value >= 0 && value < int(k.modes.size()) ? k.modes[value] : NumberingMode::Serial;
}

QString numberingHead(DocumentKind kind) {
    const NumberingKind& k = numberingKind(kind);
    return setting(k.settingString, k.modePosition + 1, 1);
}

QString periodPrefix(NumberingMode mode, const QDate& date) {
    // Outside the range the year has no four- or three-digit form of its own: the
    // prefix of year 0 or of 2100's ROC year would run into another period's.
    if (!inDateRange(date)) return {};
    const int year = date.year() - (sysmark::dateOrder() == "0" ? 1911 : 0);
    const QString mmdd = date.toString("MMdd");
    switch (mode) {
    case NumberingMode::Daily: return digits(year, 4) + mmdd;
    case NumberingMode::Monthly: return digits(year, 4).right(2) + date.toString("MM");
    case NumberingMode::ShortYearDaily: return digits(year, 4).right(3) + mmdd;
    default: return {};
    }
}

QString documentNumber(DocumentKind kind, const QString& request, const QDate& date) {
    const NumberingKind& k = numberingKind(kind);
    const NumberingMode mode = numberingMode(kind);
    const QString head = numberingHead(kind);
    // A date mode numbers only the dates whose year it can write.
    if (numberedByDate(mode) && !inDateRange(date)) {
        if (requestOf(request) == Request::Take)
            tell(zhEn(QStringLiteral("S單據日期不在可編號的範圍,無法取號:"),
                      QStringLiteral("SThe document date cannot be numbered: ")) +
                 dateRangeText());
        return {};
    }
    switch (mode) {
    case NumberingMode::Serial:
        return getbotno(k.counterTable, k.counterField, head, request, {}, k.documentTable, k.documentKey);
    case NumberingMode::MachineSerial:
        return getbotnom(k.counterTable, k.counterField, sysmark::machineCode() + head, request, {});
    case NumberingMode::Daily: return getbotn(k.periodTable, "seqno", {}, request, {}, periodPrefix(mode, date), 2, "1");
    case NumberingMode::Monthly: return getbotn(k.periodTable, "seqno", head, request, {}, periodPrefix(mode, date), 4, "1");
    case NumberingMode::ShortYearDaily: return getbotn(k.periodTable, "seqno", {}, request, {}, periodPrefix(mode, date), 3, "1");
    case NumberingMode::Manual: break;
    }
    return {};
}

}  // namespace zv

namespace zv {

namespace {
// Head and digit widths of a counter's text in the mode its kind is set to now.
std::pair<int, int> counterLayout(const QString& table, const QString& field) {
    for (const NumberingKind& k : numberingKinds())
        if (k.counterTable == table && k.counterField == field && numberingMode(k.kind) == NumberingMode::MachineSerial)
            return {3, kMachineDigits};
    return {1, kSerialDigits};
}
}  // namespace

QString counterNumber(const QString& counterTable, const QString& counterField) {
    const Target counter = resolve(counterTable, counterField);
    db::Database& db = database();
    db::Statement& s =
        db.cached(QString("SELECT %1 FROM %2 ORDER BY %3 LIMIT 1").arg(counter.column(), counter.qualified(), db::kRecnoColumn));
    const QString v = s.step() ? s.columnText(0) : QString();
    s.reset();
    return v;
}

bool setCounterNumber(const QString& counterTable, const QString& counterField, const QString& number) {
    const Target counter = resolve(counterTable, counterField);
    const QString typed = number.trimmed();
    const auto [headWidth, digitCount] = counterLayout(counterTable, counterField);
    // Said once the lock is given back.
    auto refuse = [](const QString& zh, const QString& en) -> bool { throw NumberingStop{"W" + zhEn(zh, en)}; };
    auto allDigits = [](const QString& s) {
        return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= '0' && c <= '9'; });
    };
    db::Database& db = database();
    try {
        if (!typed.isEmpty() && (typed.size() != headWidth + digitCount || !allDigits(typed.mid(headWidth))))
            return refuse(
                QStringLiteral("目前編號需為%1碼起始字元加%2位數字").arg(headWidth).arg(digitCount),
                QStringLiteral("The current number is %1 head character(s) and %2 digits").arg(headWidth).arg(digitCount));
        db::Transaction lock(db);
        const CounterRecord rec = counterRecord(db, counter);
        const QString stored = rec.value.trimmed();
        if (typed.isEmpty() && !stored.isEmpty())
            return refuse(QStringLiteral("目前編號不可清除"), QStringLiteral("The current number cannot be cleared"));
        if (!typed.isEmpty() && stored.size() == typed.size() && stored.left(headWidth) == typed.left(headWidth) &&
            leadingNumber(typed.mid(headWidth)) < leadingNumber(stored.mid(headWidth)))
            return refuse(QStringLiteral("目前編號不可小於已發出的編號 ") + stored,
                          QStringLiteral("The current number cannot go below the number issued: ") + stored);
        storeCounter(db, counter, rec.recno, fitted(counter, typed));
        lock.commit();
        return true;
    } catch (const db::DbError& e) {
        refuseFailure(e, false);
        return false;
    } catch (const NumberingStop& stop) {
        tell(stop.message);
        return false;
    }
}

}  // namespace zv
