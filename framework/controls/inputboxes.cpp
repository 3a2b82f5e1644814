/*
 * Turns focus changes, double-clicks and edits in the free-text boxes into keyboard layout
 * switches, picks and stored values. Each box reads its switches from an InputSettings object at
 * the moment of the event, so a window may change them at any time. A double-click runs a picker,
 * and its answer replaces the text and marks the box as modified. For the memo box that mark is
 * what commit() looks at when the focus leaves. The calendar offered for date picks is built here
 * too, and hands its date back through answer().
 */
#include "framework/controls/inputboxes.h"

#include "framework/controls/phrases.h"
#include "framework/controls/stdforms.h"

#include "services/formats.h"
#include "services/interaction.h"
#include "services/keyboard.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QCalendarWidget>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace zv::fw {

namespace {

// The shared group of the phrase pick; the labelled box keeps the Chinese name in
// English mode too.
QString sharedGroup(BoxKind k) {
    return k == BoxKind::Labelled ? QStringLiteral("共用片語") : zhEn(QStringLiteral("共用片語"), QStringLiteral("Common"));
}

// The braces fill PhrasePick by position, so their order must match its fields: with the default
// settings the last two become 5 rows and 20 columns.
PhrasePick phrasePickOf(const InputSettings& s, BoxKind kind, const QString& group) {
    PhrasePick p{group.trimmed(), sharedGroup(kind), s.plookform, s.pshowform, s.pshowrow, s.pshowcol};
    p.server = s.psqlquery;
    p.table = s.pphrasetable;
    // The function is called at each pick, so the limit follows the current value; calling an
    // unset std::function would throw, hence the test.
    if (kind == BoxKind::Labelled && s.prefdata) p.refdata = s.prefdata();
    // The labelled box says its failure in Chinese in both cases.
    p.englishFailure = kind != BoxKind::Labelled;
    return p;
}

// Phonetic input while in the box, US English again after it.
void switchLayout(const InputSettings& s, bool entering) {
    // Both the box's own switch and the workstation setting "!" are needed; otherwise the layout
    // is left alone.
    if (s.pimemode7 && sysmark::switchKeyboardLayouts() == "!")
        ActivateKeyboardLayout(entering ? kLayoutChineseTaiwan : kLayoutUsEnglish, 0);
}

// The system's open-file dialog; "" when cancelled.
QString chooseFile(QWidget* parent) {
    QFileDialog d(parent);
    d.setFileMode(QFileDialog::ExistingFile);
    if (Interaction::current().exec(d, "getfile") != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().first();
}

class Calendar : public PickWindow {
public:
    Calendar(const QDate& d, QWidget* parent)
        : PickWindow("zvcalendar", zhEn(QStringLiteral("日期選擇"), "Calendar"), false, parent) {
        auto* layout = new QVBoxLayout(form1());
        calendar_ = new QCalendarWidget(form1());
        calendar_->setObjectName("Calendar1");
        // The range is set before the date, because a selected date has to lie within it. Without
        // a valid date the widget stays on today.
        calendar_->setDateRange(kFirstDate, kLastDate);
        if (d.isValid()) calendar_->setSelectedDate(d);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, form1());
        layout->addWidget(calendar_);
        layout->addWidget(buttons);
        // A double-click or Enter on a day accepts at once, without the OK button.
        connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    // Cancelling gives a null date, which doubleClickPick() takes as no choice, so the box keeps
    // its text.
    QVariant answer() const override { return result() == QDialog::Accepted ? calendar_->selectedDate() : QDate(); }

private:
    QCalendarWidget* calendar_;
};

}  // namespace

std::unique_ptr<PickWindow> makeCalendar(const QVariantList& args, QWidget* parent) {
    // value(0) yields an invalid variant for an empty list, so a call without arguments opens on
    // today.
    return std::make_unique<Calendar>(args.value(0).toDate(), parent);
}

// ---------------------------------------------------------------- InputLine

InputLine::InputLine(QWidget* parent, const QString& name, InputSettings& settings, BoxKind kind)
    : BoundLineEdit(parent, name), s_(settings), kind_(kind) {}

// A labelled box uses its own caption as the phrase group: a GetKey left at its default caption
// looks in group "欄位說明". Otherwise the group is pselectcap.
QString InputLine::group() const {
    if (auto* g = qobject_cast<GetKey*>(parentWidget()); g && kind_ == BoxKind::Labelled) return g->label1()->text().trimmed();
    return s_.pselectcap.trimmed();
}

// The switches are tried in the order phrase, calendar, picture, spreadsheet, and the first one
// that is on wins; the last two count only for the labelled box. `picked` stays unset when the
// text is to be left as it is.
void InputLine::doubleClickPick() {
    StdForm* f = formOf(this);
    if (!f || isReadOnly()) return;
    std::optional<QString> picked;
    const bool labelled = kind_ == BoxKind::Labelled;
    if (s_.penablephrase) {
        picked = pickPhrase(this, text(), phrasePickOf(s_, kind_, group()));
    } else {
        db::DataSession::SelectGuard guard(f->session());
        if (s_.penablecalendar) {
            const QDate d = runPick(s_.pcalenform, {value()}, this).toDate();
            if (d.isValid()) picked = dtoc(d);
        } else if (labelled && s_.penablephoto) {
            QString path = text().trimmed();
            // A path already in the box goes straight to the viewer; the file dialog appears only
            // for a blank box.
            if (path.isEmpty()) path = chooseFile(this);
            const QVariant a = runPick(s_.pphotoform, {path, s_.pshowrow, s_.pshowcol, s_.pphotostype}, this);
            if (a.isValid() && a.toString().trimmed() != kNoShow) picked = a.toString().trimmed();
        } else if (labelled && s_.penableexcel) {
            QString file = text().trimmed();
            if (file.isEmpty()) file = chooseFile(this);
            // fromLocalFile keeps a drive letter such as "C:" from being read as a URL scheme.
            if (!file.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(file));
            picked = file;
        } else {
            return;
        }
        setFocus(Qt::OtherFocusReason);
    }
    if (!picked) return;
    // setText clears the modified flag of a line edit, so the flag has to be set after it.
    setText(*picked);
    setModified(true);
}

void InputLine::focusInEvent(QFocusEvent* e) {
    BoundLineEdit::focusInEvent(e);
    switchLayout(s_, true);
}

void InputLine::focusOutEvent(QFocusEvent* e) {
    switchLayout(s_, false);
    BoundLineEdit::focusOutEvent(e);
}

void InputLine::mouseDoubleClickEvent(QMouseEvent* e) {
    // Must list the same switches as doubleClickPick(); with none on, or in a read-only box, the
    // double-click keeps its normal effect of selecting a word.
    const bool any =
        s_.penablephrase || s_.penablecalendar || (kind_ == BoxKind::Labelled && (s_.penablephoto || s_.penableexcel));
    if (any && !isReadOnly()) doubleClickPick();
    else BoundLineEdit::mouseDoubleClickEvent(e);
}

void InputLine::contextMenuEvent(QContextMenuEvent* e) {
    e->accept();
    showEditMenu(this, e->globalPos());
}

// The InputSettings base is built before the members, so the inner box receives a reference to
// finished settings.
GetKey::GetKey(QWidget* parent, const QString& name, const QString& caption)
    : QWidget(parent), label_(new QLabel(caption, this)), text_(new InputLine(this, "Text1", *this, BoxKind::Labelled)) {
    setObjectName(name);
    placeCaptionAndBox(this, label_, text_);
}

// Here the InputLine base is built before the InputSettings base, so the InputLine constructor may
// only keep the reference and must not read a setting through it.
STextBox::STextBox(QWidget* parent, const QString& name) : InputLine(parent, name, *this, BoxKind::Bare) {}

// ---------------------------------------------------------------- TextGet

TextGet::TextGet(QWidget* parent, const QString& name) : QPlainTextEdit(parent) {
    setObjectName(name);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of typing a tab, and leaving this way stores the
    // text.
    setTabChangesFocus(true);
}

void TextGet::showValue(const QVariant& v) {
    const QSignalBlocker block(this);
    setPlainText(v.toString());
    // Text that was only loaded counts as unchanged, so commit() will not write it back.
    document()->setModified(false);
}

void TextGet::setInputAllowed(bool allowed) {
    setReadOnly(!allowed);
    // NoFocus also takes a locked box out of the tab order and stops clicks from entering it.
    setFocusPolicy(allowed ? Qt::StrongFocus : Qt::NoFocus);
    if (!allowed && hasFocus()) clearFocus();
}

// An unchanged or unbound box has nothing to store and reports success. Otherwise the result is
// that of the store, taken before the window is refreshed.
bool TextGet::commit() {
    if (!document()->isModified() || controlSource().isEmpty()) return true;
    const bool ok = store(this, toPlainText());
    if (StdForm* f = formOf(this)) f->refresh();
    document()->setModified(false);
    return ok;
}

void TextGet::phrasePick() {
    if (isReadOnly()) return;
    if (const auto v = pickPhrase(this, toPlainText(), phrasePickOf(*this, BoxKind::Memo, pphrasefilter))) {
        // The answer is the whole new text, not just the phrase. setPlainText resets the modified
        // flag and puts the cursor at the start, so both are set again afterwards.
        setPlainText(*v);
        document()->setModified(true);
        moveCursor(QTextCursor::End);
    }
}

void TextGet::focusInEvent(QFocusEvent* e) {
    QPlainTextEdit::focusInEvent(e);
    // The lock is worked out again on each entry, before the layout switch that depends on it.
    setReadOnly(!inputAllowedFor(this));
    if (!isReadOnly()) switchLayout(*this, true);
}

void TextGet::focusOutEvent(QFocusEvent* e) {
    if (!isReadOnly()) switchLayout(*this, false);
    // Permission is asked anew here rather than taken from the read-only flag, so text is stored
    // only if the window still allows input.
    if (inputAllowedFor(this)) commit();
    QPlainTextEdit::focusOutEvent(e);
}

void TextGet::keyPressEvent(QKeyEvent* e) {
    // Function keys are offered to the shared handler first; the editor sees only what that does
    // not take.
    if (!handleFunctionKey(this, e)) QPlainTextEdit::keyPressEvent(e);
}

void TextGet::mouseDoubleClickEvent(QMouseEvent* e) {
    if (penablephrase && !isReadOnly()) phrasePick();
    else QPlainTextEdit::mouseDoubleClickEvent(e);
}

void TextGet::contextMenuEvent(QContextMenuEvent* e) {
    e->accept();
    showEditMenu(this, e->globalPos());
}

}  // namespace zv::fw
