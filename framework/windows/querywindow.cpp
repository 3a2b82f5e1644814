/*
 * Builds a criteria window from a QuerySpec and turns what was typed into one answer. The
 * constructor lays out the boxes, applyLocks decides again at each text change which of them can
 * be used, and confirm either takes the typed key or searches. For a search, typed() prepares the
 * texts, hitsQuery makes conditions of them, and the hits go into a temporary cursor of the form's
 * session. Answers leave through write(), except where the result list answers itself. `boxes_`
 * and `spec_.criteria` run in step, so an index into one fits the other.
 */
#include "framework/windows/querywindow.h"

#include "framework/windows/criteria.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/keyfields.h"
#include "framework/windows/resultlist.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/declarations.h"

#include "services/db/schema.h"
#include "services/env.h"
#include "framework/controls/guard.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/text.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::fw {

namespace {

// A key box: its picker and the table of its codes; typing in capitals only where
// the member wants it.
FGetKey* keyBox(QWidget* parent, const QString& name, const QString& caption, const QString& picker, const QString& table,
                const QString& key, bool capitals) {
    auto* box = new FGetKey(parent, name, caption);
    if (!picker.isEmpty()) box->pshowform = picker;
    box->pshowselect = table;
    box->pshowkey = key;
    // Cuts every textEdited connection the line edit has to itself, which is where the capitals
    // come from. It has to run before any other handler with that same receiver is connected, or
    // that one would go too.
    if (!capitals) QObject::disconnect(box->text1(), &QLineEdit::textEdited, box->text1(), nullptr);
    return box;
}

class QueryWindow : public PickWindow {
public:
    QueryWindow(const QuerySpec& spec, QWidget* parent)
        : PickWindow(spec.internalName, spec.caption, false, parent), spec_(spec) {
        auto* layout = new QVBoxLayout(form1());
        layout->setContentsMargins(12, 10, 12, 8);
        key_ = keyBox(form1(), "Fgetkey1", spec.keyCaption, spec.keyPicker, spec.table, spec.key, spec.keyCapitals);
        key_->pquickseek = spec.keyBySeek;
        if (!spec.keyTag.isEmpty()) key_->pshoworder = spec.keyTag;
        size(key_->text1(), spec.keyWidth);
        layout->addWidget(key_);
        labels_ << key_->label1();
        // The main key box is already Fgetkey1, so `keys` starts at 1. Criteria of the kinds pick,
        // plain, pick become Fgetkey2, Getkey1 and Fgetkey3.
        int keys = 1, texts = 0;
        for (const QueryCriterion& c : spec.criteria) {
            QWidget* row = nullptr;
            QLineEdit* box = nullptr;
            if (!c.pickTable.isEmpty()) {
                auto* k = keyBox(form1(), QString("Fgetkey%1").arg(++keys), c.caption, c.picker, c.pickTable, c.pickKey, true);
                labels_ << k->label1();
                row = k;
                box = k->text1();
            } else {
                auto* g = new GetKey(form1(), QString("Getkey%1").arg(++texts), c.caption);
                labels_ << g->label1();
                row = g;
                box = g->text1();
            }
            size(box, c.width);
            // Filled once for each criterion, in declaration order; typed() and fillFromKey index
            // by it.
            boxes_ << box;
            layout->addWidget(row);
        }
        if (!spec.rangeField.isEmpty()) {
            if (!spec.rangeHeading.isEmpty()) layout->addWidget(new QLabel(spec.rangeHeading, form1()));
            range_ = new PChoiceX(form1());
            range_->slabel1()->setText(spec.rangeFrom);
            range_->slabel2()->setText(spec.rangeTo);
            const QDate today = env().date("_xtoday");
            range_->xbeginno()->showValue(spec.rangeFromToday ? today : QDate());
            range_->xendno()->showValue(today);
            layout->addWidget(range_);
        }
        layout->addLayout(confirmAndQuit(
            form1(), this, [this] { confirm(); }, [this] { reject(); }));
        alignCaptions();
        // Sets the starting state; after this the textChanged connections keep it current, also
        // for texts set by code such as fillFromKey.
        applyLocks();
        connect(key_->text1(), &QLineEdit::textChanged, this, &QueryWindow::applyLocks);
        for (QLineEdit* b : boxes_) connect(b, &QLineEdit::textChanged, this, &QueryWindow::applyLocks);
        if (spec.keyFillsCriteria)
            onAction(
                key_->text1(), &QLineEdit::editingFinished, this, [this] { fillFromKey(); }, windowTitle());
        form()->setCondflag(kEditing);
        adjustSize();
        if (const QScreen* s = QApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    }

    // Without a `windowQuit` nothing is written here, so the caller's variable keeps its value.
    // The write comes first, while the window is still open.
    void reject() override {
        if (spec_.windowQuit) write(*spec_.windowQuit);
        PickWindow::reject();
    }

private:
    // The length limit is the full width, but the drawn width stops growing at 50: a width of 10
    // gets room for 12 average characters, a width of 80 room for 52.
    static void size(QLineEdit* box, int width) {
        box->setMaxLength(width);
        box->setMinimumWidth(box->fontMetrics().averageCharWidth() * (std::min(width, 50) + 2));
    }

    void alignCaptions() {
        int widest = 0;
        for (QLabel* l : labels_) widest = std::max(widest, l->sizeHint().width());
        for (QLabel* l : labels_) l->setMinimumWidth(widest);
    }

    // Criteria that exclude each other: a key typed (or picked) locks the criteria,
    // and in the driver query a criterion typed locks the key.
    void applyLocks() {
        // Blanks alone do not count as a key, neither here nor in confirm().
        const bool keyed = !key_->text1()->text().trimmed().isEmpty();
        // Stands before the return for Lock::None, so the range can be locked whatever the lock
        // kind.
        if (range_ && spec_.keyLocksRange) range_->setEnabled(!keyed);
        if (spec_.lock == QuerySpec::Lock::None) return;
        if (spec_.lock == QuerySpec::Lock::OneAtATime) {
            // The key box comes first, so it wins if several boxes hold text. With key "",
            // criteria "" and "AB", only the second criterion stays enabled; once it is cleared
            // `typed` is null and all boxes are enabled again.
            QList<QLineEdit*> all{key_->text1()};
            all += boxes_.toList();
            QLineEdit* typed = nullptr;
            for (QLineEdit* b : all)
                if (!typed && !b->text().trimmed().isEmpty()) typed = b;
            for (QLineEdit* b : all) b->setEnabled(!typed || b == typed);
            return;
        }
        // Reached by KeyLocksCriteria and BothWays; only the latter goes on to lock the key from
        // the criteria.
        for (QLineEdit* b : boxes_) b->setEnabled(!keyed);
        if (spec_.lock != QuerySpec::Lock::BothWays) return;
        bool typed = false;
        for (QLineEdit* b : boxes_) typed = typed || !b->text().trimmed().isEmpty();
        key_->text1()->setEnabled(!typed);
    }

    // Selects the criteria's fields in criteria order, so column i belongs to box i. Table and
    // field names come from the catalog, and the key is bound.
    void fillFromKey() {
        const QString key = key_->text1()->text().trimmed();
        const db::TableDef* t = db::Catalog::global().table(spec_.table);
        if (!t) return;
        QStringList fields;
        for (const QueryCriterion& c : spec_.criteria) fields << t->field(c.field).name;
        QVariantList values;
        if (!key.isEmpty()) {
            db::Statement s = Runtime::instance().database()->prepare(
                QString("SELECT %1 FROM %2 WHERE %3 = ?1 LIMIT 1")
                    .arg(fields.join(", "), t->qualifiedName(), t->field(spec_.key).name));
            s.bind(1, key);
            if (s.step())
                for (int i = 0; i < fields.size(); ++i) values << s.column(i);
        }
        // With a blank key or no matching record `values` is empty, and value(i) then yields an
        // empty text, which clears each box.
        for (int i = 0; i < boxes_.size(); ++i) boxes_[i]->setText(values.value(i).toString().trimmed());
    }

    void write(const QString& value) {
        // The variable belongs to the caller: a caller that did not create it gets nothing.
        if (env().exists(spec_.variable)) env().set(spec_.variable, value);
        // Set even when the variable does not exist, so the form still holds the answer.
        form()->pKeyvalue = value;
    }

    // The typed text of a criterion as the search takes it.
    QString typed(int i) const {
        const QueryCriterion& c = spec_.criteria[i];
        // The width is taken as at least 1. Blanks at the ends are dropped except for
        // ContainsPadded, where they are part of what is searched.
        const QString t = text::big5Cut(boxes_[i]->text(), std::max(c.width, 1));
        return c.match == Match::ContainsPadded ? t : t.trimmed();
    }

    // A refused input keeps the window open; each later path that returns normally ends in
    // finish(). A typed key wins over all criteria and is not looked up here.
    void confirm() {
        if (!commitFocusedInput(form())) return;
        const QString key = key_->text1()->text();
        if (!key.trimmed().isEmpty()) {
            write(text::big5Pad(key, spec_.answerWidth));
            finish();
            return;
        }
        const ResultListSpec* list = resultList(spec_.resultList);
        QStringList texts;
        for (int i = 0; i < spec_.criteria.size(); ++i) texts << typed(i);
        RowQuery q = hitsQuery(spec_, texts);
        // Tested before the date range adds its conditions, because a range alone does not count
        // as a filled criterion.
        if (spec_.firstFilledOnly && q.where.isEmpty()) {
            finish();
            return;
        }
        QueryCriterion::Hits hitsGive = QueryCriterion::Hits::AsQuery;
        // Must find the same criterion as hitsQuery does: both go in declaration order and skip
        // blank texts. With texts "", "AB", "C" it is the second one whose `hits` counts.
        if (spec_.firstFilledOnly)
            for (int i = 0; i < spec_.criteria.size(); ++i)
                if (!texts[i].trimmed().isEmpty()) {
                    hitsGive = spec_.criteria[i].hits;
                    break;
                }
        // Dropping the order makes the first row the first one stored, not the first one sorted.
        if (hitsGive == QueryCriterion::Hits::FirstStored) q.order.clear();
        if (range_) {
            // A box whose value is not a date passes a null QDate, so both conditions are always
            // present and typed as dates.
            const QVariant from = range_->xbeginno()->value(), to = range_->xendno()->value();
            q.where << Match{Match::AtLeast, spec_.rangeField,
                             from.metaType().id() == QMetaType::QDate ? from : QVariant(QDate())};
            q.where << Match{Match::AtMost, spec_.rangeField, to.metaType().id() == QMetaType::QDate ? to : QVariant(QDate())};
        }
        db::DataSession& s = form()->session();
        db::DataSession::SelectGuard guard(s);
        const QString alias = tempfile("C");
        // The hits are read a page at a time in the query's order: the first page
        // tells none, one or several, and the list reads on as it is scrolled. A
        // member that selects its hits by the date range itself gives them whole.
        std::unique_ptr<PagedRows> pages;
        // `pages` is declared outside the branches because the result list finds the pager through
        // the cursor and reads on with it; it must outlive runResultList. With `rangeHits` there
        // is no pager, and `q` is not used.
        db::Cursor* found = nullptr;
        if (spec_.rangeHits && range_) {
            found = &s.add(spec_.rangeHits(alias, range_->xbeginno()->value().toDate(), range_->xendno()->value().toDate()));
        } else {
            found = &s.add(std::make_unique<db::Cursor>(alias, rowFields(q)));
            pages = std::make_unique<PagedRows>(nullptr, *found, q);
            pages->restart(q);
        }
        db::Cursor& hits = *found;
        // The order of these cases matters: FirstStored and `alwaysList` are settled before the
        // hits are counted. Otherwise 0 hits give the message and `noHit`, 1 hit its key, and 2 or
        // more the list; AlwaysList goes to the list even for 0 or 1.
        if (hitsGive == QueryCriterion::Hits::FirstStored) {
            hits.goTop();
            if (!hits.eof()) write(paddedValue(hits, spec_.key));
        } else if (spec_.alwaysList) {
            // The return value is dropped and write() is not called, as such a list sets the
            // answer itself.
            runResultList(spec_.resultList, this);
        } else if (hitsGive != QueryCriterion::Hits::AlwaysList && hits.count() == 0) {
            if (!spec_.noHitMessage.isEmpty()) msgbox(spec_.noHitMessage);
            if (spec_.noHit) write(*spec_.noHit);
        } else if (hitsGive != QueryCriterion::Hits::AlwaysList && hits.count() == 1) {
            write(paddedValue(hits, spec_.key));
        } else {
            QString answer = runResultList(spec_.resultList, this);
            // Quitting is recognised by value: an answer equal to the list's `quitAnswer` is
            // replaced.
            if (spec_.listQuit && list && answer == list->quitAnswer) answer = *spec_.listQuit;
            write(answer);
        }
        s.close(alias);
        finish();
    }

    // A copy, as the handlers read it long after the constructor has returned.
    QuerySpec spec_;
    FGetKey* key_;
    QVector<QLineEdit*> boxes_;
    QVector<QLabel*> labels_;
    // Null unless the declaration names a `rangeField`, so each use tests it first.
    PChoiceX* range_ = nullptr;
};

}  // namespace

// The key comes first and list fields that repeat it are skipped. With typed texts "", "AB", "C"
// the query gets two conditions, or with `firstFilledOnly` just the one for "AB", in that
// criterion's own order if it has one. Surplus texts or criteria are ignored.
RowQuery hitsQuery(const QuerySpec& spec, const QStringList& typed) {
    RowQuery q{spec.table, {spec.key}, {}, {}, spec.order, 0, 0};
    if (const ResultListSpec* list = resultList(spec.resultList))
        for (const QString& f : resultFields(*list))
            if (!q.fields.contains(f, Qt::CaseInsensitive)) q.fields << f;
    for (int i = 0; i < spec.criteria.size() && i < typed.size(); ++i) {
        if (typed[i].trimmed().isEmpty()) continue;
        const QueryCriterion& c = spec.criteria[i];
        q.where << Match{c.match, c.field, typed[i], c.orFields};
        if (spec.firstFilledOnly) {
            if (!c.order.isEmpty()) q.order = c.order;
            break;
        }
    }
    return q;
}

void registerQueryWindow(const QuerySpec& spec) {
    // Kept in two places: queryWindow() reads Members, while `declarations` holds a copy under the
    // lower-case name.
    Members<QuerySpec, QueryWindow>::add(spec);
    declarations<QuerySpec>().insert(spec.name.toLower(), spec);
}

const QuerySpec* queryWindow(const QString& name) { return Members<QuerySpec, QueryWindow>::find(name); }

void runQuery(const QString& name, QWidget* caller) { runPick(name, {}, caller); }

}  // namespace zv::fw
