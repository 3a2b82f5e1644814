/*
 * Turns a declared document window into a working one: it connects boxes, grids and buttons to the
 * declared copies, rules and derivations, and steers New and the save. Input events, button rules
 * and clicks funnel into `run`, which loops over `pass`; `pass` gathers the names of what changed
 * as causes and hands them to `deriveFrom`. Rules share one Document, which collects changed names
 * and a focus request; both are taken from it and cleared at set points, so order matters. Events
 * arriving during a pass are queued and handled by the same loop before the window is refreshed.
 */
#include "framework/document/documentspec.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/pickers.h"
#include "framework/controls/xbrowse.h"
#include "framework/controls/guard.h"
#include "framework/windows/querywindow.h"

#include "services/env.h"
#include "services/messages.h"
#include "services/numbering.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSet>

namespace zv::fw {

namespace {

// Everything after the first dot: "ctm.ctmno" gives "ctmno", and a source without a dot gives an
// empty text, which `datePicked` reads as no field.
QString sourceField(const QString& source) { return source.section('.', 1); }

// A picker's answer as it is stored: a text trimmed, a window that chose nothing blank.
QVariant answerValue(const QVariant& v) {
    // Only texts go through `answerText`; a date or a number keeps its type, so `blankAnswer` can
    // still test a date as a date.
    if (v.metaType() == QMetaType::fromType<QString>()) return answerText(v);
    return v;
}

// Runs its rule each time a box is left, as the clerk leaves it (a popup or another
// window taking the focus is not leaving), once the box has stored what it holds.
class LeaveWatch : public QObject {
public:
    // The box is the QObject parent, so the watch is deleted with it and needs no owner elsewhere.
    LeaveWatch(QLineEdit* box, QWidget* window, std::function<void()> rule)
        : QObject(box), window_(window), rule_(std::move(rule)) {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // False on both paths lets the box handle the event itself. A filter sees the event before
        // its target does, which is why the rule is handed to `later` and not called here.
        if (e->type() != QEvent::FocusOut) return false;
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            later(window_, window_->windowTitle(), rule_);
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> rule_;
};

// Decides whether a picker brought anything back; `pick` uses it for the choice as a whole and
// again for each answer.
bool blankAnswer(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return true;
    // A variant can be valid and still hold an invalid date, so dates are tested by their own
    // validity.
    if (v.metaType() == QMetaType::fromType<QDate>()) return !v.toDate().isValid();
    return answerText(v).isEmpty();
}

// Whether a cause (a field entered or derived, or a line view whose lines changed)
// sets off a dependency.
bool dependsOn(const QStringList& dependencies, const QSet<QString>& causes, QString& cause) {
    // The first dependency in declared order that matches decides the cause given to the rule,
    // even when several match.
    for (const QString& d : dependencies) {
        if (causes.contains(d)) {
            cause = d;
            return true;
        }
        if (!d.endsWith(".*")) continue;
        // Only the star is cut off: "roitem_v.*" becomes "roitem_v.", which matches
        // "roitem_v.gamount" but neither the bare view name "roitem_v" nor a field of a view
        // called "roitem_v2".
        const QString view = d.chopped(1);
        for (const QString& c : causes)
            if (c.startsWith(view)) {
                // The set has no order, so with several changed fields of one view the cause may
                // be any one of them.
                cause = c;
                return true;
            }
    }
    return false;
}

}  // namespace

std::function<QString(db::SaveContext&)> numberAtSave(const NumberSpec& n) {
    // The parts are captured by value, so the hook does not depend on `n` outliving this call.
    return [parts = n.parts()](db::SaveContext& c) { return takeNumber(parts, c.header); };
}

CmdMenu::SaveTexts documentSaveTexts() { return {.failed = QStringLiteral("S存檔不成功,請重存!")}; }

DocumentForm::DocumentForm(const DocumentSpec& spec, QWidget* parent) : EntryForm(spec.entry, parent), doc_(spec) {
    // Read before the wiring and before `document()` first builds the Document, which is given
    // these settings.
    if (doc_.settings) settings_ = doc_.settings();
    bar()->saveTexts = doc_.saveTexts;
    for (auto it = doc_.lineKeys.begin(); it != doc_.lineKeys.end(); ++it) bar()->lineKeys.insert(it.key(), it.value());
    bar()->saveHooks = doc_.saveHooks;
    bar()->deleteHooks = doc_.deleteHooks;
    // A number hook supplied by the declaration wins; the standard one only fills the gap.
    if (doc_.number && !bar()->saveHooks.number) bar()->saveHooks.number = numberAtSave(*doc_.number);
    wireDocument();
    // The figures the window derives (the lines' totals) stay in sight while lines are typed.
    QStringList derived;
    // Line fields (with a dot) and fields without a box are left out, since there is no header box
    // to keep in sight.
    for (const DerivedSpec& d : doc_.derived)
        for (const QString& f : d.fields)
            if (!f.contains('.') && !boxOfField(f).isEmpty()) derived << boxOfField(f);
    keepInSightWithLines(derived);
}

// Builds the Document on first use and keeps it for the life of the form, so changed names and
// focus requests survive between calls. The line cursors are passed in the order of the declared
// details.
Document& DocumentForm::document() {
    if (!document_) {
        QVector<db::Cursor*> lines;
        for (int i = 0; i < spec().details.size(); ++i) lines << &detailCursor(i);
        document_ = std::make_unique<Document>(database(), headerCursor(), lines, settings_, condflag());
    }
    // Set on each call because the window's mode can change after the Document was built.
    document_->setMode(condflag());
    return *document_;
}

// ---------------------------------------------------------------- the declaration's wiring

QString DocumentForm::boxOfField(const QString& field) const {
    // The key is answered first, since its box has a fixed name whatever the field list says.
    if (field == spec().key) return QStringLiteral("Fgetkey1");
    const QString source = spec().header + "." + field;
    // Lookup and Label fields are passed over even when their source matches, so a search goes on
    // to a box of another kind. Callers must expect an empty name when none is found.
    for (const FieldSpec& f : spec().fields)
        if (f.source == source && f.kind != FieldKind::Lookup && f.kind != FieldKind::Label) return f.name;
    return {};
}

void DocumentForm::wireDocument() {
    // Every field something is keyed by: entered from its box, its cell or its lines.
    QStringList keyed, leaving;
    if (doc_.number) keyed << doc_.number->dateField;
    // A code marked `everyLeave` is watched by focus, the others by typing.
    for (const CopySpec& c : doc_.copyIn) (c.everyLeave ? leaving : keyed) << c.key;
    for (const FieldRule& r : doc_.rules) keyed << r.field;
    for (const DerivedSpec& d : doc_.derived) keyed << d.dependsOn;
    keyed.removeDuplicates();
    leaving.removeDuplicates();
    for (const QString& k : leaving) {
        // Removed from the typed fields, or one leaving of the box would enter the field twice.
        keyed.removeAll(k);
        QLineEdit* box = lineEdit(boxOfField(k));
        if (!box) throw db::SchemaError(QString("%1 has no box of %2").arg(objectName(), k));
        new LeaveWatch(box, this, [this, k] {
            // Tested here because `run` refreshes the window even when it has nothing it may do,
            // which would happen on each leaving while browsing.
            if (inputAllowed()) entered(k);
        });
    }

    // Names with a dot mark views whose cells are watched; bare view names mark views whose line
    // commands are watched. A view can be in both sets.
    QSet<QString> lineViews, commandViews;
    for (const QString& k : keyed) {
        if (k.contains('.')) {
            lineViews << k.section('.', 0, 0);
            continue;
        }
        if (spec().details.contains(k)) {
            commandViews << k;
            continue;
        }
        const QString box = boxOfField(k);
        if (box.isEmpty()) continue;  // entered by a picker or derived only
        // The key's box may be absent from the field list; it then counts as a plain text box.
        const auto f =
            std::find_if(spec().fields.begin(), spec().fields.end(), [&](const FieldSpec& s) { return s.name == box; });
        const FieldKind kind = f != spec().fields.end() ? f->kind : FieldKind::Text;
        // If the control turns out not to be of the class its kind suggests, the chain falls
        // through to the line edit case.
        if (kind == FieldKind::Option) whenOptionChosen(*this, box, [this, k] { entered(k); });
        else if (auto* check = kind == FieldKind::Check ? qobject_cast<QCheckBox*>(control(box)) : nullptr)
            onAction(check, &QCheckBox::clicked, this, [this, k] { entered(k); });
        else if (auto* list = kind == FieldKind::Combo ? qobject_cast<QComboBox*>(control(box)) : nullptr) {
            // A row chosen, or a code typed into a list that takes text.
            onAction(list, &QComboBox::activated, this, [this, k] { entered(k); });
            if (list->lineEdit()) onAction(list->lineEdit(), &QLineEdit::editingFinished, this, [this, k] { entered(k); });
        } else if (lineEdit(box)) whenTyped(box, [this, k] { entered(k); });
    }
    for (const GridSpec& g : spec().grids) {
        if (lineViews.contains(g.source))
            // A rule that fails on the value refuses it: its error goes to the grid's boundary.
            whenLineEntered([this, view = g.source](const QString& field) { run({view + "." + field}, {}, false); }, g.name);
        // The cause is the bare view name, so a derivation must list "roitem_v" itself to follow
        // an insert or delete; "roitem_v.*" alone is not set off by it.
        if (commandViews.contains(g.source))
            afterLineCommands(
                *this, {XBrowse::Insert, XBrowse::Delete, XBrowse::Copy}, [this, view = g.source] { changed({view}); }, g.name);
    }

    QVector<ControlRule> buttons;
    // The button name is copied into the handler, and `pick` looks the declaration up again when
    // clicked.
    for (const PickerSpec& p : doc_.pickers) buttons.push_back({p.button, [this, b = p.button] { pick(b); }});
    for (const ButtonRule& b : doc_.buttons) buttons.push_back({b.button, [this, b] { press(b); }});
    if (!buttons.isEmpty()) rules(buttons);

    for (const ClickRule& c : doc_.clicks) {
        if (!c.field.contains('.')) {
            QLineEdit* box = lineEdit(boxOfField(c.field));
            if (!box) throw db::SchemaError(QString("%1 has no box of %2").arg(objectName(), c.field));
            box->setContextMenuPolicy(Qt::CustomContextMenu);
            onAction(box, &QLineEdit::customContextMenuRequested, this, [this, c] { clicked(c); });
            continue;
        }
        const QString view = c.field.section('.', 0, 0), field = c.field.section('.', 1);
        for (const GridSpec& g : spec().grids) {
            // Each grid showing the view is wired, not just the first.
            if (g.source != view) continue;
            XBrowse* x = lineGrid(g.name);
            if (!x) continue;
            CursorGrid* grid = x->grid1();
            const auto onCell = [this, c, grid, field](int, int column) {
                // The signal's column counts from 1 and the specs from 0: column 1 reads entry 0.
                // `value` gives a default entry when the index is out of range, so such a click
                // matches no named field.
                if (grid->columnSpecs().value(column - 1).field == field) clicked(c);
            };
            if (c.click == Click::Right) onAction(grid, &CursorGrid::cellRightClicked, this, onCell);
            else onAction(grid, &CursorGrid::cellDoubleClicked, this, onCell);
        }
    }
    if (!doc_.figures.isEmpty()) connect(this, &StdForm::refreshed, this, [this] { showFigures(); });

    QList<QLineEdit*> dates, times;
    // Names that lead to no line edit are skipped silently, unlike the clicks and the watched
    // codes above, which throw.
    for (const QString& f : doc_.todayWhenEmpty)
        if (QLineEdit* b = lineEdit(boxOfField(f))) dates << b;
    for (const QString& f : doc_.clockWhenEmpty)
        if (QLineEdit* b = lineEdit(boxOfField(f))) times << b;
    if (!dates.isEmpty() || !times.isEmpty()) fillWhenEnteredEmpty(static_cast<StdForm&>(*this), dates, times, doc_.clockFormat);
}

// ---------------------------------------------------------------- entered fields, derived fields

void DocumentForm::entered(const QString& field) { run({field}, {}); }

// Only derivations follow from these names; copies and field rules are keyed to entered fields and
// do not run.
void DocumentForm::changed(const QStringList& fields) { run({}, fields); }

void DocumentForm::run(const QStringList& entered, const QStringList& changed, bool boundary) {
    // A rule's question lets other events through: what they enter waits for this pass.
    if (running_) {
        pendingEntered_ << entered;
        pendingChanged_ << changed;
        return;
    }
    const auto passes = [&] {
        QStringList enteredNow = entered, changedNow = changed;
        // The mode is tested before each round, so queued work is dropped if a rule took the
        // window out of input.
        while (inputAllowed() && (!enteredNow.isEmpty() || !changedNow.isEmpty())) {
            pass(enteredNow, changedNow);
            // Taken and emptied in one step, so whatever the next pass queues lands in a fresh
            // list and gets its own round.
            enteredNow = std::exchange(pendingEntered_, {});
            changedNow = std::exchange(pendingChanged_, {});
        }
    };
    running_ = true;
    const auto done = [this] {
        // Cleared before the refresh, so an event the refresh sets off starts a run of its own and
        // is not queued with nobody to take it.
        running_ = false;
        pendingEntered_.clear();
        pendingChanged_.clear();
        refresh();
    };
    if (boundary) {
        // The result is not used: after a failed rule the window is still refreshed, showing what
        // was stored up to then.
        guarded(this, windowTitle(), passes);
    } else {
        try {
            passes();
        } catch (...) {
            // Refused where it was entered: the cell stays open with what was typed,
            // so nothing is shown again over it.
            running_ = false;
            // Entries left here would otherwise be carried into the next, unrelated run.
            pendingEntered_.clear();
            pendingChanged_.clear();
            throw;
        }
    }
    done();
    // Last of all, so the focus is placed on the refreshed window.
    focusField(document().takeFocusRequest());
}

void DocumentForm::runButton(const QString& button) {
    // A button rule takes precedence over a picker of the same name; `pick` ignores a button it
    // does not know.
    for (const ButtonRule& b : doc_.buttons)
        if (b.button == button) return press(b);
    pick(button);
}

void DocumentForm::press(const ButtonRule& b) {
    if (!commitFocusedInput(this)) return;
    Document& d = document();
    // After a failure the names collected so far are thrown away, so half-done changes derive
    // nothing now and do not leak into a later pass.
    if (!guarded(this, windowTitle(), [&] { b.rule(d); })) d.takeChanged();
    // Called even with an empty list, because `run` also does the refresh and moves the focus.
    run({}, d.takeChanged());
}

void DocumentForm::clicked(const ClickRule& c) {
    if (c.inputOnly && !inputAllowed()) return;
    Document& d = document();
    // Without a current line there is nothing for a cell's rule to work on.
    if (c.field.contains('.') && d.lines(c.field.section('.', 0, 0)).eof()) return;
    if (!guarded(this, windowTitle(), [&] { c.rule(*this, d); })) d.takeChanged();
    run({}, d.takeChanged());
}

void DocumentForm::showFigures() {
    Document& d = document();
    // With no header row the figure's function is not called at all, so it may count on a current
    // row.
    for (const FigureSpec& f : doc_.figures)
        if (QLineEdit* box = lineEdit(f.box)) box->setText(d.header().eof() ? QString() : f.value(d));
}

// One round: for each entered field the number is peeked, then its copies and rules run;
// derivations come once, after all entered fields. Entering "ctmno" with "taxmark" among its
// copied fields gives the causes ctmno and taxmark, so what depends on either follows.
void DocumentForm::pass(const QStringList& entered, const QStringList& changed) {
    Document& d = document();
    QSet<QString> causes(changed.begin(), changed.end());
    for (const QString& field : entered) {
        if (doc_.number && field == doc_.number->dateField) peekFromDate();
        for (const CopySpec& c : doc_.copyIn) {
            if (c.key != field) continue;
            // Copied fields become causes only when the copy reports success, so derivations are
            // not set off by a copy that did nothing.
            if (copyFromRecord(d.database(), d.header(), c.table, c.tableKey, c.key, c.fields,
                               c.from.isEmpty() ? c.fields : c.from, c.blankWhenMissing))
                for (const QString& f : c.fields) causes << f;
        }
        for (const FieldRule& r : doc_.rules)
            if (r.field == field) r.rule(d, field);
        causes << field;
        for (const QString& f : d.takeChanged()) causes << f;
    }
    // Also catches names recorded when no field was entered and the loop above did not run.
    for (const QString& f : d.takeChanged()) causes << f;
    deriveFrom(causes);
}

// A single walk forward, with the causes growing on the way. If A follows from "qty" and B from A,
// a change of "qty" computes both only when A is declared before B; in the reverse order B is
// already past.
void DocumentForm::deriveFrom(QSet<QString> causes) {
    Document& d = document();
    for (const DerivedSpec& s : doc_.derived) {
        QString cause;
        if (!dependsOn(s.dependsOn, causes, cause)) continue;
        s.rule(d, cause);
        for (const QString& f : s.fields) causes << f;
        for (const QString& f : d.takeChanged()) causes << f;
    }
}

void DocumentForm::focusField(const QString& field) {
    if (field.isEmpty()) return;
    // A name with a dot is looked up as it stands, a header field through its box name; a name
    // without a line edit leaves the focus alone.
    if (QLineEdit* box = lineEdit(field.contains('.') ? field : boxOfField(field))) box->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- pickers

void DocumentForm::pick(const QString& button) {
    const auto p =
        std::find_if(doc_.pickers.begin(), doc_.pickers.end(), [&](const PickerSpec& s) { return s.button == button; });
    if (p == doc_.pickers.end() || !inputAllowed()) return;
    // Pickers given only fixed values do not force the box being typed in to be stored.
    const bool passesFields =
        std::any_of(p->passed.begin(), p->passed.end(), [](const PassedVariable& v) { return !v.field.isEmpty(); });
    // What is being typed counts before the picker is given the fields.
    if (passesFields && !commitFocusedInput(this)) return;
    Document& d = document();
    for (const PassedVariable& v : p->passed) {
        const QVariant value = v.field.isEmpty() ? v.value : v.trimmed ? QVariant(d.text(v.field).trimmed()) : d.value(v.field);
        env().set(v.variable, value);
    }
    QVariant answer;
    switch (p->kind) {
    case PickKind::Pick: answer = pickOverHeader(*this, p->window); break;
    // The answer stays invalid here; a query's result is read below from the variables named in
    // its answers.
    case PickKind::Query: runQuery(p->window, this); break;
    case PickKind::Time: answer = timeChoice(*this); break;
    }
    // Closed with no choice, the picker hands the focus back where a choice would have
    // put it, so the clerk types on in the box the picker was asked for.
    const auto focusBack = [&] {
        const auto into =
            std::find_if(p->answers.begin(), p->answers.end(), [](const PickedAnswer& a) { return !a.field.isEmpty(); });
        // The declared focus comes first, then the first answer that goes into a field; with
        // neither, the focus stays.
        focusField(!p->focus.isEmpty() ? p->focus : into != p->answers.end() ? into->field : QString());
    };
    if (!p->cancelled.isEmpty() && env().get(p->cancelled).toInt() == 1) {
        focusBack();
        return;
    }
    QVariantList answers;
    // All answers are read before any is stored, in declared order, so index i means the same
    // answer in the loop below and in `then`.
    for (const PickedAnswer& a : p->answers) answers << answerValue(a.variable.isEmpty() ? answer : env().get(a.variable));
    // The deciding value is the named variable, else the first answer; a picker with no answers at
    // all counts as chosen, so its `then` still runs.
    const QVariant chosen = !p->chosenWhen.isEmpty() ? env().get(p->chosenWhen)
                            : !answers.isEmpty()     ? answers.first()
                                                     : QVariant(true);
    if (blankAnswer(chosen)) {
        refresh();
        focusBack();
        return;
    }
    QStringList enteredFields;
    for (int i = 0; i < p->answers.size(); ++i) {
        const PickedAnswer& a = p->answers[i];
        // A blank answer does not overwrite its field, though `then` still receives it in its
        // place.
        if (a.field.isEmpty() || blankAnswer(answers[i])) continue;
        if (p->into == IntoField::OnlyBlank && !d.isBlank(a.field)) continue;
        if (storeValue(spec().header + "." + a.field, answers[i]) && a.entered) enteredFields << a.field;
    }
    if (p->then) p->then(d, answers);
    // Requested before `run`, which moves the focus after its refresh.
    if (!p->focus.isEmpty()) d.focus(p->focus);
    run(enteredFields, d.takeChanged());
    if (!inputAllowed()) refresh();
}

// ---------------------------------------------------------------- New and save

void DocumentForm::newDocument() {
    // Works in a fixed order: defaults, number peek, derivations, lines to the top, then display
    // and focus. The peek reads the date the defaults may have set.
    Document& d = document();
    if (doc_.onNew) doc_.onNew(d);
    if (doc_.number) {
        const NumberingMode mode = numberingMode(doc_.number->kind);
        // The serial mode peeks under each setting. `SerialModes` adds the machine serial mode,
        // and `EveryTakenMode` widens it to all but the manual one, date modes included.
        bool peeksAtNew = mode == NumberingMode::Serial;
        if (doc_.number->peekAtNew == PeekAtNew::SerialModes) peeksAtNew = peeksAtNew || mode == NumberingMode::MachineSerial;
        if (doc_.number->peekAtNew == PeekAtNew::EveryTakenMode) peeksAtNew = mode != NumberingMode::Manual;
        if (peeksAtNew && !peekNumberOrGiveUp(*this, doc_.number->parts(), d.date(doc_.number->dateField))) return;
    }
    // What the defaults named as changed is derived from them.
    const QStringList defaulted = d.takeChanged();
    // Calls `deriveFrom` directly: defaults do not count as entered, so they set off no copies or
    // field rules.
    guarded(this, windowTitle(), [&] { deriveFrom(QSet<QString>(defaulted.begin(), defaulted.end())); });
    for (int i = 0; i < spec().details.size(); ++i) detailCursor(i).goTop();
    if (!doc_.number) {
        refresh();
        focusField(d.takeFocusRequest());
        return;
    }
    numberBoxByMode(*this, doc_.number->kind);
    refresh();
    const bool manual = numberingMode(doc_.number->kind) == NumberingMode::Manual;
    // The declared field wins, then the key in the manual mode, where the clerk types the number,
    // else the date.
    focusField(!doc_.number->focusAtNew.isEmpty() ? doc_.number->focusAtNew : manual ? spec().key : doc_.number->dateField);
    if (!doc_.number->dateDefaultsToday && doc_.number->peekDateAtNew)
        peekDateNumber(*this, doc_.number->parts(), doc_.number->peekMissingDate, boxOfField(doc_.number->dateField));
}

void DocumentForm::peekFromDate() {
    const NumberSpec& n = *doc_.number;
    if (!n.dateDefaultsToday) {
        peekDateNumber(*this, n.parts(), n.peekMissingDate, boxOfField(n.dateField));
        return;
    }
    // An edited document keeps its number when its date is changed.
    if (condflag() != kAdding) return;
    const db::Cursor& h = headerCursor();
    // Filled before the peek, which reads the date back from the same cursor.
    if (!h.date(n.dateField).isValid()) storeValue(spec().header + "." + n.dateField, env().date("_xtoday"));
    if (numberingMode(n.kind) == NumberingMode::Manual) return;
    storeValue(spec().header + "." + n.keyField, documentNumber(n.kind, kPeek, h.date(n.dateField)));
}

// Fills an empty date where that is declared, then refuses a blank number, then a missing date;
// the first refusal ends the save with its message.
bool DocumentForm::numberReady() {
    const NumberSpec& n = *doc_.number;
    const db::Cursor& h = headerCursor();
    if (n.dateDefaultsToday && !h.date(n.dateField).isValid())
        storeValue(spec().header + "." + n.dateField, env().date("_xtoday"));
    const NumberingMode mode = numberingMode(n.kind);
    const bool manual = mode == NumberingMode::Manual;
    bool refuse = false;
    switch (n.blankRefused) {
    case BlankNumber::Always: refuse = true; break;
    case BlankNumber::Manual: refuse = manual; break;
    case BlankNumber::ManualNew: refuse = manual && condflag() == kAdding; break;
    // In a serial mode a blank number passes while adding, since the save takes one, but is
    // refused in an edit; the manual mode refuses it in both.
    case BlankNumber::NotTaken: refuse = manual || condflag() != kAdding; break;
    }
    if (refuse && h.text(n.keyField).trimmed().isEmpty()) {
        msgbox(n.blankNumber);
        focusField(spec().key);
        return false;
    }
    // A date filled in above satisfies this check, so it stops only documents whose date does not
    // default.
    if (condflag() == kAdding && !n.missingDate.isEmpty() && numberedByDate(mode) && !h.date(n.dateField).isValid()) {
        msgbox(n.missingDate);
        return false;
    }
    return true;
}

bool DocumentForm::beforeSave() {
    if (doc_.number && !numberReady()) return false;
    Document& d = document();
    // Leaving the guarded block early still counts as having run, so a refusal needs this flag; a
    // thrown error shows in `ran` instead. The save goes on only when both hold.
    bool ready = true;
    const bool ran = guarded(this, windowTitle(), [&] {
        if (doc_.validate)
            if (const QString why = doc_.validate(d); !why.isEmpty()) {
                msgbox(why);
                ready = false;
                return;
            }
        if (doc_.prepareSave) ready = doc_.prepareSave(d);
    });
    // Applied on refusal too, so a check can send the clerk to the box at fault.
    focusField(d.takeFocusRequest());
    return ran && ready;
}

void DocumentForm::datePicked(const FieldSpec& field) {
    if (!doc_.calendarEnters) return;
    // Only header fields are entered this way: with the header "ctm", "ctm.tradedate" enters
    // "tradedate", while a source in another view is ignored.
    if (sourceField(field.source).isEmpty() || field.source.section('.', 0, 0) != spec().header) return;
    entered(sourceField(field.source));
}

}  // namespace zv::fw
