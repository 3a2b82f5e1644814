/*
 * Moves through a table by key while the form's header cursor holds just the rows of one key. A
 * move asks the database for one key with a one-row query, load puts it into the view's parameter
 * and requeries, and done sets the navigator's buttons and refreshes the form. The keyed view must
 * be open in the form's session under the alias before KeyedRecords is built, because the
 * constructor reads the key field and table name from that cursor.
 */
#include "keyednav.h"

#include "fpointer.h"
#include "stdforms.h"

#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "services/text.h"

#include <QApplication>
#include <QToolButton>

namespace zv::fw {

namespace {

void tell(const QString& zh, const QString& en) {
    const bool english = englishTexts();
    Interaction::current().ask({english ? QStringLiteral("Message window") : QStringLiteral("訊息視窗"), english ? en : zh,
                                Buttons::Ok, Icon::Warning, 1});
}

}  // namespace

// A view already declared under this name is kept as it is, even if its table or key differs, so a
// repeated call changes nothing. An unknown table or key throws SchemaError.
void declareKeyedView(const QString& name, const QString& table, const QString& key) {
    db::Catalog& cat = db::Catalog::global();
    if (cat.view(name)) return;
    const db::TableDef* t = cat.table(table);
    if (!t || t->fieldIndex(key) < 0) throw db::SchemaError(QString("no table %1 with key %2").arg(table, key));
    // The view is appended to a copy of the database definition; the catalog learns of it when
    // that copy is added.
    db::DatabaseDef def = *cat.database(t->database);
    const QString k = t->field(key).name;
    def.views << db::ViewDef{name, db::ViewFamily::Edit, t->name, {}, db::ViewRows::KeyEquals, k, {}, {k}, {k}, true, {}};
    cat.add(def);
}

// The form is the QObject parent, so this object is deleted with it and needs no other owner.
KeyedRecords::KeyedRecords(StdForm& form, FPointer& navigator, const QString& alias)
    : QObject(&form), form_(form), nav_(navigator), alias_(alias.toLower()) {
    const db::ViewDef* v = cursor().view();
    if (!v || v->rows != db::ViewRows::KeyEquals) throw db::SchemaError(alias + " is not a keyed view");
    key_ = v->paramField;
    table_ = cursor().table()->qualifiedName();
    const std::pair<FPointer::Button, void (KeyedRecords::*)()> moves[] = {
        {FPointer::Top, &KeyedRecords::first},
        {FPointer::Back, &KeyedRecords::back},
        {FPointer::Next, &KeyedRecords::next},
        {FPointer::End, &KeyedRecords::last},
    };
    for (const auto& [button, move] : moves) {
        QToolButton* b = nav_.button(button);
        // The navigator's own handlers are cut first, so that one click does not also run its
        // row-based move. Browse is not in the table above and keeps its connection.
        QObject::disconnect(b, &QToolButton::clicked, &nav_, nullptr);
        connect(b, &QToolButton::clicked, this, move);
    }
}

db::Cursor& KeyedRecords::cursor() const { return form_.session().at(alias_); }

// The strict comparison leaves out `from` itself, and the sort direction puts the nearest key
// first: with keys A1, A2, A2, A5, the one after A2 is A5 and the one before it is A1.
std::optional<QString> KeyedRecords::neighbour(const QString& from, bool after) const {
    // The names come from the view's declaration.
    const QString sql = QString("SELECT %1 FROM %2 WHERE %1 %3 ? ORDER BY %1 %4 LIMIT 1")
                            .arg(key_, table_, after ? ">" : "<", after ? "ASC" : "DESC");
    const QVariant v = form_.database().scalar(sql, {text::rtrim(from)});
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

std::optional<QString> KeyedRecords::extreme(bool last) const {
    const QString sql = QString("SELECT %1 FROM %2 ORDER BY %1 %3 LIMIT 1").arg(key_, table_, last ? "DESC" : "ASC");
    const QVariant v = form_.database().scalar(sql);
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

void KeyedRecords::load(const QString& key) {
    db::DataSession::SelectGuard guard(form_.session());
    db::Cursor& c = cursor();
    c.setParameter(text::rtrim(key));
    c.requery();
}

void KeyedRecords::done(int state) {
    nav_.onoffbtn(state);
    form_.refresh();
}

// A key that is found gets state 3 without a check whether it is the first or last; the next press
// of Back or Next finds that out. A blank key goes straight to the first key, and in an empty
// table the key asked for is loaded all the same.
bool KeyedRecords::show(const QString& key) {
    if (!key.trimmed().isEmpty()) {
        load(key);
        if (!cursor().eof()) {
            done(3);
            return true;
        }
    }
    if (const auto k = extreme(false)) load(*k);
    else load(key);
    done(1);
    return false;
}

void KeyedRecords::first() { edge(false); }
void KeyedRecords::last() { edge(true); }
void KeyedRecords::next() { step(true); }
void KeyedRecords::back() { step(false); }

void KeyedRecords::edge(bool last) {
    const auto k = extreme(last);
    if (!k) {
        msgbox(zhEn(QStringLiteral("S檔內無任何資料"), QStringLiteral("SFile without any data")));
        return;
    }
    load(*k);
    // Several records may share the last key, and the last record is the bottom one of them.
    if (last) cursor().goBottom();
    done(last ? 2 : 1);
}

void KeyedRecords::step(bool forward) {
    db::Cursor& c = cursor();
    if (c.eof()) {
        if (forward) QApplication::beep();
        tell(QStringLiteral("檔內無任何資料"), QStringLiteral("File without any data"));
        return;
    }
    // Records of the same key (the key is not unique) come one after the other.
    const QString key = c.text(key_);
    // Kept because the skip may run off the rows of this key; go returns here, so the shown record
    // stays when there is no neighbour.
    const int recno = c.recno();
    c.skip(forward ? 1 : -1);
    // The move is complete only on another row of the same key. With two rows of A2, Next goes
    // from the first to the second without a query; the next press runs past the end and loads the
    // key after A2.
    if (!c.eof() && !c.bof() && c.recno() != recno && text::compareBig5(c.text(key_), key) == 0) {
        done(3);
        return;
    }
    c.go(recno);
    const auto n = neighbour(key, forward);
    if (!n) {
        QApplication::beep();
        if (forward) tell(QStringLiteral("已最後一筆"), QStringLiteral("Has been for the last data"));
        else tell(QStringLiteral("已最上一筆"), QStringLiteral("The first data"));
        done(forward ? 2 : 1);
        return;
    }
    load(*n);
    // Going back enters the previous key at its last row, so Back meets the records in the reverse
    // order of Next.
    if (!forward) cursor().goBottom();
    done(3);
}

// While the cursor still stands on a row, that row is simply redrawn. Otherwise, with keys A1, A2,
// A5, deleting A2 shows A5 and deleting A5 shows A2 with state 2. An empty table gets just a
// refresh.
void KeyedRecords::afterDelete(const QString& key) {
    if (!cursor().eof()) {
        form_.refresh();
        return;
    }
    if (const auto n = neighbour(key, true)) {
        load(*n);
        done(3);
    } else if (const auto l = extreme(true)) {
        load(*l);
        cursor().goBottom();
        done(2);
    } else {
        form_.refresh();
    }
}

}  // namespace zv::fw
