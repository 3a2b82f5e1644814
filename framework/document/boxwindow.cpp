/*
 * Builds an entry window from boxes stacked in a scrolled grid over a fixed row of buttons, and
 * reads and writes them by name. Each maker appends a row in the order of the calls, binds the box
 * to its source where one is given and registers it under its name. What is typed reaches the
 * sources through takeTyping, which stops at the first box that refuses. Staff boxes also carry a
 * read-only name beside the code, looked up again whenever the code is entered, set or committed.
 */
#include "boxwindow.h"

#include "framework/document/docparts.h"
#include "framework/controls/guard.h"
#include "framework/controls/stdforms.h"

#include "services/env.h"
#include "services/runtime.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace zv::fw {

BoxWindow::BoxWindow(const QString& name, const QString& caption, QWidget* parent) : PickWindow(name, caption, false, parent) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Goes with keyPressEvent, which swallows Escape: leaving is left to the window's own buttons.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    form()->setCondflag(kEditing);
    auto* outer = new QVBoxLayout(form1());
    auto* scroll = new FittingScroll(form1());
    auto* boxes = new QWidget(scroll);
    boxes->setObjectName("Boxes");
    grid_ = new QGridLayout(boxes);
    grid_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(boxes);
    buttons_ = new QHBoxLayout;
    // The stretch comes first, so buttons added later gather at the right edge.
    buttons_->addStretch();
    // Only the scrolled boxes take spare height; the button row keeps its own.
    outer->addWidget(scroll, 1);
    outer->addLayout(buttons_);
}

void BoxWindow::showEvent(QShowEvent* e) {
    PickWindow::showEvent(e);
    // Fitted at the first show only, so a later show keeps the size and place the window has by
    // then.
    if (std::exchange(fitted_, true)) return;
    // Held to the screen, title bar included: the buttons below the boxes stay in sight.
    if (const QScreen* s = screen()) {
        // size() leaves out the window frame, so two text lines are taken off the bottom as room
        // for the title bar.
        const QRect room = s->availableGeometry().adjusted(0, 0, 0, -2 * fontMetrics().height());
        // Grows to what the content asks for, then is cut to the screen: a hint 900 high in a room
        // of 800 gives 800, and the boxes scroll.
        const QSize fit = size().expandedTo(sizeHint()).boundedTo(room.size());
        if (fit != size()) resize(fit);
        QPoint at = pos();
        // QRect::right() is left + width - 1, so a window as wide as a room from 0 to 999 gives
        // 999 - 1000 = -1; the inner max lifts that to 0, as std::clamp needs an upper bound not
        // below the lower one.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - fit.width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - fit.height())));
        if (at != pos()) move(at);
    }
}

// rowCount() is the first row after those in use, so rows follow the order of the calls; the left
// alignment keeps a box at its own width across both columns.
void BoxWindow::placeRow(QWidget* w) { grid_->addWidget(w, grid_->rowCount(), 0, 1, 2, Qt::AlignLeft); }

InputLine* BoxWindow::box(const QString& name, const QString& caption, int width, bool typed, bool phrases,
                          const QString& source) {
    auto* g = new GetKey(form1(), name, caption);
    g->penablephrase = phrases;
    InputLine* t = g->text1();
    t->setMaxLength(width);
    // The limit on typing is `width`, but the visible width stops at 62 characters: 10 shows 12,
    // while 200 shows 62 and scrolls inside the box.
    t->setMinimumWidth(t->fontMetrics().averageCharWidth() * std::min(width + 2, 62));
    if (!source.isEmpty()) {
        t->setControlSource(source);
        t->setCaption(caption);
    }
    // A box that is only shown is also left out of the Tab order; setText can still fill it.
    if (!typed) {
        t->pshowonly = true;
        t->setReadOnly(true);
        t->setFocusPolicy(Qt::NoFocus);
    }
    placeRow(g);
    // The inner text line is registered, not the GetKey around it, because text, setText and
    // takeTyping cast to line edits.
    boxes_.insert(name, t);
    return t;
}

TextGet* BoxWindow::memo(const QString& name, const QString& caption, const QString& group, const QString& source) {
    auto* label = new QLabel(caption, form1());
    auto* m = new TextGet(form1(), name);
    if (!source.isEmpty()) m->setControlSource(source);
    // The group is also the switch: without one the memo offers no phrases.
    m->penablephrase = !group.isEmpty();
    if (!group.isEmpty()) m->pphrasefilter = group;
    m->setTabChangesFocus(true);
    m->setMinimumSize(m->fontMetrics().averageCharWidth() * 60, m->fontMetrics().height() * 5);
    label->setBuddy(m);
    // Read once, before the label is added: the label makes the grid a row longer, and a second
    // reading would put the memo below its caption.
    const int row = grid_->rowCount();
    grid_->addWidget(label, row, 0, Qt::AlignTop);
    grid_->addWidget(m, row, 1);
    boxes_.insert(name, m);
    return m;
}

KeyBox* BoxWindow::codeBox(const QString& name, const QString& caption, const QString& picker, const QString& table,
                           const QString& key, const QString& source) {
    auto* k = new FGetKey(form1(), name, caption);
    k->pshowform = picker;
    k->pshowselect = table;
    // The order is named after the table with an "n" added, as "sales" and "salesn" in staffBox,
    // so a table passed here must have an order of that name.
    k->pshoworder = table + "n";
    k->pshowkey = key;
    k->text1()->setMaxLength(10);
    if (!source.isEmpty()) {
        k->text1()->setControlSource(source);
        k->text1()->setCaption(caption);
    }
    placeRow(k);
    boxes_.insert(name, k->text1());
    return k->text1();
}

KeyBox* BoxWindow::staffBox(const QString& name, const QString& caption, const QString& source) {
    auto* k = new FGetKey(form1(), name, caption);
    k->pshowform = "seeksales";
    k->pshowselect = "sales";
    k->pshoworder = "salesn";
    k->pshowkey = "salesno";
    k->text1()->setMaxLength(10);
    if (!source.isEmpty()) {
        k->text1()->setControlSource(source);
        k->text1()->setCaption(caption);
    }
    auto* shown = new QLineEdit(form1());
    shown->setObjectName(name + "name");
    shown->setReadOnly(true);
    shown->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout;
    row->addWidget(k);
    row->addWidget(shown);
    row->addStretch();
    grid_->addLayout(row, grid_->rowCount(), 0, 1, 2);
    boxes_.insert(name, k->text1());
    // Kept apart from boxes_, so the name is not taken for a typed box by text or takeTyping.
    staffNames_.insert(name, shown);
    connect(k->text1(), &QLineEdit::editingFinished, this, [this, name] {
        // Put off to the next turn of the event loop, so the other handlers of editingFinished are
        // done with the code before it is looked up; the timer is dropped if the window goes
        // first.
        QTimer::singleShot(0, this, [this, name] { guarded(this, windowTitle(), [&] { showStaffName(name); }); });
    });
    return k->text1();
}

InputLine* BoxWindow::dateBox(const QString& name, const QString& caption, const QString& source) {
    InputLine* t = box(name, caption, 10, true, false, source);
    auto* cal = new QPushButton(QStringLiteral("萬年曆"), form1());
    cal->setObjectName("Cal" + name);
    cal->setFocusPolicy(Qt::NoFocus);
    // The button joins the row box() has just added, so no other row may be placed between the
    // two.
    grid_->addWidget(cal, grid_->rowCount() - 1, 2);
    onAction(cal, &QPushButton::clicked, this, [this, t, source] {
        db::Cursor* c = form()->session().cursor(source.section('.', 0, 0));
        if (!c || c->eof()) return;
        const QString field = source.section('.', 1);
        // An empty date is first set to `_xtoday`, so the calendar opens on a valid day; that date
        // stays stored when none is picked.
        if (!c->date(field).isValid()) form()->storeValue(source, env().date("_xtoday"));
        const QVariant picked = runPick("zvcalendar", {c->date(field)}, this);
        if (picked.toDate().isValid()) form()->storeValue(source, picked.toDate());
        form()->refresh();
        t->setFocus(Qt::OtherFocusReason);
    });
    return t;
}

ChkBox* BoxWindow::check(const QString& name, const QString& caption, const QString& source) {
    auto* c = new ChkBox(form1(), name);
    c->setText(caption);
    c->setControlSource(source);
    placeRow(c);
    boxes_.insert(name, c);
    return c;
}

Spin* BoxWindow::spin(const QString& name, const QString& caption, const QString& source, int maximum) {
    auto* row = new QWidget(form1());
    auto* label = new QLabel(caption, row);
    auto* s = new Spin(row, name);
    s->setRange(0, maximum);
    s->setControlSource(source);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(label);
    h->addWidget(s);
    h->addWidget(new QLabel(QStringLiteral("(0~%1)").arg(maximum), row));
    placeRow(row);
    boxes_.insert(name, s);
    return s;
}

QPushButton* addButton(QBoxLayout* row, QWidget* parent, QObject* context, const QString& name, const QString& caption,
                       std::function<void()> action) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    row->addWidget(b);
    // `context` is the receiver, so the connection ends with it even if the button lives on.
    onAction(b, &QPushButton::clicked, context, std::move(action));
    return b;
}

QPushButton* BoxWindow::button(const QString& name, const QString& caption, std::function<void()> action) {
    return addButton(buttons_, form1(), this, name, caption, std::move(action));
}

// An unknown name, or a box that is neither a memo nor a text line, gives an empty text.
QString BoxWindow::text(const QString& name) const {
    QWidget* w = boxes_.value(name);
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
    if (auto* l = qobject_cast<QLineEdit*>(w)) return l->text();
    return {};
}

void BoxWindow::setText(const QString& name, const QString& value) {
    QWidget* w = boxes_.value(name);
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setPlainText(value);
    else if (auto* l = qobject_cast<QLineEdit*>(w)) l->setText(value);
    if (staffNames_.contains(name)) showStaffName(name);
}

QString BoxWindow::staffName(const QString& name) const {
    QLineEdit* l = staffNames_.value(name);
    return l ? l->text() : QString();
}

// `name` must come from staffBox, since its label is used unchecked; the callers test staffNames_
// first. A blank code clears the name without a query.
void BoxWindow::showStaffName(const QString& name) {
    const QString code = text(name).trimmed();
    QString shown;
    if (!code.isEmpty())
        shown = recordFields(*Runtime::instance().database(), "sales", {"salesno"}, {code}, {"salesname"}).value(0).toString();
    staffNames_.value(name)->setText(shown);
}

// Call it before using the sources, as a box may still hold typing not yet stored. On false, the
// boxes committed before the refusing one stay committed.
bool BoxWindow::takeTyping() {
    for (auto it = boxes_.constBegin(); it != boxes_.constEnd(); ++it) {
        if (auto* b = qobject_cast<BoundLineEdit*>(it.value()); b && b->isModified()) {
            if (!b->commit()) return false;  // a key box checks its code first
            // Cleared only after a successful commit, so a refused box is tried again at the next
            // call and a stored one is not.
            b->setModified(false);
        } else if (auto* m = qobject_cast<TextGet*>(it.value())) {
            // Memos have no modified test here and are committed at every call.
            if (!m->commit()) return false;
        }
        if (staffNames_.contains(it.key())) showStaffName(it.key());
    }
    return true;
}

void BoxWindow::keyPressEvent(QKeyEvent* e) {
    // Escape is no way out: the window's buttons close it.
    if (e->key() == Qt::Key_Escape) return;
    PickWindow::keyPressEvent(e);
}

}  // namespace zv::fw
