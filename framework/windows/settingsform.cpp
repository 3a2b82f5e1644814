/*
 * Binds the boxes of a tabbed window to positions of the settings strings, to environment
 * variables and to counter records, as a table of specs declares them. The constructor builds the
 * controls, files them by name and then shows each source; applySettings() later walks the same
 * specs and writes the built values back into memory. commitSettings() puts a snapshot around such
 * a change, so that a failed file write can be undone. Counters stay outside that path and are
 * written when their box is left.
 */
#include "framework/windows/settingsform.h"

#include "framework/controls/guard.h"

#include "services/env.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/numbering.h"
#include "services/settings.h"
#include "services/text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace zv::fw {

// Positions count from 1 and both ends belong to the run: "2/180-187" gives suffix "2", pos 180,
// len 8, and "1/31" gives pos 31, len 1. A letter is lowered, so "A/5" and "a/5" name the same
// string. Callers test for the empty suffix to learn that the source is of another kind.
MarkRun markRun(const QString& source) {
    static const QRegularExpression re(QStringLiteral("^([0-9a-jA-J])/(\\d+)(?:-(\\d+))?$"));
    const auto m = re.match(source.trimmed());
    if (!m.hasMatch()) return {};
    const int from = m.captured(2).toInt();
    const int to = m.captured(3).isEmpty() ? from : m.captured(3).toInt();
    // toInt() answers 0 for a number too large for an int, so such a source is turned away here
    // together with position 0 and a reversed run like "1/9-5".
    if (from < 1 || to < from) return {};
    return {m.captured(1).toLower(), from, to - from + 1};
}

namespace {

bool isVariable(const QString& source) { return source.startsWith("_x"); }
// showSetting() and applySettings() ask this before isVariable(), so a variable's name must not
// contain a dot.
bool isCounter(const QString& source) { return source.contains('.'); }

QString readMark(const MarkRun& r) { return r.suffix == "1" ? getmark(r.pos, r.len) : getNmark(r.suffix, r.pos, r.len); }

// A one-digit setting as an index: a blank or any other character is 0.
int digitOf(const QString& v) { return !v.isEmpty() && v[0] >= '0' && v[0] <= '9' ? v[0].digitValue() : 0; }

// Stricter than digitOf(), which reads a blank as 0 and "12" as 1: only here does a blank differ
// from a stored "0".
bool isDigit(const QString& v) { return v.size() == 1 && v[0] >= '0' && v[0] <= '9'; }

}  // namespace

// Uses the same fallbacks as showSetting(), and the two must stay alike. With three options a
// stored "5" becomes "0"; with a spinner from 2 to 6 a blank becomes "2" and an "8" becomes "6".
// Only memory changes here.
bool settleShownSettings(const QVector<SettingsPageSpec>& pages) {
    bool changed = false;
    for (const SettingsPageSpec& page : pages)
        for (const SettingSpec& s : page.settings) {
            if (!s.saved || (s.control != SettingControl::Option && s.control != SettingControl::Spin)) continue;
            const MarkRun r = markRun(s.source);
            // Variables and counters drop out here as well, since markRun() gives them no suffix.
            if (r.suffix.isEmpty() || r.len != 1) continue;
            const QString stored = readMark(r);
            QString shown;
            if (s.control == SettingControl::Option && (!isDigit(stored) || digitOf(stored) >= s.options.size()))
                shown = QStringLiteral("0");
            else if (s.control == SettingControl::Spin &&
                     (!isDigit(stored) || std::clamp(digitOf(stored), s.minimum, s.maximum) != digitOf(stored)))
                shown = QString::number(std::clamp(digitOf(stored), s.minimum, s.maximum));
            // Still empty when the stored digit is one the box can show; that position is not
            // written and does not count as a change.
            if (shown.isEmpty()) continue;
            setmark(r.suffix, r.pos, 1, shown);
            changed = true;
        }
    return changed;
}

namespace {

// The page widget that holds a page's settings, inside the tab's scroll area.
QWidget* scrolledPage(QWidget* tab) {
    auto* scroll = new FittingScroll(tab);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    auto* l = new QVBoxLayout(tab);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(scroll);
    return page;
}

}  // namespace

// Each setting takes three grid columns: caption, box and hint. The second setting of a row
// therefore has its caption in column 3 and its box in column 4.
SettingsForm::SettingsForm(const QString& name, const QString& caption, const QVector<SettingsPageSpec>& pages, QWidget* parent)
    : StdForm(name, caption, false, parent) {
    auto* layout = new QVBoxLayout(form1());
    pages_ = new StdPage(form1(), "Stdpage1", 0);
    layout->addWidget(pages_);
    for (const SettingsPageSpec& p : pages) {
        QWidget* page = scrolledPage(pages_->addPage(p.caption));
        auto* grid = new QGridLayout(page);
        grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        grids_ << grid;
        int row = -1, column = 0;
        for (int i = 0; i < p.settings.size(); ++i) {
            const SettingSpec& s = p.settings[i];
            // The first setting of a page opens row 0 even when it asks for the same row, as there
            // is none before it.
            if (s.sameRow && row >= 0) {
                ++column;
            } else {
                ++row;
                column = 0;
            }
            QWidget* c = makeControl(page, s);
            if (s.control == SettingControl::Note) {
                // A note heads its row in the caption column (across the page when
                // alone on it); the notes beside it head the columns of the boxes.
                const bool alone = i + 1 == p.settings.size() || !p.settings[i + 1].sameRow;
                // A span of -1 reaches to the grid's right edge. For the notes beside the first,
                // column 1 gives grid column 1 and column 2 gives 4, which are the box columns of
                // the first and second setting in the rows below.
                if (column == 0) grid->addWidget(c, row, 0, 1, alone ? -1 : 1);
                else grid->addWidget(c, row, (column - 1) * 3 + 1);
                // Notes are filed like the boxes so that control() and rowOf() find them; with an
                // empty source, showSetting() leaves them as they are.
                controls_.insert(s.name, c);
                rows_.insert(s.name, row);
                specs_ << s;
                continue;
            }
            // A check box carries its caption itself, so a label would show it twice.
            if (s.control != SettingControl::Check && !s.caption.isEmpty())
                grid->addWidget(new QLabel(s.caption, page), row, column * 3);
            grid->addWidget(c, row, column * 3 + 1, Qt::AlignLeft);
            if (!s.hint.isEmpty()) grid->addWidget(new QLabel(s.hint, page), row, column * 3 + 2);
            controls_.insert(s.name, c);
            rows_.insert(s.name, row);
            specs_ << s;
        }
        // columnCount() is one past the last column in use; that empty column takes the spare
        // width and the boxes keep together on the left.
        grid->setColumnStretch(grid->columnCount(), 1);
    }
    bar_ = new QHBoxLayout;
    bar_->addStretch();
    layout->addLayout(bar_);
    setCondflag(kEditing);  // a settings window edits from the moment it opens
    // Has to come last: it walks specs_ and looks the boxes up in controls_, both filled by the
    // loop above.
    loadSettings();
}

// Only creates the control; the constructor places it in the grid. Text, Password and Counter
// leave the switch and share the line edit built below it.
QWidget* SettingsForm::makeControl(QWidget* page, const SettingSpec& s) {
    switch (s.control) {
    case SettingControl::Option: {
        auto* o = new OpKey(page, s.name);
        o->setOptions(s.options);
        return o;
    }
    case SettingControl::Spin: {
        auto* sp = new Spin(page, s.name);
        sp->setRange(s.minimum, s.maximum);
        return sp;
    }
    case SettingControl::Check: {
        auto* ch = new ChkBox(page, s.name);
        ch->setText(s.caption);
        return ch;
    }
    case SettingControl::Note: {
        auto* l = new QLabel(s.caption, page);
        l->setObjectName(s.name);
        return l;
    }
    case SettingControl::Text:
    case SettingControl::Password:
    case SettingControl::Counter: break;
    }
    auto* e = new BoundLineEdit(page, s.name);
    const MarkRun r = markRun(s.source);
    // A run takes as many characters as it has positions, so "2/180-187" allows 8. Variables and
    // counters have no run to measure and get 30 and 15.
    const int width = r.len > 0 ? r.len : isVariable(s.source) ? 30 : 15;
    e->setMaxLength(width);
    // As wide as what the run holds, so the clerk sees how much fits.
    e->setFixedWidth(e->fontMetrics().averageCharWidth() * (std::min(width, 40) + 4));
    if (s.control == SettingControl::Password) e->setEchoMode(QLineEdit::Password);
    // The lambda copies the spec because `s` refers into the caller's table, which need not live
    // as long as the window. Enter also ends the editing, so the signal can come more than once
    // for one entry; leaveCounter() ignores an unchanged number.
    if (s.control == SettingControl::Counter)
        connect(e, &QLineEdit::editingFinished, this, [this, s] { guarded(this, s.caption, [&] { leaveCounter(s); }); });
    return e;
}

// Buttons stand in the order of the calls, pushed to the right by the stretch the constructor put
// first.
SCmdBtn* SettingsForm::addBarButton(const QString& name, const QString& caption) {
    auto* b = new SCmdBtn(form1(), name, caption);
    bar_->addWidget(b);
    return b;
}

void SettingsForm::addConfirmAndQuit(const std::function<bool()>& save) {
    SCmdBtn* ok = addBarButton("Command1", QStringLiteral("確定"));
    // Kept in quit_ for keyPressEvent(); a window that never calls this function leaves Escape to
    // StdForm.
    SCmdBtn* quit = quit_ = addBarButton("Command2", QStringLiteral("取消"));
    connect(ok, &QPushButton::clicked, this, [this, save] {
        guarded(this, QStringLiteral("確定"), [&] {
            if (save()) release();
        });
    });
    onAction(quit, &QPushButton::clicked, this, [this] { release(); });
}

void SettingsForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && quit_ && quit_->isEnabled()) {
        // Clicks the button instead of closing directly, so Escape runs whatever is connected to
        // it.
        quit_->click();
        return;
    }
    StdForm::keyPressEvent(e);
}

// Reads the source by its kind, then fills the box by the type of its widget. A source of no known
// kind leaves the box untouched.
void SettingsForm::showSetting(const SettingSpec& s) {
    QWidget* c = controls_.value(s.name);
    QString stored;
    // "rcseqno.rsseqno" splits at the first dot into the table "rcseqno" and the field "rsseqno".
    if (isCounter(s.source)) stored = counterNumber(s.source.section('.', 0, 0), s.source.section('.', 1));
    else if (isVariable(s.source)) stored = env().text(s.source);
    else if (const MarkRun r = markRun(s.source); !r.suffix.isEmpty()) stored = readMark(r);
    else return;
    if (auto* o = qobject_cast<OpKey*>(c)) {
        const int i = digitOf(stored);
        // The buttons count from 1 and the stored digits from 0: with three options a stored "2"
        // selects button 3, while a "7" falls back to button 1.
        o->setValue(i < s.options.size() ? i + 1 : 1);
    } else if (auto* sp = qobject_cast<Spin*>(c)) {
        sp->setValue(std::clamp(digitOf(stored), s.minimum, s.maximum));
    } else if (auto* ch = qobject_cast<ChkBox*>(c)) {
        ch->setChecked(stored.startsWith('1'));
    } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
        // Leading blanks as stored; the filling blanks would leave no room to type.
        e->setText(text::rtrim(stored));
    }
}

// Overwrites whatever has been typed in the boxes and not yet applied.
void SettingsForm::loadSettings() {
    for (const SettingSpec& s : specs_) showSetting(s);
}

// The reverse of showSetting(). An unknown name or a note gives an empty text, as a cast of a null
// or unrelated widget yields null.
QString SettingsForm::builtValue(const QString& name) const {
    QWidget* c = controls_.value(name);
    // Button 3 gives "2"; the lower bound turns a value of 0 into "0" instead of "-1".
    if (auto* o = qobject_cast<OpKey*>(c)) return QString::number(std::max(0, o->value() - 1));
    if (auto* sp = qobject_cast<Spin*>(c)) return QString::number(sp->value() % 10);
    if (auto* ch = qobject_cast<ChkBox*>(c)) return ch->isChecked() ? "1" : "0";
    if (auto* e = qobject_cast<QLineEdit*>(c)) return e->text().trimmed();
    return {};
}

// Boxes are written in the order of the table, so where two saved runs overlap the later one wins.
void SettingsForm::applySettings() {
    for (const SettingSpec& s : specs_) {
        if (!s.saved || s.control == SettingControl::Note || isCounter(s.source)) continue;
        const QString v = builtValue(s.name);
        if (isVariable(s.source)) {
            env().set(s.source, v);
        } else if (const MarkRun r = markRun(s.source); !r.suffix.isEmpty()) {
            setmark(r.suffix, r.pos, r.len, v);  // padded with blanks or cut to the run
        }
    }
}

bool SettingsForm::commitSettings(const QStringList& variables, const std::function<void()>& build) {
    Environment& e = env();
    QHash<QString, QByteArray> marks;
    // The strings are kept whole, so `build` may change any position in them. A variable is
    // restored only if a box is bound to it or the caller lists it in `variables`.
    for (const QString& suffix : Environment::markSuffixes()) marks.insert(suffix, e.mark(suffix));
    QStringList names = variables;
    for (const SettingSpec& s : specs_)
        if (isVariable(s.source)) names << s.source;
    QHash<QString, QVariant> values;
    for (const QString& n : names) values.insert(n, e.get(n));
    // Must follow both snapshots, or a failed write would restore the new values.
    build();
    const SettingsFileResult r = saveSettingsFile(Runtime::instance().path("sysinit.ovl"));
    if (r.ok) return true;
    // Memory is put back before the message is shown, so the old values are in force while it
    // stands.
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) e.setMark(it.key(), it.value());
    for (auto it = values.cbegin(); it != values.cend(); ++it) e.set(it.key(), it.value());
    msgbox("W" +
           zhEn(QStringLiteral("設定檔無法存檔,參數未變更:"),
                QStringLiteral("The settings file could not be written; nothing was changed: ")) +
           r.error);
    return false;
}

void SettingsForm::leaveCounter(const SettingSpec& s) {
    auto* e = qobject_cast<QLineEdit*>(controls_.value(s.name));
    const QString table = s.source.section('.', 0, 0), field = s.source.section('.', 1);
    // Passing through the box without a change must not write the counter.
    if (!e || e->text().trimmed() == counterNumber(table, field).trimmed()) return;
    setCounterNumber(table, field, e->text());  // a refusal has had its message
    // Reads the counter back, so the box shows the number in force whether the new one was taken
    // or refused.
    showSetting(s);
}

void SettingsForm::init(const QVariantList& args) {
    StdForm::init(args);
    // A third argument names the page shown first.
    if (args.size() > 2) {
        // Pages count from 1. An argument that is no number becomes 0 and leaves the current page
        // alone.
        const int page = args[2].toInt();
        if (page >= 1 && page <= pages_->count()) pages_->setCurrentIndex(page - 1);
    }
    // Held to the screen, title bar included, so the confirm button stays in sight.
    if (const QScreen* s = screen()) {
        // Two text heights are set aside for the title bar. Width and height are limited
        // separately: a hint of 900 by 1200 in a room of 1900 by 1000 gives 900 by 1000.
        const QSize room = s->availableGeometry().size() - QSize(0, 2 * fontMetrics().height());
        resize(sizeHint().boundedTo(room));
    }
}

}  // namespace zv::fw
