/*
 * Turns report declarations into windows and runs their reports. A declaration is kept in a
 * process-wide map under its lower-case name; the window factory looks it up on opening, and the
 * form's constructor makes the controls for each criterion and files them by variable. A run
 * checks the boxes, puts their values into `env()`, lets the declaration's build function make a
 * cursor, adds that cursor to the form's session and hands it to the dispatch by alias, closing it
 * afterwards. The free functions at the end help such builds to filter, group and sort rows in
 * memory.
 */
#include "framework/report/reportwindow.h"

#include "framework/controls/controls.h"
#include "framework/windows/criteria.h"
#include "framework/controls/guard.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/keyfields.h"
#include "framework/report/prtseter.h"
#include "framework/report/reportquery.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"

#include "services/decimal.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/progress.h"
#include "services/interaction.h"
#include "ui/report/dispatch.h"
#include "services/report/expression.h"
#include "services/report/layout.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace zv::fw {

namespace {

// The map is made on first use, so a registration made while other statics are still being set up
// finds it ready. Its keys are lower-case window names.
QMap<QString, ReportWindowSpec>& registered() {
    static QMap<QString, ReportWindowSpec> specs;
    return specs;
}

const db::TableDef* declared(const QString& table) { return db::Catalog::global().table(table.trimmed()); }

// `second` matters only for Default: the first box of a range then stays blank, an invalid date,
// while a second box or a single date box gets the working date. With a working date of
// 2024-02-10, MonthStart gives 2024-02-01 and MonthEnd 2024-02-29.
QDate presetDate(Preset p, const ReportCriterion& c, bool second) {
    const QDate today = env().date("_xtoday");
    switch (p) {
    case Preset::Default: return c.kind == ReportCriterion::Date || second ? today : QDate();
    case Preset::Today: return today;
    case Preset::MonthStart: return QDate(today.year(), today.month(), 1);
    case Preset::MonthEnd: return QDate(today.year(), today.month(), today.daysInMonth());
    case Preset::Lowest:
    case Preset::Highest: return extremeValue(c.table, c.key, p == Preset::Highest).toDate();
    case Preset::Blank: break;
    }
    return {};
}

// Default is first turned into a real preset, Highest for a range's second box and Blank for any
// other. The date presets mean nothing for a code and leave the box blank.
QString presetCode(Preset p, const ReportCriterion& c, bool second) {
    if (p == Preset::Default) p = second ? Preset::Highest : Preset::Blank;
    if (p != Preset::Lowest && p != Preset::Highest) return {};
    return extremeValue(c.table, c.key, p == Preset::Highest).toString();
}

// A table or key that is not declared falls back to 10 characters, so the box can still be typed
// into.
int keyWidth(const ReportCriterion& c) {
    const db::TableDef* t = declared(c.table);
    return t && t->fieldIndex(c.key) >= 0 ? t->field(c.key).width : 10;
}

void setKeySettings(KeySettings& k, const ReportCriterion& c) {
    k.pshowform = c.picker;
    k.pshowselect = c.table;
    k.pshowkey = c.key;
    k.pshoworder = c.key.left(c.key.size() - 2) + "n";  // the tags are named after the key: ctmno -> ctmn
    k.pdispvalue = 0;                                   // the window sets the first values itself
    k.pquery = true;                                    // codes added since the window opened count too
}

// The length limit and the visible width are separate: 10 characters give a box 13 average
// characters wide, while 50 give one 33 wide that still takes all 50. At least one character can
// be typed even when `chars` is 0.
void sizeBox(QLineEdit* box, int chars) {
    box->setMaxLength(std::max(chars, 1));
    box->setMinimumWidth(box->fontMetrics().averageCharWidth() * (std::min(chars, 30) + 3));
}

// Anything that is not a Decimal goes through a whole number, so an empty value counts as zero in
// sums and comparisons.
Decimal decimalOf(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>();
    return Decimal(v.toLongLong());
}

// The order of the tests matters: text on either side makes it a text comparison, then a Decimal
// on either side a decimal one, and only the rest is left to QVariant. Values that QVariant cannot
// order count as equal.
int compareValues(const QVariant& a, const QVariant& b) {
    if (a.metaType().id() == QMetaType::QString || b.metaType().id() == QMetaType::QString)
        return text::compareBig5(text::rtrim(a.toString()), text::rtrim(b.toString()));
    if (a.metaType() == QMetaType::fromType<Decimal>() || b.metaType() == QMetaType::fromType<Decimal>())
        return compare(decimalOf(a), decimalOf(b));
    const QPartialOrdering o = QVariant::compare(a, b);
    return o == QPartialOrdering::Less ? -1 : o == QPartialOrdering::Greater ? 1 : 0;
}

// The rows of a cursor as value lists, in its order.
QVector<QVector<QVariant>> rowValues(db::Cursor& c) {
    // Walks the cursor itself, so it is left past its last row; a caller that goes on using it has
    // to position it again.
    QVector<QVector<QVariant>> rows;
    rows.reserve(c.count());
    const int n = c.fields().size();
    for (c.goTop(); !c.eof(); c.skip()) {
        QVector<QVariant> v(n);
        for (int i = 0; i < n; ++i) v[i] = c.value(i);
        rows << std::move(v);
    }
    return rows;
}

// The first field in `by` that differs decides, and later fields only break ties. Rows equal in
// all of them compare as not less, which std::stable_sort requires and which keeps them in the
// order they came in.
void stableSort(QVector<QVector<QVariant>>& rows, const QVector<int>& by) {
    std::stable_sort(rows.begin(), rows.end(), [&](const QVector<QVariant>& a, const QVector<QVariant>& b) {
        for (int i : by)
            if (const int r = compareValues(a[i], b[i])) return r < 0;
        return false;
    });
}

// Throws on the first unknown name. Callers resolve their fields before they change a cursor, so a
// misspelt field leaves the rows as they were.
QVector<int> indexes(const db::Cursor& c, const QStringList& fields) {
    QVector<int> out;
    for (const QString& f : fields) {
        const int i = c.fieldIndex(f);
        if (i < 0) throw db::SchemaError("no field " + f + " in " + c.alias());
        out << i;
    }
    return out;
}

// The names the layout `name` reads; nullopt when it cannot be read (the print
// tells why), so that the rows carry every field.
std::optional<QStringList> layoutReads(const QString& name) {
    if (name.trimmed().isEmpty()) return std::nullopt;
    try {
        return report::Report::load(name)->namesRead();
    } catch (const report::ReportError&) {
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- the window

class ReportWindow : public StdForm {
public:
    explicit ReportWindow(const ReportWindowSpec& spec) : StdForm(spec.name, spec.caption, spec.ownSession), spec_(spec) {
        // A window in its caller's session still takes today's working date.
        if (!spec.ownSession) zv::init(2);
        auto* layout = new QVBoxLayout(form1());
        layout->setContentsMargins(14, 10, 14, 10);
        layout->setSpacing(6);
        // Each kind of control has its own counter, which numbers the object names: the second
        // date range is `Pchoice_x2` wherever it stands among the criteria. Inserting a criterion
        // of the same kind earlier therefore renames the later ones.
        int ranges = 0, codeRanges = 0, keys = 0, texts = 0, checks = 0, groups = 0, spins = 0, lists = 0;
        for (const ReportCriterion& c : spec.criteria) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            switch (c.kind) {
            case ReportCriterion::DateRange: {
                auto* r = new PChoiceX(form1(), QString("Pchoice_x%1").arg(++ranges));
                r->slabel1()->setText(c.caption);
                for (STextBox* b : {r->xbeginno(), r->xendno()}) {
                    b->pdispvalue = 0;
                    sizeBox(b, 10);
                }
                r->xbeginno()->showValue(presetDate(c.begin, c, false));
                r->xendno()->showValue(presetDate(c.end, c, true));
                captions_ << r->slabel1();
                add(c.variable, r->xbeginno());
                add(c.endVariable, r->xendno());
                row->addWidget(r);
                break;
            }
            case ReportCriterion::CodeRange: {
                auto* r = new PChoiceW(form1(), QString("Pchoice_w%1").arg(++codeRanges));
                r->slabel1()->setText(c.caption);
                for (BGetKey* b : {r->xbeginno(), r->xendno()}) {
                    setKeySettings(*b, c);
                    sizeBox(b, keyWidth(c));
                    // Boxes collected here are checked again at the start of each run, see run().
                    keyBoxes_ << b;
                }
                r->xbeginno()->showValue(presetCode(c.begin, c, false));
                r->xendno()->showValue(presetCode(c.end, c, true));
                captions_ << r->slabel1();
                add(c.variable, r->xbeginno());
                add(c.endVariable, r->xendno());
                row->addWidget(r);
                break;
            }
            case ReportCriterion::Code: {
                auto* k = new FGetKey(form1(), QString("Fgetkey%1").arg(++keys), c.caption);
                setKeySettings(*k, c);
                sizeBox(k->text1(), keyWidth(c));
                // Default means blank for a single code, so only Lowest or Highest fills the box
                // when the window opens.
                k->text1()->showValue(presetCode(c.begin == Preset::Default ? Preset::Blank : c.begin, c, false));
                captions_ << k->label1();
                keyBoxes_ << k->text1();
                add(c.variable, k->text1());
                row->addWidget(k);
                if (c.list) row->addWidget(listButton(c, k->text1()));
                if (!c.shownName.isEmpty()) row->addWidget(nameBeside(c, k->text1()));
                break;
            }
            case ReportCriterion::Date:
            case ReportCriterion::Text: {
                auto* g = new GetKey(form1(), QString("Getkey%1").arg(++texts), c.caption);
                if (c.kind == ReportCriterion::Date) {
                    sizeBox(g->text1(), 10);
                    g->text1()->showValue(presetDate(c.begin, c, false));
                } else {
                    sizeBox(g->text1(), c.width > 0 ? c.width : 20);
                    g->text1()->showValue(c.firstText ? c.firstText() : QString());
                }
                captions_ << g->label1();
                add(c.variable, g->text1());
                row->addWidget(g);
                if (c.list) row->addWidget(listButton(c, g->text1()));
                break;
            }
            case ReportCriterion::Number: {
                auto* label = new QLabel(c.caption, form1());
                auto* s = new Spin(form1(), QString("Spin%1").arg(++spins));
                // The range goes in before the value, because a spin box holds a value to the
                // range in force and a year must fit.
                s->setRange(0, 99999);
                // A year box: the working date's year, as dates are read (from 1911 under setting 1/31 "0").
                const QDate today = env().date("_xtoday");
                // For a working date in 2024 the box shows 113 under order "0" and 2024 otherwise.
                // Without the Today preset it shows `initial`, and 0 when that is not set.
                s->setValue(c.begin == Preset::Today ? today.year() - (sysmark::dateOrder() == "0" ? 1911 : 0)
                                                     : c.initial.toInt());
                label->setBuddy(s);
                captions_ << label;
                add(c.variable, s);
                row->addWidget(label);
                row->addWidget(s);
                break;
            }
            case ReportCriterion::Check: {
                auto* b = new ChkBox(form1(), QString("Check%1").arg(++checks));
                b->setText(c.caption);
                b->setChecked(c.initial.toBool());
                add(c.variable, b);
                row->addWidget(b);
                break;
            }
            case ReportCriterion::Options: {
                auto* o = new OpKey(form1(), QString("Opkey%1").arg(++groups));
                o->setTitle(c.caption);
                o->setOptions(c.options);
                // Only an unset `initial` means the first option; a 0 given on purpose is passed
                // on as it is.
                o->setValue(c.initial.isValid() ? c.initial.toInt() : 1);
                add(c.variable, o);
                row->addWidget(o);
                break;
            }
            case ReportCriterion::List: {
                auto* label = new QLabel(c.caption, form1());
                auto* combo = new Combo(form1(), QString("Combo%1").arg(++lists));
                // The blank first row lets the user choose no value; it is also the only row when
                // the table or key is not declared.
                QList<std::pair<QString, QVariant>> values{{QString(), QString()}};
                if (const db::TableDef* t = declared(c.table); t && t->fieldIndex(c.key) >= 0) {
                    db::Statement s = database().prepare(
                        QString("SELECT %1 FROM %2 ORDER BY %3").arg(t->field(c.key).name, t->qualifiedName(), db::kRecnoColumn));
                    while (s.step()) values.push_back({s.columnText(0), s.columnText(0)});
                }
                combo->setRows(values);
                combo->setMinimumWidth(combo->fontMetrics().averageCharWidth() * 24);
                label->setBuddy(combo);
                captions_ << label;
                add(c.variable, combo);
                row->addWidget(label);
                row->addWidget(combo);
                break;
            }
            }
            if (!c.note.isEmpty()) {
                auto* note = new QLabel(c.note, form1());
                note->setObjectName(QString("Note_%1").arg(c.variable));
                row->addWidget(note);
            }
            row->addStretch(1);
            layout->addLayout(row);
        }
        // All captions get the width of the widest one, so the boxes after them line up. Check
        // boxes and option groups carry their caption themselves and are not in the list.
        int widest = 0;
        for (QLabel* l : captions_) widest = std::max(widest, l->sizeHint().width());
        for (QLabel* l : captions_) l->setMinimumWidth(widest);

        bar_ = new Prtseter(form1());
        // With no layouts declared, value(0) yields an empty entry, so the bar gets an empty
        // layout name.
        bar_->reportLayout = spec.layouts.value(0).layout;
        bar_->setRunHandler([this](int mode, int first, int last, const QString& program) {
            guarded(this, windowTitle(), [&] { run(mode, first, last, program); });
        });
        // Covers the buttons from Print up to but not including Run, and passes over those the bar
        // does not have. Their natural width becomes the minimum, so a narrow form cannot squeeze
        // them.
        for (int b = Prtseter::Print; b < Prtseter::Run; ++b)
            if (QToolButton* t = bar_->button(Prtseter::Button(b))) t->setMinimumWidth(t->sizeHint().width());
        layout->addSpacing(4);
        layout->addWidget(bar_);
        setCondflag(kEditing);
    }

    // Takes the variable in any case and gives nullptr for one that no criterion declares.
    QWidget* control(const QString& variable) const { return controls_.value(variable.toLower()); }

    // The steps depend on their order: the box still being edited is committed first, then the
    // codes are checked, then the criteria are read. Each of these can end the run, and none of
    // the variables below has been set by then. Only after that come the build, the test for an
    // empty result and the print.
    void run(int mode, int first, int last, const QString& exportProgram) {
        if (!commitFocusedInput(this)) return;
        // A run never sees a code that is not on file, typed or not yet left.
        for (KeyBox* k : keyBoxes_)
            if (!k->check()) return;
        QVariantMap values;
        if (!readCriteria(values)) return;
        // Set before the criteria and before the build, so that both the build and the layout find
        // them.
        for (const auto& [name, pos] : {std::pair{"cQtydec", 250}, {"cPridec", 251}, {"cAmodec", 252}})
            env().set(name, getmark(pos, 1));
        if (spec_.discountDecimals) env().set("cDisdec", sysmark::discountDecimals());
        // The keys in `values` are lower-case; variableName() gives back the spelling the
        // criterion was declared with.
        for (auto it = values.cbegin(); it != values.cend(); ++it) env().set(variableName(it.key()), it.value());

        db::DataSession& s = session();
        db::DataSession::SelectGuard guard(s);
        ReportRun r(spec_, *this, tempfile("C"), mode, first, last, exportProgram, values);
        // Chosen before the build, which may replace it through `r.layout`.
        r.layout = chosenLayout(values);
        if (!spec_.layoutVariable.isEmpty()) env().set(spec_.layoutVariable, r.layout);
        // The rows are read under the progress window: the windows paint meanwhile
        // and 取消 ends the run before anything prints.
        std::unique_ptr<db::Cursor> rows;
        // A print reads of the rows only what its layout prints; an export program
        // may read any field.
        std::optional<FieldsReadScope> reads;
        // The lambda holds the run by reference, so it reads whatever layout name `r.layout` has
        // when it is called, including one the build has put there.
        if (mode != kToExport) reads.emplace([&r] { return layoutReads(r.layout); });
        const WorkEnd built =
            runSliced(zhEn(QStringLiteral("報表資料整理中"), QStringLiteral("Preparing the report")), [&](LongWork&) {
                // A declaration without a build function gives no rows, which ends the run just as
                // a build that returns nullptr does.
                rows = spec_.build ? spec_.build(r) : nullptr;
                // An export program may move about in its rows: it gets them whole.
                if (rows && mode == kToExport) rows = heldRows(*rows);
            });
        // Nothing has been added to the session yet, so a canceled run only has to let go of
        // `rows`, which its unique_ptr does.
        if (built == WorkEnd::Canceled || !rows) return;
        // Taken before the move, since `rows` is null afterwards, and taken from the cursor itself
        // because that is the name the session will know it by.
        const QString alias = rows->alias();
        s.add(std::move(rows));
        // Closes the result on every way out from here: after printing, on the early return for an
        // empty result, and when printing throws. Being declared after `guard`, it is destroyed
        // first, so the cursor is gone before the guard ends.
        struct Drop {
            db::DataSession& s;
            QString alias;
            ~Drop() { s.close(alias); }
        } drop{s, alias};
        if (s.at(alias).count() == 0 && !spec_.emptyMessage.isEmpty()) {
            msgbox(spec_.emptyMessage);
            return;
        }
        // Set a second time because the build may have changed `r.layout` since the variable was
        // first set.
        if (!spec_.layoutVariable.isEmpty()) env().set(spec_.layoutVariable, r.layout);
        printCursor(s, alias, mode, r.layout, first, last, exportProgram);
    }

private:
    // The button beside a box whose pick may put a value into it.
    QToolButton* listButton(const ReportCriterion& c, QLineEdit* box) {
        // The click handler keeps its own copy of the pick function and the pointer to the box, so
        // it does not depend on `c` after the constructor has finished.
        auto* b = new QToolButton(form1());
        b->setObjectName("List_" + c.variable);
        b->setText(c.listCaption.isEmpty() ? QStringLiteral("...") : c.listCaption);
        b->setToolTip(c.listTip);
        connect(b, &QToolButton::clicked, this,
                [this, pick = c.list, box] { guarded(this, windowTitle(), [&] { pick(*this, *box); }); });
        return b;
    }

    // The read-only box that shows the name of the code typed into `code`.
    QLineEdit* nameBeside(const ReportCriterion& c, QLineEdit* code) {
        auto* name = new QLineEdit(form1());
        name->setObjectName("Name_" + c.variable);
        name->setReadOnly(true);
        // Tab passes over the box, so typing goes straight on to the next criterion.
        name->setFocusPolicy(Qt::NoFocus);
        sizeBox(name, 24);
        const db::TableDef* t = declared(c.table);
        // If the table or either field is not declared, the box is still returned but has no
        // lookup attached and stays blank.
        if (!t || t->fieldIndex(c.key) < 0 || t->fieldIndex(c.shownName) < 0) return name;
        // The names come from the declaration, the code is bound.
        const QString sql = QString("SELECT %1 FROM %2 WHERE %3 = ?1 ORDER BY %4 LIMIT 1")
                                .arg(t->field(c.shownName).name, t->qualifiedName(), t->field(c.key).name, db::kRecnoColumn);
        // Runs when Enter is pressed or the code box loses the focus. A blank code clears the name
        // without a query; if several rows hold the code, the one with the lowest record number
        // supplies the name.
        onAction(
            code, &QLineEdit::editingFinished, this,
            [this, sql, code, name] {
                const QString typed = code->text().trimmed();
                name->setText(typed.isEmpty() ? QString() : database().scalar(sql, {typed}).toString());
            },
            c.caption);
        return name;
    }

    // The map finds a control by lower-case name, while `order_` keeps the declared spelling and
    // the sequence in which readCriteria() reads the boxes.
    void add(const QString& variable, QWidget* w) {
        controls_.insert(variable.toLower(), w);
        order_ << variable;
    }

    QString variableName(const QString& lower) const {
        for (const QString& v : order_)
            if (v.toLower() == lower) return v;
        return lower;
    }

    // Reads the boxes in declared order and stops at the first date that cannot be read, with a
    // message and the focus on that box. `out` is then only partly filled, so a caller must not
    // use it after false.
    bool readCriteria(QVariantMap& out) const {
        for (const QString& v : order_) {
            QWidget* w = controls_.value(v.toLower());
            QVariant value;
            if (auto* o = qobject_cast<OpKey*>(w)) value = o->value();
            else if (auto* b = qobject_cast<ChkBox*>(w)) value = b->isChecked() ? 1 : 0;
            else if (auto* s = qobject_cast<Spin*>(w)) value = s->value();
            else if (auto* c = qobject_cast<Combo*>(w)) value = c->currentText().trimmed();
            else if (auto* e = qobject_cast<BoundLineEdit*>(w)) {
                value = e->value();
                // A blank date box still yields a QDate, only an invalid one, and so keeps its
                // type in the result. Every other value is replaced by the trimmed text of the
                // box.
                if (value.metaType().id() != QMetaType::QDate) {
                    value = e->text().trimmed();
                } else if (!value.toDate().isValid() && !e->text().trimmed().isEmpty()) {
                    msgbox(refusalMessage(db::D(v), captionOf(v), e->text()));
                    e->setFocus();
                    return false;
                }
                // A typed date that is not one stays text in the box.
                if (value.metaType().id() == QMetaType::QString && isDateBox(v) && !value.toString().isEmpty()) {
                    msgbox(refusalMessage(db::D(v), captionOf(v), e->text()));
                    e->setFocus();
                    return false;
                }
            }
            // The lower-case key is what ReportRun::value() and chosenLayout() look up.
            out.insert(v.toLower(), value);
        }
        return true;
    }

    // Matches either box of a range. For a single date box `endVariable` is empty and so matches
    // no named variable.
    bool isDateBox(const QString& variable) const {
        for (const ReportCriterion& c : spec_.criteria)
            if ((c.kind == ReportCriterion::DateRange || c.kind == ReportCriterion::Date) &&
                (c.variable.compare(variable, Qt::CaseInsensitive) == 0 ||
                 c.endVariable.compare(variable, Qt::CaseInsensitive) == 0))
                return true;
        return false;
    }

    // The declared caption belongs to a range's first box; the second is named in messages by the
    // word that stands between the two.
    QString captionOf(const QString& variable) const {
        for (const ReportCriterion& c : spec_.criteria)
            if (c.variable.compare(variable, Qt::CaseInsensitive) == 0) return c.caption;
            else if (c.endVariable.compare(variable, Qt::CaseInsensitive) == 0) return QStringLiteral("至");
        return {};
    }

    // A check box counts from 0 and an option group from 1: checked gives index 1, and option 2
    // also gives index 1. The clamp covers the rest; with no option chosen, 0 becomes -1 and then
    // the first layout, and a number beyond the list gives the last one.
    QString chosenLayout(const QVariantMap& values) const {
        if (spec_.layouts.isEmpty()) return {};
        int i = 0;
        if (!spec_.layoutChoice.isEmpty()) {
            const QWidget* w = controls_.value(spec_.layoutChoice.toLower());
            const int v = values.value(spec_.layoutChoice.toLower()).toInt();
            i = qobject_cast<const ChkBox*>(w) ? v : v - 1;
        }
        return spec_.layouts.value(std::clamp(i, 0, int(spec_.layouts.size()) - 1)).layout;
    }

    // A copy, so an open window keeps the declaration it was built from even if the name is
    // registered again.
    const ReportWindowSpec spec_;
    QMap<QString, QWidget*> controls_;  // by variable in lower case
    // The variables as declared, with a range adding its first and then its second box.
    QStringList order_;
    QVector<QLabel*> captions_;
    QVector<KeyBox*> keyBoxes_;
    Prtseter* bar_;
};

}  // namespace

// ---------------------------------------------------------------- ReportRun

ReportRun::ReportRun(const ReportWindowSpec& spec, StdForm& form, QString alias, int mode, int firstPage, int lastPage,
                     QString exportProgram, QVariantMap values)
    : spec(spec),
      form(form),
      alias(std::move(alias)),
      mode(mode),
      firstPage(firstPage),
      lastPage(lastPage),
      exportProgram(std::move(exportProgram)),
      values_(std::move(values)) {}

// An unknown variable gives an invalid QVariant, which the typed accessors turn into an empty
// text, an invalid date, 0 or false.
QVariant ReportRun::value(const QString& variable) const { return values_.value(variable.toLower()); }

db::DataSession& ReportRun::session() const { return form.session(); }

// The build must have added `rows` to the session before calling this. Comparing addresses matters
// because printCursor() finds its rows by alias alone: another cursor of the same name would
// otherwise be printed in their place. The layout printed is the one passed in, not the run's
// `layout`.
void ReportRun::print(db::Cursor& rows, const QString& layoutName) {
    db::DataSession& s = session();
    if (s.cursor(rows.alias()) != &rows)
        throw db::SchemaError("the rows to print are not in the window's session: " + rows.alias());
    printCursor(s, rows.alias(), mode, layoutName, firstPage, lastPage, exportProgram);
}

// ---------------------------------------------------------------- registration

void registerReportWindow(const ReportWindowSpec& spec) {
    // Registering a name again, in whatever case, replaces the earlier declaration.
    registered().insert(spec.name.toLower(), spec);
    const QString name = spec.name.toLower();
    // The factory captures the name rather than the declaration and looks it up at each opening,
    // so a window gets what is registered at that moment.
    registerWindowFactory(spec.name, [name](const QVariantList& args) -> QWidget* {
        const ReportWindowSpec& s = registered()[name];
        // Only the first two arguments are passed on. A missing third reads as 0, leaving the
        // choice to `modal`.
        return openWindowSet(new ReportWindow(s), args.mid(0, 2), s.modal || args.value(2).toInt() == 1);
    });
    if (spec.adjust && !spec.layouts.isEmpty()) registerAdjustWindow(printAdjust(spec.name, spec.layouts));
}

// The pointer leads into the registry and is not a copy the caller owns.
const ReportWindowSpec* reportWindowSpec(const QString& name) {
    auto it = registered().constFind(name.toLower());
    return it == registered().constEnd() ? nullptr : &*it;
}

// A null pointer or a widget of another class gives nullptr. The class has no Q_OBJECT of its own,
// so qobject_cast could not tell it from StdForm.
QWidget* reportWindowControl(QWidget* window, const QString& variable) {
    auto* w = dynamic_cast<ReportWindow*>(window);
    return w ? w->control(variable) : nullptr;
}

// xReport2 is given no cursor, so the alias must be selected and its session made current before
// the call. The two scope objects are set up before either is touched.
void printCursor(db::DataSession& session, const QString& alias, int mode, const QString& layout, int firstPage, int lastPage,
                 const QString& exportProgram) {
    db::DataSession::SelectGuard guard(session);
    SessionScope scope;
    session.select(alias);
    session.at(alias).goTop();
    env().set("nTotpage", -1);
    // The dispatch prints the selected cursor of the current session.
    Runtime::instance().setCurrentSession(&session);
    xReport2(mode, layout, firstPage, lastPage, exportProgram);
}

// ---------------------------------------------------------------- building results

void keepRows(db::Cursor& c, const std::function<bool(const db::Cursor&)>& keep) {
    // The rows kept are read in again rather than the others marked deleted, so
    // that what walks the result later never steps over the rows dropped.
    QVector<QVector<QVariant>> kept;
    const int n = c.fields().size();
    for (c.goTop(); !c.eof(); c.skip()) {
        // `keep` is called with the cursor standing on the row in question and reads the fields
        // from there.
        if (!keep(c)) continue;
        QVector<QVariant> v(n);
        for (int i = 0; i < n; ++i) v[i] = c.value(i);
        kept << std::move(v);
    }
    // Cleared only after the whole walk: the kept values are copies by then, and if `keep` throws,
    // the cursor still holds all its rows.
    c.clear();
    for (QVector<QVariant>& r : kept) c.appendRead(std::move(r));
    c.goTop();
}

bool containsTyped(const QString& text, const QString& typed, bool wildcards) {
    const QString t = typed.trimmed();
    // Nothing typed sets no condition, so even an empty text passes.
    if (t.isEmpty()) return true;
    const QString in = text.trimmed();
    if (!wildcards) return in.contains(t, Qt::CaseSensitive);
    // Built one character at a time so that only the two wildcards gain a meaning: "A%1_" becomes
    // "A.*1.", while a typed dot or bracket is escaped and matches itself. The pattern is not
    // anchored, hence it is found anywhere in the text.
    QString pattern;
    for (const QChar ch : t)
        pattern += ch == '%' ? QStringLiteral(".*") : ch == '_' ? QStringLiteral(".") : QRegularExpression::escape(QString(ch));
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(in).hasMatch();
}

// Appends to the conditions already in `where`. A blank begin with an end of "C200" adds just the
// AtMost condition, and two blanks add none.
void addRange(QVector<Match>& where, const QString& field, const QVariant& begin, const QVariant& end) {
    // An invalid date is blank, and so is text of nothing but spaces. A number 0 is not, since it
    // reads as "0".
    auto blank = [](const QVariant& v) {
        return v.metaType().id() == QMetaType::QDate ? !v.toDate().isValid() : v.toString().trimmed().isEmpty();
    };
    if (!blank(begin)) where << Match{Match::AtLeast, field, begin};
    if (!blank(end)) where << Match{Match::AtMost, field, end};
}

QVector<db::FieldDef> tableFieldsWith(const QString& table, const QVector<db::FieldDef>& extra) {
    const db::TableDef* t = declared(table);
    if (!t) throw db::SchemaError("no table " + table);
    return t->fields + extra;
}

// Sorting brings equal keys together, so one pass can total them: rows A 3, B 5, A 4 become A 7
// and B 5. As the sort is stable, the first row of a group is also its first in `rows`. That
// cursor keeps its own order but is left past its last row.
std::unique_ptr<db::Cursor> totalRows(db::Cursor& rows, const QString& alias, const QStringList& keys, const QStringList& sums) {
    const QVector<int> by = indexes(rows, keys);
    const QVector<int> summed = indexes(rows, sums);
    QVector<QVector<QVariant>> all = rowValues(rows);
    stableSort(all, by);
    auto out = std::make_unique<db::Cursor>(alias, rows.fields());
    QVector<QVariant> group;
    QVector<Decimal> totals(summed.size());
    // Puts the totals over the copied first row and appends it. An empty `group` means no row has
    // been read yet, so the call before the first group writes nothing.
    auto flush = [&] {
        if (group.isEmpty()) return;
        // Sums are added up as Decimal whatever the field's type; a field that is not Numeric gets
        // its total back as a whole number.
        for (int i = 0; i < summed.size(); ++i)
            group[summed[i]] = rows.fields()[summed[i]].type == db::FieldType::Numeric ? QVariant::fromValue(totals[i])
                                                                                       : QVariant(qlonglong(totals[i].toInt64()));
        out->appendRead(group);
    };
    for (const QVector<QVariant>& r : all) {
        const bool same =
            !group.isEmpty() && std::all_of(by.begin(), by.end(), [&](int i) { return compareValues(group[i], r[i]) == 0; });
        // On a change of key the finished group is written out before its row and totals are
        // overwritten.
        if (!same) {
            flush();
            group = r;
            std::fill(totals.begin(), totals.end(), Decimal());
        }
        for (int i = 0; i < summed.size(); ++i) totals[i] += decimalOf(r[summed[i]]);
    }
    // The last group has no following row to trigger its output. With no input rows this adds
    // nothing and the result stays empty.
    flush();
    out->goTop();
    return out;
}

// The field names are resolved before the cursor is cleared, so an unknown one throws with the
// rows still in place.
void sortRows(db::Cursor& c, const QStringList& fields) {
    const QVector<int> by = indexes(c, fields);
    QVector<QVector<QVariant>> all = rowValues(c);
    stableSort(all, by);
    c.clear();
    for (QVector<QVariant>& r : all) c.appendRead(std::move(r));
    c.goTop();
}

}  // namespace zv::fw
