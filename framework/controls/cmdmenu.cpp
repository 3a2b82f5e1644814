/*
 * Runs a window's command bar: the buttons that add, query, edit, delete, save, undo, print,
 * adjust and close its documents. A click passes through CmdMenu::click, which first stores the
 * focused box, then calls the window's own handler or the default action for that button. The
 * default actions move the form through its modes, work on the header cursor named by ptablename
 * and the detail views of pitemtable, and switch the buttons between an idle set and an input set.
 * Saves and deletes go to a db::DocumentSave built from the same members; windows with psqlview
 * set branch off to serverSave and serverDelete. BarButtons makes the buttons and hides those the
 * user has no right to.
 */
#include "framework/controls/cmdmenu.h"

#include "framework/controls/windowregistry.h"
#include "framework/controls/adjustwindow.h"
#include "framework/controls/documentsave.h"
#include "framework/data/docviews.h"
#include "framework/controls/formlog.h"
#include "framework/controls/fpointer.h"
#include "framework/controls/guard.h"
#include "framework/controls/icons.h"
#include "framework/controls/stdforms.h"

#include "services/db/writejob.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolButton>

namespace zv::fw {

namespace {

// The rows must stand in the order of CmdMenu::Button, because a row's index is cast to it on a
// click and used to find the button again. The number after the two tips is the right checkRight
// asks for; 0 (quit, save, undo) means none is needed.
const BarButtonSpec kSpecs[CmdMenu::kButtons] = {
    {"newbtn", "新增", " New", 'A', "新增", "new data", 2, true, "zvadd.bmp", QStyle::SP_FileIcon},
    {"seabtn", "查詢", "Read", 'R', "查詢", "Look for data", 3, true, "zvlocate.bmp", QStyle::SP_FileDialogContentsView},
    {"editbtn", "修改", "Edit", 'E', "修改", "Edit data", 4, true, "zvedit.bmp", QStyle::SP_FileDialogDetailedView},
    {"delbtn", "刪除", " Del", 'D', "刪除", "delete data", 5, true, "zvdelete.bmp", QStyle::SP_TrashIcon},
    {"closebtn", "離開", "Quit", 'C', "離開", "Quit\\<C", 0, true, "zvclose.bmp", QStyle::SP_DialogCloseButton},
    {"savebtn", "存檔", "Save", 'S', "存檔", "Save data", 0, false, "zvsave.bmp", QStyle::SP_DialogSaveButton},
    {"abortbtn", "還原", "Undo", 'U', "放棄", "abort data", 0, false, "zvundo.bmp", QStyle::SP_ArrowBack},
    {"prnbtn", "列印", "Print", 'P', "列印", "Print", 6, true, "zvprint.bmp", QStyle::SP_FileDialogListView},
    {"showbtn", "調整", "Modi", 'O', "劃面及報表調整功能", "Modify the layout", 7, true, "zvsource.bmp",
     QStyle::SP_FileDialogInfoView},
};

// Which button a code's first character names; -1 for none.
int buttonOfCode(QChar c) {
    // The code letters are not the shortcut keys of kSpecs: 'S' is query here while save is 'I',
    // and undo is 'A' though its shortcut is U. Digits do not follow the button order either: '8'
    // is close.
    switch (c.toUpper().unicode()) {
    case 'N':
    case '1': return CmdMenu::New;
    case 'S':
    case '2': return CmdMenu::Query;
    case 'E':
    case '3': return CmdMenu::Edit;
    case 'D':
    case '4': return CmdMenu::Delete;
    case 'I':
    case '5': return CmdMenu::Save;
    case 'A':
    case '6': return CmdMenu::Undo;
    case 'P':
    case '7': return CmdMenu::Print;  // print and adjust together
    case 'C':
    case '8': return CmdMenu::Close;
    default: return -1;
    }
}

// A code is a button letter and a state, '0' for closed. The two sets are exact opposites: save
// and undo are open just while a document is typed in, and the others, close included, just while
// none is.
const QStringList kIdleSet = {"N1", "S1", "E1", "D1", "C1", "I0", "A0", "P1"};
const QStringList kInputSet = {"N0", "S0", "E0", "D0", "C0", "I1", "A1", "P0"};

}  // namespace

// The bar needs its layout before this runs, as each button is added to it, and the spec table
// must outlive the object, which keeps a pointer to it. The caption is the trimmed text plus the
// shortcut: " New" with 'A' becomes "New(&A)".
BarButtons::BarButtons(QWidget* bar, const BarButtonSpec* specs, int count, int adjust, std::function<void(int)> clicked)
    : QObject(bar), bar_(bar), specs_(specs), hidden_(count, false) {
    const bool en = englishTexts();
    for (int i = 0; i < count; ++i) {
        const BarButtonSpec& s = specs[i];
        auto* b = new QToolButton(bar);
        b->setObjectName(s.member);
        b->setText(QString::fromUtf8(en ? s.en : s.zh).trimmed() + "(&" + QChar(s.key) + ")");
        b->setToolTip(QString::fromUtf8(en ? s.enTip : s.zhTip).replace("\\<", "&"));
        b->setIcon(barIcon(s.picture, s.fallback, bar));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(false);
        b->setMinimumWidth(56);
        b->setEnabled(s.enabled);
        b->installEventFilter(this);
        connect(b, &QToolButton::clicked, bar, [bar, b, clicked, i] { guarded(bar, actionCaption(b), [&] { clicked(i); }); });
        buttons_ << b;
        bar->layout()->addWidget(b);
    }
    // hidden_ remembers the decision, because onoffcmd would otherwise enable the adjust button
    // again together with print.
    if (adjust >= 0 && sysmark::adjustButtonsHidden() == "1") {
        buttons_[adjust]->hide();
        buttons_[adjust]->setEnabled(false);
        hidden_[adjust] = true;
    }
}

// This only takes a button away; nothing here shows it again. The button is left alone when the
// bar sits in no form, its right is 0, no login is required, or the user has the right.
void BarButtons::checkRight(int i) {
    const StdForm* f = formOf(bar_);
    const int right = specs_[i].right;
    if (!f || right == 0 || sysmark::loginRequired() != "1" || f->hasRight(right)) return;
    buttons_[i]->hide();
    buttons_[i]->setEnabled(false);
    hidden_[i] = true;
}

void BarButtons::checkRights() {
    for (int i = 0; i < buttons_.size(); ++i) checkRight(i);
}

// The right is checked again whenever a button gets the focus, so a bar built before the rights
// were known still hides it. The event itself is passed on.
bool BarButtons::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn)
        if (const int i = int(buttons_.indexOf(static_cast<QToolButton*>(o))); i >= 0) checkRight(i);
    return QObject::eventFilter(o, e);
}

void openAdjustWindow(StdForm* f, QWidget* parent) {
    if (!f) return;
    // The environment gets "Scr_" and the window's own name, while the dialog edits
    // adjustProgramName(), which can be a different program.
    env().set("cAdjPrgname", "Scr_" + f->objectName());
    AdjustWindow w(f->adjustProgramName(), parent);
    Interaction::current().exec(w, w.objectName());
}

void openAdjust(StdForm& form, const QVariantList& args) {
    const QString name = form.adjustProgramName();
    // A window registered under the adjust program's name takes precedence over the script editor,
    // and only that window receives `args`.
    if (hasWindowFactory(name)) openWindow(name, args);
    else openAdjustWindow(&form, &form);
}

CmdMenu::CmdMenu(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    buttons_ = new BarButtons(this, kSpecs, kButtons, Adjust, [this](int i) { click(static_cast<Button>(i)); });
    layout->addStretch();
    onoffcmd({"ALL"});
}

StdForm* CmdMenu::form() const { return formOf(this); }

db::Cursor* CmdMenu::header() const {
    StdForm* f = form();
    return f ? f->session().cursor(ptablename) : nullptr;
}

// Blank entries are dropped, so an index into this list is not a slot number: for {"a", "", "b"}
// it gives a and b, whose slots in documentSave are 0 and 2.
QStringList CmdMenu::detailViews() const {
    QStringList out;
    for (const QString& d : pitemtable)
        if (!d.trimmed().isEmpty()) out << d.trimmed();
    return out;
}

// Only buttons named in the list change; an empty list changes nothing, and codes that are too
// short or unknown are skipped. "ALL" counts in first place only and stands for the idle set. "P1"
// opens print and, unless it was hidden, adjust; "P0" closes both.
void CmdMenu::onoffcmd(const QStringList& codes) {
    const QStringList& list = !codes.isEmpty() && codes[0].compare("ALL", Qt::CaseInsensitive) == 0 ? kIdleSet : codes;
    for (const QString& c : list) {
        if (c.size() < 2) continue;
        const int b = buttonOfCode(c[0]);
        if (b < 0) continue;
        const bool on = c[1] != '0';
        buttons_->at(b)->setEnabled(on);
        if (b == Print) buttons_->at(Adjust)->setEnabled(on && !buttons_->hidden(Adjust));
    }
}

void CmdMenu::onoffpor(const QStringList& codes) {
    if (StdForm* f = form())
        if (FPointer* p = f->pointer()) p->onoffpor(codes);
}

void CmdMenu::click(Button b) {
    guarded(this, actionCaption(button(b)), [&] {
        // The focused box is left first, as when the button takes the focus; an undo
        // throws the typing away instead. A click the bar makes itself (a new document
        // after a save) finds nothing typed.
        if (!acting_ && b != Undo && !commitFocusedInput(form())) return;
        // A QPointer, because the action may destroy the widget that had the focus; it then reads
        // as null instead of dangling.
        const QPointer<QWidget> had = QApplication::focusWidget();
        // While this is set, a click made from inside the action (afterSave going on to New or
        // Edit) skips the commit above. The rollback restores the former value on every way out.
        const QScopedValueRollback<bool> acting(acting_, true);
        // A window's handler replaces the default action entirely; the focus steps below still run
        // after it.
        if (handlers_[b]) handlers_[b]();
        else runDefault(b);
        // A delete shuts the whole bar while it asks and writes, which sends the focus
        // on into the form: it comes back to the bar, as after a save.
        if (b == Delete) focusBarAfterDelete(had);
        // Whatever the window did to open the document (a number box it closed, a
        // box it took away), the clerk types into a box: never into a button.
        if (b == New || b == Edit) focusFirstBoxIfNone();
    });
}

// Asks for the window's own focus widget, not the application's, so the answer holds even while
// another window is active. A box counts if it lies in Form1, is enabled, takes the focus and is
// not a button.
void CmdMenu::focusFirstBoxIfNone() const {
    StdForm* f = form();
    if (!f || !f->inputAllowed()) return;
    QWidget* now = f->window()->focusWidget();
    const bool inBox = now && f->form1()->isAncestorOf(now) && now->isEnabled() && now->focusPolicy() != Qt::NoFocus &&
                       !qobject_cast<QAbstractButton*>(now);
    if (!inBox) focusGetkey();
}

// Leaves the focus alone if the form takes input, if it was in no widget of this window before the
// delete, or if it already rests on an enabled part of the bar. Otherwise it goes back to the bar
// button that had it, or to the first one that is visible and open.
void CmdMenu::focusBarAfterDelete(QWidget* had) const {
    StdForm* f = form();
    if (!f || f->inputAllowed() || !had || had->window() != window()) return;
    QWidget* now = QApplication::focusWidget();
    if (now && isAncestorOf(now) && now->isEnabled()) return;
    const auto open = [](QWidget* b) { return b->isVisible() && b->isEnabled() && b->focusPolicy() != Qt::NoFocus; };
    if (isAncestorOf(had) && open(had)) {
        had->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (int i = 0; i < kButtons; ++i)
        if (QToolButton* b = buttons_->at(i); open(b)) {
            b->setFocus(Qt::OtherFocusReason);
            return;
        }
}

void CmdMenu::runDefault(Button b) {
    switch (b) {
    case New: doNew(); break;
    case Query: doQueryOrPrint(seekprg); break;
    case Edit: doEdit(); break;
    case Delete: doDelete(); break;
    case Close: doClose(); break;
    case Save: doSave(); break;
    case Undo: doUndo(); break;
    case Print: doQueryOrPrint(printprg); break;
    case Adjust: doAdjust(); break;
    }
}

void CmdMenu::applyRights() { buttons_->checkRights(); }

void CmdMenu::setIdle() { onoffcmd({"ALL"}); }

void CmdMenu::focusGetkey() const {
    StdForm* f = form();
    if (!f) return;
    auto* w = qobject_cast<QWidget*>(f->objectAt(f->pGetkey));
    // A key box closed in this mode (a number the program gives, the own number while
    // editing), or a window without one: the first box after it.
    const bool open = w && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
    // The search starts from the key box even when that is closed, so the focus lands on the box
    // after it in the tab order; without a key box it starts from Form1.
    if (!open && f->inputAllowed() && focusNextBox(w ? w : f->form1(), true)) return;
    if (w) w->setFocus(Qt::OtherFocusReason);
}

// Reads the key box at its fixed path, independent of pGetkey, and gives an empty string when
// there is none. The close and undo entries of the form log use it.
QString CmdMenu::keyBoxValue() const {
    StdForm* f = form();
    auto* key = f ? qobject_cast<QLineEdit*>(f->objectAt("Form1.Fgetkey1.Text1")) : nullptr;
    return key ? key->text().trimmed() : QString();
}

void CmdMenu::doNew() {
    StdForm* f = form();
    db::Cursor* h = header();
    if (!f || !h) return;
    f->setCondflag(kAdding);
    // doUndo reads this flag: the appended row has no earlier position to go back to, so it then
    // goes to the last record.
    f->pNewflag = true;
    f->session().select(ptablename);
    h->append();
    // psqlview is tested first because pviewdbf is set in that case too: the lines are then
    // emptied locally, while with pviewdbf alone they are read again for the new header row.
    // Without pviewdbf they are left as they are.
    if (potom && pviewdbf && psqlview) {
        // A new document has no lines on the server to read.
        for (const QString& d : detailViews())
            if (db::Cursor* c = f->session().cursor(d)) c->clear();
    } else if (potom && pviewdbf) {
        requeryDetails(f->session(), detailViews());
    }
    f->refresh();
    onoffcmd(kInputSet);
    if (FPointer* p = f->pointer()) p->setAllEnabled(false);
    // Comes last because it looks at which boxes are open in the new mode.
    focusGetkey();
}

void CmdMenu::doEdit() {
    StdForm* f = form();
    if (!f) return;
    // No record shown (an empty file, the last one deleted): there is nothing to edit.
    if (db::Cursor* h = psqlview ? nullptr : header(); h && h->eof()) {
        msgbox(zhEn(QStringLiteral("W目前沒有資料,無法輸入"), QStringLiteral("WThere is no record to type into")));
        return;
    }
    f->setCondflag(kEditing);
    // With the flag down, an undo goes back to the record number it started from instead of the
    // last record.
    f->pNewflag = false;
    f->refresh();
    onoffcmd(kInputSet);
    if (FPointer* p = f->pointer()) p->setAllEnabled(false);
    focusGetkey();
}

// Query and print differ only in the hook. Every button, close and adjust included, is shut while
// it runs, so no second action can start from the bar; an empty hook simply passes through to the
// idle set.
void CmdMenu::doQueryOrPrint(const std::function<void()>& hook) {
    StdForm* f = form();
    if (!f) return;
    f->setCondflag(kIdle);
    f->pNewflag = false;
    onoffcmd({"N0", "S0", "E0", "D0", "I0", "A0", "P0", "C0"});
    if (hook) hook();
    setIdle();
}

db::DocumentSave composeDocumentSave(db::Database& db, db::Cursor& header, const QString& key, bool overwrite,
                                     const QVector<SavedLines>& lines, db::SaveHooks hooks) {
    // A question a posting raises under the lock is put to the clerk by default.
    if (!hooks.ask) hooks.ask = [](const QString& question) { return msgbox(question) == kYes; };
    db::DocumentSave save(db, header, std::move(hooks));
    // A key name the header has no such field for is not passed on, and save.key keeps its
    // default.
    if (header.fieldIndex(key) >= 0) save.key = key;
    save.overwrite = overwrite;
    for (const SavedLines& l : lines) save.addLines(*l.cursor, l.keys, l.slot);
    return save;
}

// The bar's save or delete of the current document: the header, and with lines
// every named detail view in its slot of the result code.
db::DocumentSave CmdMenu::documentSave(const db::SaveHooks& hooks, bool withLines) const {
    // Form and header are used below without a test, so the caller must have checked both, as
    // doSave and doDelete do.
    StdForm* f = form();
    // A document another workstation saved or deleted since it was read is refused
    // by its version, lines or none; with lines the header's fields are then written
    // as they are (unless the window says otherwise), a single record also fails on
    // any change made to it since it was read.
    QVector<SavedLines> lines;
    if (withLines)
        for (int i = 0; i < int(pitemtable.size()); ++i) {
            // The loop runs over pitemtable itself, not detailViews(), so that a blank entry still
            // uses up its slot and the result codes keep pointing at the right view.
            const QString alias = pitemtable[i].trimmed();
            if (db::Cursor* c = alias.isEmpty() ? nullptr : f->session().cursor(alias))
                lines.push_back({c, lineKeys.value(alias), i});
        }
    return composeDocumentSave(f->database(), *header(), pmainfield, overwriteHeader.value_or(potom), lines, hooks);
}

QString saveFailureText(const db::SaveOutcome& r, const QString& failed, const QString& action) {
    // The window's own failure text is used only for a real failure. A refusal, or a window
    // without such a text, gets the general wording. The cause is logged and added on a new line
    // only when the databases reported errors. An empty result means there is nothing to say, and
    // doSave then shows no message.
    if (r.ok || r.refused || failed.isEmpty()) return db::failedText(r, r.errors.isEmpty() ? QString() : loggedCause(action, r));
    return failed + (r.errors.isEmpty() ? QString() : "\n" + loggedCause(action, r));
}

void CmdMenu::doSave() {
    if (psqlview) return serverSave();
    StdForm* f = form();
    db::Cursor* h = header();
    if (!f || !h) return;
    db::DataSession& s = f->session();
    db::DataSession::SelectGuard guard(s);
    s.select(ptablename);
    // Lines are written whenever potom is set, with or without pviewdbf; that second flag decides
    // below whether they are read again.
    const db::SaveOutcome r = documentSave(saveHooks, potom).save();
    if (!r.ok) {
        // The typed document stays on screen, still being added or edited. The cause
        // in words; what the databases said goes to the error log.
        if (const QString said = saveFailureText(r, saveTexts.failed, actionCaption(button(Save))); !said.isEmpty()) msgbox(said);
        f->refresh();
        return;
    }
    if (potom && pviewdbf) requeryDetails(s, detailViews());
    afterSave();
}

// Needs a form, which doSave has tested. The mode is still the one the document was typed in and
// decides whether a yes opens another new document or the same one for editing. After an edit the
// question comes only with askAfterEdit, and the setting noContinueQuestion "1" drops it
// altogether.
void CmdMenu::afterSave() {
    StdForm* f = form();
    const int mode = f->condflag();
    const QString own = mode == kAdding ? saveTexts.continueAdding : saveTexts.continueEditing;
    const QString question =
        !own.isEmpty() ? own : zhEn(QStringLiteral("Y存檔完畢!是否繼續"), QStringLiteral("YSave success! To continue"));
    // The question stands over the document as it was stored: its number, totals and lines.
    if (!leaving_) f->refresh();
    if (!leaving_ && sysmark::noContinueQuestion() != "1" && (mode == kAdding || saveTexts.askAfterEdit) &&
        msgbox(question) == kYes && (mode == kAdding || mode == kEditing)) {
        // This click sets the mode and the buttons itself, so the return skips the idle steps
        // below, which would close the document just opened.
        click(mode == kAdding ? New : Edit);
        return;
    }
    f->setCondflag(kIdle);
    f->pNewflag = false;
    setIdle();
    onoffpor({"ALL"});
    f->refresh();
}

// Goes through click so that the focused box is stored and a window's own save handler is used.
// leaving_ makes afterSave skip its refresh and question. A click returns nothing, so success is
// read from the form: unsaved input still there, or no form, gives false.
bool CmdMenu::saveToLeave() {
    leaving_ = true;
    click(Save);
    leaving_ = false;
    StdForm* f = form();
    return f && !f->hasUnsavedInput();
}

// With pdelask off the delete goes ahead unasked. A window's own question takes the place of the
// general one.
bool CmdMenu::askDelete() {
    if (pdelask && !saveTexts.deleteQuestion.isEmpty()) return msgbox(saveTexts.deleteQuestion) == kYes;
    if (pdelask)
        return Interaction::current().ask({englishTexts() ? QStringLiteral("Message window") : QStringLiteral("訊息視窗"),
                                           zhEn(QStringLiteral("是否確定刪除?"), QStringLiteral("Are you sure you deleted?")),
                                           Buttons::YesNo, Icon::Question, 2}) == kYes;
    return true;
}

void CmdMenu::doDelete() {
    if (psqlview) return serverDelete();
    StdForm* f = form();
    db::Cursor* h = header();
    if (!f || !h) return;
    db::DataSession& s = f->session();
    f->setCondflag(kDeleting);
    f->pNewflag = false;
    onoffcmd({"N0", "S0", "E0", "D0", "I0", "A0", "P0", "C0"});
    if (askDelete() && !h->eof()) {
        // Lines are removed only if pviewdbf is set as well, which is narrower than in doSave,
        // where potom alone is enough.
        const bool lines = potom && pviewdbf;
        s.select(ptablename);
        const db::SaveOutcome r = documentSave(deleteHooks, lines).remove();
        FPointer* p = f->pointer();
        if (r.ok) {
            if (h->eof()) {
                if (pviewdbf) h->requery();
                h->goBottom();
                if (p) p->onoffpor({"T1", "B1", "N0", "E0"});
            } else {
                if (lines) {
                    // The key of the record the cursor now stands on is noted before the requery,
                    // which reads the rows anew. If that is document 103 after deleting 102, the
                    // bar looks for 103 again and falls back to the last record if it is gone.
                    const QVariant key = h->value(pmainfield);
                    h->requery();
                    const db::FieldDef& kf = h->field(pmainfield);
                    if (!h->locate([&](const db::Cursor& c) { return compareFieldValues(kf, c.value(pmainfield), key) == 0; }))
                        h->goBottom();
                }
                if (p) p->onoffpor({"ALL"});
            }
            if (lines) requeryDetails(s, detailViews());
            s.select(ptablename);
        } else {
            // The remove has put the rows back as they were read.
            const QString cause = r.errors.isEmpty() ? QString() : "\n" + loggedCause(actionCaption(button(Delete)), r);
            // A failure shows the window's delete text, else its save text, else the general one,
            // followed by the cause. A refusal shows only its own message, and nothing if that is
            // empty.
            if (!r.refused)
                msgbox((!saveTexts.deleteFailed.isEmpty() ? saveTexts.deleteFailed
                        : !saveTexts.failed.isEmpty()
                            ? saveTexts.failed
                            : zhEn(QStringLiteral("S存檔不成功!請重存!"), QStringLiteral("SSave unsuccessful re-deposit!"))) +
                       cause);
            else if (!r.message.isEmpty()) msgbox(r.message);
            h->goBottom();
            if (lines) requeryDetails(s, detailViews());
        }
    }
    // Reached after a no as well: the mode and the buttons were changed before the question, so
    // both must be put back here.
    f->refresh();
    setIdle();
    f->setCondflag(kIdle);
}

void CmdMenu::doUndo() {
    StdForm* f = form();
    db::Cursor* h = header();
    if (!f || !h) return;
    db::DataSession& s = f->session();
    s.select(ptablename);
    const bool keyed = psqlview || f->pcsview;
    const bool lines = potom && (pviewdbf || keyed);
    // Noted before the revert, which may move the cursor or drop the appended row. An edit begun
    // on record 12 returns to 12, or to the last record if go(12) fails.
    const int recno = h->recno();
    h->revertAll();
    if (lines)
        for (const QString& d : detailViews())
            if (db::Cursor* c = s.cursor(d)) c->revertAll();
    f->setCondflag(kUndoing);
    if (keyed) {
        serverUndoPlace();
    } else {
        if (f->pNewflag) h->goBottom();
        else if (!h->go(recno)) h->goBottom();
        if (lines) requeryDetails(s, detailViews());
    }
    f->setCondflag(kIdle);
    // Logged before the refresh, which fills the key box from the record gone back to.
    formLogIfPresent(f->windowTitle(), keyBoxValue(), "abortbtn");
    f->refresh();
    setIdle();
    if (FPointer* p = f->pointer()) p->setAllEnabled(true);
    focusGetkey();
}

void CmdMenu::doAdjust() {
    if (StdForm* f = form()) openAdjust(*f);
}

void CmdMenu::doClose() {
    StdForm* f = form();
    if (!f) return;
    // Logged before release(), since the entry needs the form's title and key box; the form must
    // not be used after that call.
    formLogIfPresent(f->windowTitle(), keyBoxValue(), "closebtn");
    f->release();
}

}  // namespace zv::fw
