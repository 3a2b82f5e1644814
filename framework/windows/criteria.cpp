/*
 * Builds the criteria panels shown before a run and gives the range boxes their starting values. A
 * subclass constructor creates its two boxes and hands them to place(), which has to happen before
 * the first show, because init() passes both on without a null check. The first show event runs
 * init(), which calls the subclass's firstValue() for the begin box and then the end box. Those
 * values come from extremeValue(), from the server or from an open cursor, depending on the box's
 * properties. PChoiceP stands apart: it only keeps the chosen output and offers the buttons.
 */
#include "framework/windows/criteria.h"

#include "framework/data/serverdata.h"
#include "framework/controls/guard.h"
#include "framework/controls/pickers.h"
#include "framework/controls/stdforms.h"

#include "services/db/cursor.h"
#include "services/interaction.h"
#include "ui/printer.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QRadioButton>

namespace zv::fw {

// An unknown table, an unknown field or a missing database gives an invalid value, the same answer
// as a table without rows, so callers cannot tell these cases apart.
QVariant extremeValue(const QString& table, const QString& field, bool largest) {
    const db::TableDef* t = db::Catalog::global().table(table.trimmed());
    db::Database* db = Runtime::instance().database();
    if (!t || !db || t->fieldIndex(field.trimmed()) < 0) return {};
    const db::FieldDef& f = t->field(field.trimmed());
    // The names come from the declarations.
    db::Statement s = db->prepare(QString("SELECT %1(%2) FROM %3").arg(largest ? "max" : "min", f.name, t->qualifiedName()));
    // An aggregate without GROUP BY yields one row even for an empty table, with NULL in it, so
    // the value is tested as well as the step.
    if (!s.step() || !s.column(0).isValid()) return {};
    return s.columnAs(0, f);
}

// ---------------------------------------------------------------- CriteriaRange

CriteriaRange::CriteriaRange(QWidget* parent, const QString& name, const QString& from)
    : QWidget(parent), label1_(new QLabel(from, this)), label2_(new QLabel(QStringLiteral("至"), this)) {
    setObjectName(name);
    label1_->setObjectName("Slabel1");
    label2_->setObjectName("Slabel2");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QLabel* l : {label1_, label2_}) l->installEventFilter(this);
}

// Called from the subclass constructor, since the boxes do not exist while the base is being
// built. The cast relies on the QHBoxLayout that the base constructor installed.
void CriteriaRange::place(BoundLineEdit* begin, BoundLineEdit* end) {
    begin_ = begin;
    end_ = end;
    begin_->setObjectName("xbeginno");
    end_->setObjectName("xendno");
    // Only the end box is filtered; a right-click on the begin box keeps its usual menu.
    end_->installEventFilter(this);
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    layout->addWidget(label1_);
    layout->addWidget(begin_, 1);
    layout->addWidget(label2_);
    layout->addWidget(end_, 1);
}

void CriteriaRange::copyStartToEnd() { end_->showValue(begin_->value()); }

void CriteriaRange::init() {
    if (initialised_) return;
    // Set before the form is looked up, so a range first shown outside a form is not filled by a
    // later show either.
    initialised_ = true;
    StdForm* f = formOf(this);
    if (!f) return;
    db::DataSession::SelectGuard guard(f->session());
    firstValue(begin_);
    firstValue(end_);
}

void CriteriaRange::showEvent(QShowEvent* e) {
    init();
    QWidget::showEvent(e);
}

// Returning true consumes the right-click, so the end box's own context menu does not open on top
// of the copy.
bool CriteriaRange::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::ContextMenu && (o == label1_ || o == label2_ || o == end_)) {
        copyStartToEnd();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- PChoiceX

PChoiceX::PChoiceX(QWidget* parent, const QString& name)
    : CriteriaRange(parent, name, QStringLiteral("查詢範圍 從")), xbegin_(new STextBox(this)), xend_(new STextBox(this)) {
    place(xbegin_, xend_);
}

void PChoiceX::firstValue(BoundLineEdit* box) {
    // The cast holds because init() passes back the same boxes that the constructor gave to
    // place().
    auto* b = static_cast<STextBox*>(box);
    // A table without rows leaves the box without a value.
    if (b->pdispvalue == 1 || b->pdispvalue == 2) b->showValue(extremeValue(b->pdispselect, b->pdispkey, b->pdispvalue == 2));
}

// ---------------------------------------------------------------- PChoiceW

PChoiceW::PChoiceW(QWidget* parent, const QString& name)
    : CriteriaRange(parent, name, QStringLiteral("查詢代號 從")), kbegin_(new BGetKey(this)), kend_(new BGetKey(this)) {
    place(kbegin_, kend_);
}

// Tries three sources in order: the server for a psqlview box, a query over the stored rows, then
// the open cursor. A pdispvalue other than 1 or 2 leaves the box alone.
void PChoiceW::firstValue(BoundLineEdit* box) {
    auto* b = static_cast<BGetKey*>(box);
    if (b->pdispvalue != 1 && b->pdispvalue != 2) return;
    const bool largest = b->pdispvalue == 2;
    if (b->psqlview) {
        // From the server; one that refuses has said so, and the box keeps its value.
        if (const std::optional<QString> v = serverdata::serverExtremeKey(b->pshowselect, b->pshowkey, largest)) b->showValue(*v);
        return;
    }
    // Used without a null check: init() returns before calling here when there is no form.
    db::Cursor* c = formOf(this)->session().cursor(b->pshowselect.trimmed());
    // A window that does not hold the table open takes the same key from the stored
    // rows: the first or last in key order is the smallest or largest key.
    if (sysmark::keyLookupByQuery() == "1" || !c) {
        const QVariant v = extremeValue(b->pshowselect, b->pshowkey, largest);
        // No key found shows as a single blank here, not as an invalid value.
        b->showValue(v.isValid() ? v : QVariant(QStringLiteral(" ")));
        return;
    }
    // Without a query the open table is read at its first or last row, in its
    // order, and left there.
    if (c->fieldIndex(b->pshowkey.trimmed()) < 0) return;
    if (largest) c->goBottom();
    else c->goTop();
    b->showValue(c->value(b->pshowkey.trimmed()));
}

// ---------------------------------------------------------------- PChoiceP

PChoiceP::PChoiceP(QWidget* parent, const QString& name)
    : QWidget(parent),
      devset_(new QButtonGroup(this)),
      go_(new QPushButton(QStringLiteral("確 定"), this)),
      setup_(new QPushButton(QStringLiteral("設 定"), this)),
      exit_(new QPushButton(QStringLiteral("結 束"), this)) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("輸出方式"), this);
    label->setObjectName("Label1");
    layout->addWidget(label);
    auto* group = new QGroupBox(this);
    group->setObjectName("devset");
    auto* options = new QHBoxLayout(group);
    // The button ids are the devset() values and also number the object names, so the caption
    // order matters: 1 is Option1, the printer, and 3 is Option3, the file.
    int id = 1;
    for (const QString& caption : {QStringLiteral("印表機"), QStringLiteral("螢光幕"), QStringLiteral("檔  案")}) {
        auto* b = new QRadioButton(caption, group);
        b->setObjectName(QString("Option%1").arg(id));
        devset_->addButton(b, id++);
        options->addWidget(b);
    }
    // Has to follow the loop, because setDevset() finds its button by id.
    setDevset(2);
    layout->addWidget(group);
    go_->setObjectName("goprnbtn");
    setup_->setObjectName("prnsetbtn");
    exit_->setObjectName("exitbtn");
    for (QPushButton* b : {go_, setup_, exit_}) layout->addWidget(b);
    layout->addStretch();
    onAction(setup_, &QPushButton::clicked, this, [this] {
        QPageSetupDialog d(&currentPrinter(), this);
        Interaction::current().exec(d, "pagesetup");
    });
    onAction(exit_, &QPushButton::clicked, this, [this] { closeWindowSet(this); });
}

int PChoiceP::devset() const { return devset_->checkedId(); }

// An id without a button is ignored: setDevset(7) keeps the present choice.
void PChoiceP::setDevset(int v) {
    if (auto* b = devset_->button(v)) b->setChecked(true);
}

}  // namespace zv::fw
