#pragma once
// The record navigator: first, previous, next and last record, and a browse button
// whose action the window supplies. It walks the header cursor in one of two ways,
// chosen by the header's view:
// - the whole table: the cursor holds every record; in view mode every move reads
//   the view again (previous and next find the shown record again by its key);
// - by key: registers too large to hold in memory (customers, vehicles, goods)
//   keep in the cursor only the records of the key shown (a view of the rows whose
//   key equals its parameter); a move finds the first, last, next or previous key
//   in the table by its key order and reads that key's records, so opening and
//   moving cost the same for ten records as for a hundred thousand. With
//   `storedOrder` the keys follow one another in the table's stored order (the
//   order the records were added in) instead of their key order.
// The detail views follow every completed move.
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QToolButton;

namespace zv::db {
class Cursor;
}

namespace zv::fw {

class StdForm;

class FPointer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString ptablename MEMBER ptablename)
    Q_PROPERTY(QString pmainkey MEMBER pmainkey)
    Q_PROPERTY(bool pviewdbf MEMBER pviewdbf)
    Q_PROPERTY(bool potom MEMBER potom)

public:
    enum Button { Top, Back, Next, End, Browse };
    explicit FPointer(QWidget* parent, const QString& name = "Fpointer1");

    QString ptablename;
    QString pmainkey = "ctmno";
    bool pviewdbf = false;
    bool potom = false;
    std::array<QString, 10> pitemtable;
    // Server mode: each move asks the server table psqlmaindbf (under psqlwhere) for
    // the key to show, keeps it in the window's pDispkey and reads the header view of
    // that key again.
    bool psqlview = false;
    QString psqlmaindbf, psqlwhere;
    // By key: first, previous, next and last follow the stored order of the records.
    bool storedOrder = false;
    // The window's browse action; none: the button does nothing.
    std::function<void()> browse;

    QToolButton* button(Button b) const { return buttons_[b]; }
    // 1: at the first record, 2: at the last, 3: between.
    void onoffbtn(int state);
    // The buttons as the record shown stands: first and previous off at the first
    // record, next and last off at the last, all four off for the only record and
    // in an empty table. Every completed move ends with it, and an entry form runs
    // it whenever the window is idle again (after save, undo and delete).
    void settle();
    void onoffpor(const QStringList& codes);
    void setAllEnabled(bool on);

    // The buttons' actions, one entry each.
    void top();
    void back();
    void next();
    void end();

    // Whether the header cursor holds the records of one key only.
    bool byKey() const;
    // Shows the record of that key; when there is none, the first record. False then.
    bool show(const QString& key);
    // After the record of `key` (record number `recno`) was deleted (by key): the
    // next record, else the last one.
    void afterDelete(const QString& key, qint64 recno);

private:
    db::Cursor* header() const;
    void firstOrLast(bool last);
    void step(bool forward);
    // By key: a record's key, and its record number in stored order (0 in key order).
    struct Place {
        QString key;
        qint64 recno = 0;
    };
    // The place nearest to `from` after (or before) it, the first or last place.
    std::optional<Place> neighbour(const Place& from, bool after) const;
    std::optional<Place> extreme(bool last) const;
    std::optional<Place> placeOf(const QString& sql, const QVariantList& values) const;
    Place current() const;
    QString keyField() const;
    void load(const QString& key);
    // That key's records, on the one of the place's record number when it has one.
    void load(const Place& p);
    bool relocate();
    void done();
    void followUp();
    void tell(const QString& zh, const QString& en, bool bell);
    // A move in server mode: 0 first, 1 last, 2 previous, 3 next.
    void serverMove(int move);
    // The moves go by key queries: server mode, or the window set's local key query.
    bool keyQuery() const;
    StdForm* form() const;

    std::array<QToolButton*, 5> buttons_{};
};

}  // namespace zv::fw
