#pragma once
// Document numbers. Three allocators keep the last number issued: `getbotno` (serial:
// head character and five digits, stepping past numbers on file), `getbotn` (a serial
// per day or month in a period table) and `getbotnom` (machine code, head character
// and seven digits). Each answers a peek ("0": the number that would come next, no
// lock, nothing written), a take ("1": under the lock, stored as the last issued) and
// a give back ("2").
//
// A take holds the lock from before the stored value is read until after the new one
// is written. Outside a transaction it is a short write transaction of its own;
// inside an open one (a save's, which holds the write lock from its start) it is part
// of it, so the number is issued when the save commits and given back when it rolls
// back: the next take issues it again.
//
// Tables and fields are named as declared in the catalog; the databases are those of
// the runtime. An empty result means no number: the lock was not had (the user gave
// up the retry), or the serial has run out (a stop message has been shown), or a
// peek found the serial run out. No message opens while a lock is held: the
// allocation's own is given back first, and inside the caller's transaction (a
// save's) the take throws db::SaveRefusal with the message instead, so the save
// rolls back and shows it (and a database error is thrown on as it is).
#include <QDate>
#include <QString>

#include <vector>

namespace zv {

inline const QString kPeek = QStringLiteral("0");
inline const QString kTake = QStringLiteral("1");
inline const QString kGiveBack = QStringLiteral("2");

// Serial mode: head + five digits after the digits in characters 2 to 6 of the counter
// field; a number whose key, or the beginning of whose key, is on file in the document
// table is stepped over, wrapping after 99999.
QString getbotno(const QString& counterTable, const QString& counterField, const QString& head, const QString& request,
                 const QString& givenBack, const QString& documentTable, const QString& documentKey);

// Date modes: head + the period's greatest `seqno` (or prefix and zeros) plus one, in
// as many digits as prefix and serial have together. `field` is always "seqno".
QString getbotn(const QString& periodTable, const QString& field, const QString& head, const QString& request,
                const QString& givenBack, const QString& periodPrefix, int serialDigits, const QString& addMode);

// Machine serial mode: prefix (machine code + head) + seven digits after the digits
// in characters 4 to 10 of the counter field.
QString getbotnom(const QString& counterTable, const QString& counterField, const QString& prefix, const QString& request,
                  const QString& givenBack);

// While one is alive, a peek that finds the numbers used up says so as a take does
// (a window that gives up its New on an empty peek would otherwise go back without
// a word).
class PeekSaysUsedUp {
public:
    PeekSaysUsedUp();
    ~PeekSaysUsedUp();
    PeekSaysUsedUp(const PeekSaysUsedUp&) = delete;
    PeekSaysUsedUp& operator=(const PeekSaysUsedUp&) = delete;

private:
    bool before_;
};

// ---------------------------------------------------------------- document kinds

enum class NumberingMode { Serial, Manual, Daily, Monthly, ShortYearDaily, MachineSerial };

// Whether the mode's numbers run by the document's date (a period prefix).
inline bool numberedByDate(NumberingMode m) {
    return m == NumberingMode::Daily || m == NumberingMode::Monthly || m == NumberingMode::ShortYearDaily;
}

enum class DocumentKind {
    Reservation,
    Rental,
    Return,
    TrafficTicket,
    Receipt,
    DamageClaim,
    CashBook,
    Purchase,
    PurchaseReturn,
    ApWriteOff,
    Prepayment,
    PriceList,
    RepairOrder,
    CallRecord,
    TodoItem,
};

struct NumberingKind {
    DocumentKind kind;
    QString settingString;               // "1" or "5"
    int modePosition;                    // the mode digit; the head character follows it
    std::vector<NumberingMode> modes;    // the mode of each setting value 0, 1, 2, ...
    QString counterTable, counterField;  // serial and machine serial modes
    QString documentTable, documentKey;  // what the serial mode steps over
    QString periodTable;                 // date modes; empty when the kind has none
};

const std::vector<NumberingKind>& numberingKinds();
const NumberingKind& numberingKind(DocumentKind kind);

// The kind's mode by its setting; a blank or a value the kind does not handle is the
// serial mode, as the settings window shows it.
NumberingMode numberingMode(DocumentKind kind);
QString numberingHead(DocumentKind kind);
// The period prefix of a date mode (years minus 1911 when setting 1/31 is "0").
QString periodPrefix(NumberingMode mode, const QDate& date);
// The kind's number for a request, from its settings and the document's date; empty
// in manual mode (the user types the number) and when no number could be had.
QString documentNumber(DocumentKind kind, const QString& request, const QDate& date);

}  // namespace zv

namespace zv {

// The last number issued of a counter record, as the settings windows show it.
QString counterNumber(const QString& counterTable, const QString& counterField);
// Sets it by hand (the current-number boxes of the settings windows), under the
// numbering lock. Refused with a message (false, nothing written) when the text is
// not a number of the counter's mode (head and five digits; in machine serial mode
// machine code, head and seven digits) or lies below the number stored now under
// the same head: a number once issued is never issued again. A blank text is taken
// only while the counter is blank.
bool setCounterNumber(const QString& counterTable, const QString& counterField, const QString& number);

}  // namespace zv
