#include "framework/controls/keyfields.h"

#include "framework/data/serverdata.h"

#include "framework/controls/guard.h"
#include "framework/controls/pickers.h"
#include "framework/controls/stdforms.h"

#include "services/env.h"
#include "services/interaction.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

namespace zv::fw {

namespace {

constexpr auto kPickGuard = "WINDOWS";

// A code is on file when a stored row of the table has it as its key; names come
// from the declarations, the code is a bound parameter.
bool storedKey(const QString& table, const QString& keyField, const QString& code, bool cutToWidth) {
    const db::TableDef* t = db::Catalog::global().table(table.trimmed());
    db::Database* db = Runtime::instance().database();
    if (!t || !db || t->fieldIndex(keyField.trimmed()) < 0) return false;
    const db::FieldDef& kf = t->field(keyField.trimmed());
    QString v = text::rtrim(code);
    if (cutToWidth && kf.type == db::FieldType::Char) v = text::big5Cut(v, kf.width);
    QVariant stored;
    try {
        stored = kf.toStorage(kf.normalize(v));
    } catch (const db::FieldError&) {
        return false;  // not a value of the key: no row has it
    }
    return db->scalar(QString("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(t->qualifiedName(), kf.name), {stored}).isValid();
}

// The seek in an open cursor by an index tag: the tag's field equals the code
// (trailing blanks aside). The cursor is left on the row found, or past its end.
bool seekKey(db::Cursor& c, const QString& tag, const QString& keyField, const QString& code) {
    QString field = keyField.trimmed();
    if (const db::TableDef* t = c.table())
        for (const db::TagDef& g : t->tags)
            if (g.name.compare(tag.trimmed(), Qt::CaseInsensitive) == 0 && !g.columns.isEmpty()) field = g.columns.first();
    if (c.fieldIndex(field) < 0) return false;
    return c.locate([&](const db::Cursor& r) { return text::compareBig5(r.text(field), code) == 0; });
}

}  // namespace

KeyBox::KeyBox(QWidget* parent, const QString& name, KeySettings& settings, bool cell)
    : BoundLineEdit(parent, name), s_(settings), cell_(cell) {
    setToolTip(zhEn(QStringLiteral("按滑鼠二下可瀏覽資料"), QStringLiteral("Browsable data under the mouse two")));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (sysmark::keysInCapitals() != "1" || t.toUpper() == t) return;
        const int pos = cursorPosition();
        setText(t.toUpper());
        setModified(true);
        setCursorPosition(pos);
    });
}

void KeyBox::setInputAllowed(bool allowed) {
    // The window's own number is typed only while adding.
    const StdForm* f = formOf(this);
    BoundLineEdit::setInputAllowed(allowed && (!s_.pmainkey || (f && f->condflag() == kAdding)));
}

std::optional<bool> KeyBox::onFile(const QString& value) {
    if (s_.psqlview) {
        const std::optional<bool> found =
            serverdata::serverHasKey(s_.pshowselect, s_.pshowkey, value, cell_ ? QString() : s_.psqlwhere);
        if (!found)
            say(QStringLiteral("無法連接資料通道,請重新執行"), QStringLiteral("Can not connect the data connection,rerun"));
        return found;
    }
    // Key fields query the stored rows unless they seek in the open table; grid key
    // cells query the code as typed when setting 1/61 is "1", else seek it trimmed.
    const bool query = cell_ ? s_.pquery || sysmark::keyLookupByQuery() == "1" : !s_.pquickseek;
    if (query) return storedKey(s_.pshowselect, s_.pshowkey, value, !cell_);
    const QString sought = cell_ ? value.trimmed() : value;
    // A window that does not hold the table open (its picker reads it on its own)
    // has its codes sought among the table's stored rows.
    db::Cursor* c = formOf(this)->session().cursor(s_.pshowselect.trimmed());
    return c ? seekKey(*c, s_.pshoworder, s_.pshowkey, sought) : storedKey(s_.pshowselect, s_.pshowkey, sought, !cell_);
}

void KeyBox::say(const QString& zh, const QString& en) {
    const bool english = englishTexts();
    Interaction::current().ask(
        {english ? QStringLiteral("Message window") : QStringLiteral("訊息視窗"), english ? en : zh, Buttons::Ok, Icon::Stop, 1});
}

void KeyBox::refuse(const QString& zh, const QString& en) {
    say(zh, en);
    if (env().text("_xtouchmode") == "!") {
        setText(QString());
        setModified(true);
    }
}

bool KeyBox::check() {
    // A look-up that fails is reported and refuses the code: the box keeps the
    // focus and what was typed.
    bool accepted = false;
    return guarded(this, actionCaption(this), [&] { accepted = checkCode(); }) && accepted;
}

bool KeyBox::checkCode() {
    StdForm* f = formOf(this);
    if (!f) return true;
    db::DataSession::SelectGuard guard(f->session());
    if (f->pFuture2 == kPickGuard) {
        // A picked key is not looked up again, as long as it is the box's value.
        const bool picked = f->pickGuardBox == this && f->pickGuardValue == text();
        f->pFuture2.clear();
        f->pickGuardBox = nullptr;
        if (picked) return true;
    }
    if (f->condflag() == kUndoing) return true;
    const QString v = text();
    if (v.trimmed().isEmpty()) return true;
    if (s_.pcodecheck) {
        const std::optional<QString> accepted = s_.pcodecheck(*this, v);
        if (accepted && *accepted != v) setText(*accepted);
        return accepted.has_value();
    }
    const std::optional<bool> onServer = onFile(v);
    if (!onServer) return false;
    const bool found = *onServer;
    const bool newNumber = s_.pmainkey && f->condflag() == kAdding;
    if (found != newNumber) return true;
    if (!found && s_.pexitcond.trimmed().compare(".t.", Qt::CaseInsensitive) == 0) return true;
    if (!found && s_.pexitcond.trimmed().compare(".w.", Qt::CaseInsensitive) == 0) {
        // Said, and kept as typed.
        say(QStringLiteral("此資料不在檔內"), QStringLiteral("Numbers are not file"));
        return true;
    }
    if (found) refuse(QStringLiteral("此編號已存在檔內"), QStringLiteral("This number already exists within the file"));
    else refuse(QStringLiteral("此資料不在檔內"), QStringLiteral("Numbers are not file"));
    return false;
}

bool KeyBox::commit() { return check() && BoundLineEdit::commit(); }

void KeyBox::pick() {
    StdForm* f = formOf(this);
    if (!f || isReadOnly() || s_.pshowform.isEmpty()) return;  // a key box without a pick window
    db::DataSession& s = f->session();
    const QString alias = s.selectedAlias();
    const int recno = s.selected() ? s.selected()->recno() : 0;
    const QVariant answer = runPick(s_.pshowform, {text(), s_.pshowrow, s_.pshowcol}, this);
    s.select(alias);
    if (db::Cursor* c = s.selected(); c && cell_ && !c->go(recno)) c->goTop();
    if (answer.isValid() && answer.toString().trimmed() != kNoShow) {
        setText(answer.toString());
        setModified(true);
        f->pFuture2 = kPickGuard;
        f->pickGuardBox = this;
        f->pickGuardValue = text();
    }
    setFocus(Qt::OtherFocusReason);
}

void KeyBox::focusOutEvent(QFocusEvent* e) {
    // Leaving for another control of the window checks the code; a picker or a
    // menu in front, or the window leaving its input modes, does not.
    const auto r = e->reason();
    const bool leaving = !inCell_ && inputAllowedFor(this) && r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
    if (leaving && !commit()) keepFocus();
    QLineEdit::focusOutEvent(e);
}

void KeyBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F2) pick();
    else BoundLineEdit::keyPressEvent(e);
}

void KeyBox::mouseDoubleClickEvent(QMouseEvent* e) {
    if (isReadOnly()) BoundLineEdit::mouseDoubleClickEvent(e);
    else pick();
}

void KeyBox::contextMenuEvent(QContextMenuEvent* e) {
    // A cell whose column has a right-click rule hands the click to its grid.
    if (cell_ && contextMenuPolicy() == Qt::NoContextMenu) {
        e->ignore();
        return;
    }
    e->accept();
    if (!cell_) showEditMenu(this, e->globalPos());
}

FGetKey::FGetKey(QWidget* parent, const QString& name, const QString& caption)
    : QWidget(parent), label_(new QLabel(caption, this)), text_(new KeyBox(this, "Text1", *this, false)) {
    setObjectName(name);
    placeCaptionAndBox(this, label_, text_);
}

BGetKey::BGetKey(QWidget* parent, const QString& name) : KeyBox(parent, name, *this, true) { pshowcol = 5; }

}  // namespace zv::fw
