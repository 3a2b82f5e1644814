/*
 * Moves a window's header cursor between records and brings details, form and buttons into line
 * with it. A button goes either to serverMove, where the moves run by key query, or to firstOrLast
 * and step, which work on the cursor itself or look up a neighbouring key in the table. Moves of
 * the second kind finish in done(), which relies on the cursor already standing on its final
 * record. serverMove sets the buttons from the answer it got, because settle() leaves them alone
 * there.
 */
#include "framework/controls/fpointer.h"

#include "framework/controls/cmdmenu.h"
#include "framework/data/docviews.h"
#include "framework/data/serverdata.h"
#include "framework/controls/icons.h"
#include "framework/controls/stdforms.h"

#include "services/interaction.h"
#include "services/messages.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QApplication>

#include <array>
#include <QHBoxLayout>
#include <QToolButton>

namespace zv::fw {

namespace {
// The rows stand in the order of the Button enum: the click handler and buttons_ both use a row's
// index as a Button, so reordering one without the other would swap the actions.
const BarButtonSpec kPointerSpecs[5] = {
    {"topbtn", "首筆", " Top", 'I', "最前一筆", "Top data", 0, true, "zvtop.bmp", QStyle::SP_MediaSkipBackward},
    {"backbtn", "上筆", "Back", 'J', "上筆", "Back data", 0, true, "zvback.bmp", QStyle::SP_MediaSeekBackward},
    {"nextbtn", "下筆", "Next", 'K', "下筆", "Next data", 0, true, "zvnext.bmp", QStyle::SP_MediaSeekForward},
    {"endbtn", "尾筆", " End", 'L', "最後一筆", " End data", 0, true, "zvend.bmp", QStyle::SP_MediaSkipForward},
    {"browbtn", "瀏灠", "Brow", 'M', "瀏灠", "Brower data", 0, true, "zvbrowse.bmp", QStyle::SP_FileDialogListView},
};
}  // namespace

FPointer::FPointer(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // The navigator's buttons have no rights of their own.
    auto* bar = new BarButtons(this, kPointerSpecs, 5, -1, [this](int i) {
        switch (i) {
        case Top: top(); break;
        case Back: back(); break;
        case Next: next(); break;
        case End: end(); break;
        default:
            if (browse) browse();
        }
    });
    for (int i = 0; i < 5; ++i) buttons_[i] = bar->at(i);
    layout->addStretch();
    if (sysmark::navigatorHidesBrowse() == "!") buttons_[Browse]->hide();
}

StdForm* FPointer::form() const { return formOf(this); }

db::Cursor* FPointer::header() const {
    StdForm* f = form();
    return f ? f->session().cursor(ptablename) : nullptr;
}

// A view that names a headerView is not walked by key, even when its rows are chosen by key; no
// header or no view also gives false.
bool FPointer::byKey() const {
    const db::Cursor* h = header();
    const db::ViewDef* v = h ? h->view() : nullptr;
    return v && v->rows == db::ViewRows::KeyEquals && v->headerView.isEmpty();
}

// State 2, for example, leaves first and previous on and turns next and last off. Other numbers
// change nothing, and the browse button is not touched.
void FPointer::onoffbtn(int state) {
    if (state < 1 || state > 3) return;
    buttons_[Top]->setEnabled(state != 1);
    buttons_[Back]->setEnabled(state != 1);
    buttons_[Next]->setEnabled(state != 2);
    buttons_[End]->setEnabled(state != 2);
}

// Each code is a button, by letter or digit, and a flag: "T0" turns first off, "31" turns next on,
// and any flag but 0 means on. Turning one on also enables browse, while turning one off leaves
// browse as it is. Codes that are too short or name no button are skipped.
void FPointer::onoffpor(const QStringList& codes) {
    const QStringList list =
        !codes.isEmpty() && codes[0].compare("ALL", Qt::CaseInsensitive) == 0 ? QStringList{"T1", "B1", "N1", "E1"} : codes;
    for (const QString& c : list) {
        if (c.size() < 2) continue;
        int b = -1;
        switch (c[0].toUpper().unicode()) {
        case 'T':
        case '1': b = Top; break;
        case 'B':
        case '2': b = Back; break;
        case 'N':
        case '3': b = Next; break;
        case 'E':
        case '4': b = End; break;
        default: break;
        }
        if (b < 0) continue;
        const bool on = c[1] != '0';
        buttons_[b]->setEnabled(on);
        // settle() does not touch the browse button, so it has to come on here.
        if (on) buttons_[Browse]->setEnabled(true);
    }
    // All on again after a save or a delete: as the record shown stands.
    if (list != codes) settle();
}

void FPointer::setAllEnabled(bool on) {
    for (QToolButton* b : buttons_) b->setEnabled(on);
    // On again after an undo: as the record shown stands.
    if (on) settle();
}

void FPointer::tell(const QString& zh, const QString& en, bool bell) {
    if (bell) QApplication::beep();
    const bool english = englishTexts();
    Interaction::current().ask({english ? QStringLiteral("Message window") : QStringLiteral("訊息視窗"), english ? en : zh,
                                Buttons::Ok, Icon::Warning, 1});
}

// Only with potom set; blank slots of pitemtable are dropped, so the slots in use need not be the
// first ones.
void FPointer::followUp() {
    StdForm* f = form();
    if (!potom || !f) return;
    QStringList details;
    for (const QString& d : pitemtable)
        if (!d.trimmed().isEmpty()) details << d.trimmed();
    requeryDetails(f->session(), details);
}

// The details are read before the refresh, so the form draws them for the new record, and the
// buttons are judged last. Callers have a header by then, which implies a form.
void FPointer::done() {
    followUp();
    form()->refresh();
    settle();
}

void FPointer::settle() {
    db::Cursor* h = header();
    StdForm* f = form();
    // While adding or editing the bar keeps the buttons off.
    if (!h || !f || f->inputAllowed()) return;
    // The header of a key query holds one document: where it stands is known only
    // by asking, so the buttons stay as the last move or the bar set them.
    if (keyQuery()) return;
    db::DataSession::SelectGuard guard(f->session());
    const bool keyed = byKey();
    // Both start true, so an empty table ends with all four buttons off.
    bool first = true, last = true;
    // In stored order the record before or after may carry another key, so the cursor's own rows
    // say nothing about the edges and the table is asked by record number.
    if (!h->eof() && keyed && storedOrder) {
        first = !neighbour(current(), false);
        last = !neighbour(current(), true);
    } else if (!h->eof()) {
        // Tries one step each way and returns to the record after each, so the cursor ends where
        // it stood.
        const int recno = h->recno();
        h->skip(-1);
        first = h->bof();
        h->go(recno);
        h->skip(1);
        last = h->eof();
        h->go(recno);
        // By key, the cursor's edge is only the edge of one key's records. On the second of three
        // records with the same key neither query runs; on the first, the table is asked whether a
        // smaller key exists.
        if (keyed && (first || last)) {
            if (first) first = !neighbour(current(), false);
            if (last) last = !neighbour(current(), true);
        }
    } else if (keyed ? extreme(false).has_value() : h->count() > 0) {
        // Past the end of a table that has records: every move is open.
        first = last = false;
    }
    buttons_[Top]->setEnabled(!first);
    buttons_[Back]->setEnabled(!first);
    buttons_[Next]->setEnabled(!last);
    buttons_[End]->setEnabled(!last);
}

bool FPointer::keyQuery() const {
    const StdForm* f = form();
    return psqlview || (f && f->pcsview);
}

void FPointer::top() { keyQuery() ? serverMove(0) : firstOrLast(false); }
void FPointer::end() { keyQuery() ? serverMove(1) : firstOrLast(true); }
void FPointer::next() { keyQuery() ? serverMove(3) : step(true); }
void FPointer::back() { keyQuery() ? serverMove(2) : step(false); }

// Asks for the key to show, then reads the header by it. An unanswered question leaves everything
// as it was, whereas an answer without a key means no records for first and last, and the edge for
// previous and next.
void FPointer::serverMove(int move) {
    using serverdata::KeyMove;
    db::Cursor* h = header();
    StdForm* f = form();
    if (!h || !f) return;
    db::DataSession::SelectGuard guard(f->session());
    // The order of this array gives the move numbers their meaning; top, end, back and next pass
    // them as literals.
    const KeyMove m = std::array{KeyMove::First, KeyMove::Last, KeyMove::Previous, KeyMove::Next}[move];
    // Past the end, or without the key field in the header, the move starts from the key the
    // window last showed.
    const QString current = !h->eof() && h->fieldIndex(pmainkey) >= 0 ? text::rtrim(h->text(pmainkey)) : f->pDispkey;
    // The local key query (the window set's pcsview) goes before the server's.
    const bool local = f->pcsview;
    serverdata::KeyAnswer a;
    if (local) a = {true, serverdata::moveLocalKey(m, psqlmaindbf, pmainkey, psqlwhere, current)};
    else a = serverdata::moveKey(m, psqlmaindbf, pmainkey, psqlwhere, current);
    if (!a.reached) return;  // the message is shown; nothing changes
    if (!a.key && move < 2) {
        msgbox(zhEn(local ? QStringLiteral("W檔內無任何資料") : QStringLiteral("S檔內無任何資料"),
                    QStringLiteral("WFile without any data")));
        return;
    }
    // Kept so that a failed read can put back both the window's key and the header's parameter;
    // the two must name the same document.
    const QString shown = f->pDispkey;
    // At the edge pDispkey stays, and the same document is read again below.
    if (!a.key) {
        msgbox(move == 2
                   ? zhEn(QStringLiteral("W檔內無任何資料或已是最上筆資料"), QStringLiteral("WFile without any data or top data"))
                   : zhEn(QStringLiteral("W檔內無任何資料或已是最後筆資料"),
                          QStringLiteral("WFile without any data or Has been for the last data")));
    } else {
        f->pDispkey = *a.key;
    }
    try {
        h->setParameter(f->pDispkey);
        h->requery();
        followUp();
    } catch (const serverdata::ChannelError&) {
        // The server could not be read (the clerk was told): the document shown stays.
        f->pDispkey = shown;
        h->setParameter(shown);
        return;
    }
    f->refresh();
    // Reaching a key by previous or next gives 3, both directions on, even if that key is the
    // first or last. Only a further previous that finds no key gives 1, and a further next gives
    // 2.
    onoffbtn(!a.key ? (move == 2 ? 1 : 2) : move == 0 ? 1 : move == 1 ? 2 : 3);
}

// ---------------------------------------------------------------- by key

QString FPointer::keyField() const { return header()->view()->paramField; }

FPointer::Place FPointer::current() const {
    const db::Cursor* h = header();
    return {h->text(keyField()), storedOrder ? h->recordNumber() : 0};
}

// The statement must select the key first and the record number second. It is a cached one, so it
// is reset before returning to be ready for its next use; no row gives nothing.
std::optional<FPointer::Place> FPointer::placeOf(const QString& sql, const QVariantList& values) const {
    db::Statement& s = form()->database().cached(sql);
    s.bindAll(values);
    std::optional<Place> found;
    if (s.step()) found = Place{s.columnText(0), s.columnInt(1)};
    s.reset();
    return found;
}

// The comparison is strict and the sort runs away from `from`, so the first row is the nearest.
// With records 3, 7 and 9, before 7 gives 3. In key order all records sharing the key are passed
// over: from B in A, B, B, C the next is C. The starting record itself need not exist any more.
std::optional<FPointer::Place> FPointer::neighbour(const Place& from, bool after) const {
    // The names come from the view's declaration.
    const QString table = header()->table()->qualifiedName();
    const char* op = after ? ">" : "<";
    const char* dir = after ? "ASC" : "DESC";
    if (storedOrder)
        return placeOf(QString("SELECT %1, %2 FROM %3 WHERE %2 %4 ? ORDER BY %2 %5 LIMIT 1")
                           .arg(keyField(), db::kRecnoColumn, table, op, dir),
                       {from.recno});
    return placeOf(QString("SELECT %1, 0 FROM %2 WHERE %1 %3 ? ORDER BY %1 %4 LIMIT 1").arg(keyField(), table, op, dir),
                   {text::rtrim(from.key)});
}

// In key order the record number is selected as a plain 0, so the sort must name the key field
// instead. An empty table gives nothing.
std::optional<FPointer::Place> FPointer::extreme(bool last) const {
    const QString recno = storedOrder ? QString(db::kRecnoColumn) : QStringLiteral("0");
    return placeOf(
        QString("SELECT %1, %2 FROM %3 ORDER BY %4 %5 LIMIT 1")
            .arg(keyField(), recno, header()->table()->qualifiedName(), storedOrder ? recno : keyField(), last ? "DESC" : "ASC"),
        {});
}

void FPointer::load(const QString& key) {
    db::DataSession::SelectGuard guard(form()->session());
    db::Cursor* h = header();
    h->setParameter(text::rtrim(key));
    h->requery();
}

void FPointer::load(const Place& p) {
    load(p.key);
    db::Cursor* h = header();
    // A place without a record number leaves the cursor where the requery put it. When the
    // numbered record is not among those read, the first one is shown.
    if (p.recno != 0 && !h->locate([&](const db::Cursor& c) { return c.recordNumber() == p.recno; })) h->goTop();
}

bool FPointer::show(const QString& key) {
    db::Cursor* h = header();
    if (!h) return false;
    db::DataSession::SelectGuard guard(form()->session());
    if (byKey()) {
        if (!key.trimmed().isEmpty()) {
            load(key);
            if (!h->eof()) {
                done();
                return true;
            }
        }
        // The wanted key was blank or has no records, so the first place is shown. In an empty
        // table the key is loaded all the same, which leaves the cursor without a record.
        if (const auto first = extreme(false)) load(*first);
        else load(key);
        done();
        return false;
    }
    if (pviewdbf) h->requery();
    const db::FieldDef& kf = h->field(pmainkey);
    // A blank key matches nothing and leads to the first record. Trailing blanks are ignored on
    // both sides.
    const bool found = !key.trimmed().isEmpty() && h->locate([&](const db::Cursor& c) {
        return text::compareBig5(text::rtrim(c.text(kf.name)), text::rtrim(key)) == 0;
    });
    if (!found) h->goTop();
    done();
    return found;
}

void FPointer::afterDelete(const QString& key, qint64 recno) {
    db::Cursor* h = header();
    if (!h) return;
    // A cursor over the whole table, or one that still stands on a record, needs only the refresh.
    if (!byKey() || !h->eof()) {
        form()->refresh();
        return;
    }
    // The deleted record's key and number still mark its place, since neighbour() only compares
    // against them.
    if (const auto n = neighbour({key, recno}, true)) {
        load(*n);
        done();
    } else if (const auto l = extreme(true)) {
        load(*l);
        // The last key may have several records; in stored order load() already stood on the right
        // one.
        if (!storedOrder) h->goBottom();
        done();
    } else {
        form()->refresh();
    }
}

// ---------------------------------------------------------------- moves

bool FPointer::relocate() {
    db::Cursor* h = header();
    if (!h) return false;
    // The key is read before the requery, which may lose the position, and is then sought again.
    // By key there is nothing to do, as each move reads its own records.
    if (!byKey() && pviewdbf && !pmainkey.trimmed().isEmpty() && h->fieldIndex(pmainkey) >= 0) {
        const QVariant key = h->value(pmainkey);
        h->requery();
        seekAtOrAfter(*h, pmainkey, key);
    }
    return true;
}

void FPointer::firstOrLast(bool last) {
    db::Cursor* h = header();
    if (!h) return;
    db::DataSession::SelectGuard guard(form()->session());
    const bool keyed = byKey();
    if (keyed) {
        if (const auto p = extreme(last)) load(*p);
    } else if (pviewdbf) {
        h->requery();
    }
    // In stored order the load stood on the record itself.
    if (!(keyed && storedOrder)) {
        // Several records can share the first or last key, so the cursor still has to go to the
        // proper end of them.
        if (last) h->goBottom();
        else h->goTop();
    }
    if (h->eof()) {
        msgbox(zhEn(QStringLiteral("S檔內無任何資料"), QStringLiteral("SFile without any data")));
        return;
    }
    done();
}

void FPointer::step(bool forward) {
    if (!relocate()) return;
    db::DataSession::SelectGuard guard(form()->session());
    db::Cursor* h = header();
    const bool keyed = byKey();
    // Forward through the whole table stops only when there are no records: past the end, the skip
    // below lands on the last record with the edge message. The other moves need a current record
    // to start from.
    if (forward && !keyed ? h->count() == 0 : h->eof()) {
        tell(QStringLiteral("檔內無任何資料"), QStringLiteral("File without any data"), forward);
        return;
    }
    auto atEdge = [&] {
        // The beep sounds here, so tell() is called without its own. done() still runs, as the
        // record may have been read again.
        QApplication::beep();
        if (forward) tell(QStringLiteral("已最後一筆"), QStringLiteral("Has been for the last data"), false);
        else tell(QStringLiteral("已最上一筆"), QStringLiteral("The first data"), false);
        done();
    };
    if (!keyed) {
        h->skip(forward ? 1 : -1);
        // The skip went past the edge; the cursor is put back on a record before the form is
        // refreshed.
        if (h->eof() || h->bof()) {
            if (forward) h->goBottom();
            else h->goTop();
            atEdge();
        } else {
            done();
        }
        return;
    }
    if (storedOrder) {
        const auto n = neighbour(current(), forward);
        if (!n) {
            atEdge();
            return;
        }
        load(*n);
        done();
        return;
    }
    // Records of the same key (the key is not unique) come one after the other.
    const QString field = keyField();
    const QString key = h->text(field);
    const int recno = h->recno();
    // Tries the next record within the same key first. The record number is compared too, so a
    // skip that did not move is not taken for a step.
    h->skip(forward ? 1 : -1);
    if (!h->eof() && !h->bof() && h->recno() != recno && text::compareBig5(h->text(field), key) == 0) {
        done();
        return;
    }
    // The skip left the record, so the cursor goes back; otherwise the edge case would refresh the
    // form from the wrong position.
    h->go(recno);
    const auto n = neighbour({key}, forward);
    if (!n) {
        atEdge();
        return;
    }
    load(*n);
    // Going back enters a key at its last record: with A, B, B, C, previous from C shows the
    // second B, and previous again the first.
    if (!forward) h->goBottom();
    done();
}

}  // namespace zv::fw
