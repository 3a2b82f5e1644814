#pragma once
// The query windows: a small modal criteria window that finds one record of a
// register and writes its key into the variable its caller created. A key typed into
// the key box is taken as it is; otherwise the register is searched with every
// filled criterion (typed texts are always bound, never part of the statement), a
// single hit is taken directly and several are offered in the member's result list.
// Each member is one declaration.
#include "framework/controls/pickparts.h"
#include "framework/controls/pickers.h"

#include <QDate>

#include <functional>
#include <memory>
#include <optional>

namespace zv::fw {

struct QueryCriterion {
    QString caption;
    QString field;   // the table's field it filters
    int width = 10;  // positions the box takes
    Match::Kind match = Match::Contains;
    // A key box: its picker and the table its code is checked against.
    QString picker, pickTable, pickKey;
    // The hits of this criterion in this order (with firstFilledOnly); empty: the query's.
    QStringList order;
    // Contains: further fields the text may occur in instead.
    QStringList orFields;
    // What its hits give (with firstFilledOnly): as the query says; the result list
    // whatever their number (also none or one), as several hits; the first hit in
    // stored order (none: the variable keeps its value).
    enum class Hits { AsQuery, AlwaysList, FirstStored } hits = Hits::AsQuery;
};

struct QuerySpec {
    QString name;
    QString caption;
    QString internalName = "stdforms";
    QString table;     // the register
    QString key;       // its key field
    QString variable;  // the caller's variable that takes the answer

    QString keyCaption;
    int keyWidth = 10;     // positions of the key box
    int answerWidth = 10;  // a typed key is answered padded (or cut) to this
    QString keyPicker;
    bool keyCapitals = true;  // the key box turns typing into capitals by setting 1/80
    bool keyBySeek = false;   // checked by a seek in the caller's open table by `keyTag`
    QString keyTag;

    QVector<QueryCriterion> criteria;
    // OneAtATime: any box holding text disables every other box, the key's too.
    enum class Lock { None, KeyLocksCriteria, BothWays, OneAtATime } lock = Lock::None;
    // A key box left holding a key shows that record's values in the criteria; left
    // blank, it clears them.
    bool keyFillsCriteria = false;
    bool firstFilledOnly = false;  // one criterion only: the first filled; none filled closes

    // A date range over `rangeField`, always applied: from (an empty date: no lower
    // bound) to (the working date unless `rangeFromToday`).
    QString rangeField, rangeHeading, rangeFrom, rangeTo;
    bool rangeFromToday = false;
    bool keyLocksRange = false;  // a key typed disables the range, which it ignores
    // The hits of a query whose list shows more than the register's fields (the
    // lines of each document): made from the range's two dates instead of the
    // register's rows; used only when no key was typed.
    std::function<std::unique_ptr<db::Cursor>(const QString& alias, const QDate& from, const QDate& to)> rangeHits;

    QStringList order;
    QString resultList;
    bool alwaysList = false;  // the list opens whatever the number of hits, and answers itself

    // Outcomes; nothing: the variable keeps the caller's value.
    std::optional<QString> noHit;
    QString noHitMessage;
    std::optional<QString> listQuit;  // replaces the list's own quit answer
    std::optional<QString> windowQuit;
};

void registerQueryWindow(const QuerySpec& spec);
// The search of the register without the date range: the key and the result list's
// fields in the query's order, a condition for each criterion whose text in `typed`
// (one a criterion) is filled (only the first so with firstFilledOnly).
RowQuery hitsQuery(const QuerySpec& spec, const QStringList& typed);
// Opens the query in the caller's session; the answer is in the caller's variable.
void runQuery(const QString& name, QWidget* caller);
// The declaration of a query window, or nullptr.
const QuerySpec* queryWindow(const QString& name);

}  // namespace zv::fw
