#include "framework/document/quickform.h"

#include "framework/document/documentspec.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/controls.h"
#include "framework/controls/fpointer.h"
#include "framework/controls/guard.h"
#include "services/messages.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLayout>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zv::fw {

QLineEdit* addBox(QGridLayout* grid, QWidget* parent, const QString& name, const QString& caption, int row, int column,
                  bool typed, bool number) {
    auto* label = new QLabel(caption, parent);
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(!typed);
    if (number) {
        box->setAlignment(Qt::AlignRight);
        box->setMaximumWidth(140);
        if (typed) {
            auto* v = new QDoubleValidator(0, 1e12, 4, box);
            v->setNotation(QDoubleValidator::StandardNotation);
            box->setValidator(v);
        }
    }
    if (!typed) {
        box->setFocusPolicy(Qt::NoFocus);
        box->setStyleSheet("background: #f0f0f0;");
    }
    label->setBuddy(box);
    grid->addWidget(label, row, column * 2);
    grid->addWidget(box, row, column * 2 + 1);
    return box;
}

db::SaveHooks addingSaveHooks(const NumberSpec& n, std::function<QString(db::SaveContext&)> refusal) {
    db::SaveHooks hooks;
    hooks.validate = [blank = n.blankNumber, refusal = std::move(refusal)](db::SaveContext& c) -> QString {
        if (!c.adding) return blank;
        return refusal ? refusal(c) : QString();
    };
    hooks.number = numberAtSave(n);
    return hooks;
}

namespace {

// Enter in a box of the row below the fields goes on as in the fields above; on
// the OK button, where it leads, it presses the button.
class EnterMovesOn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !isEnterKey(static_cast<QKeyEvent*>(e))) return false;
        if (auto* button = qobject_cast<QAbstractButton*>(o)) {
            button->click();
            return true;
        }
        return focusNextBox(static_cast<QWidget*>(o), true);
    }
};

}  // namespace

QuickForm::QuickForm(const QuickSpec& spec, QWidget* parent) : DocumentForm(spec.document, parent), quick_(spec) {
    bar()->hide();
    navigator()->hide();
    declareSave(bar()->saveHooks);
    // A figure is shown, never typed into: greyed as the other boxes that are not.
    for (const QuickFigure& f : quick_.figures)
        if (QLineEdit* box = lineEdit(f.box)) box->setStyleSheet("background: #f0f0f0;");
    connect(this, &StdForm::refreshed, this, [this] { showFigures(); });
}

QSize QuickForm::sizeHint() const {
    QSize s = DocumentForm::sizeHint();
    // The pane of boxes scrolls only when the screen is lower than it: a window with
    // room shows it whole, its OK button in sight.
    if (auto* pane = form1()->findChild<QAbstractScrollArea*>(QString(), Qt::FindDirectChildrenOnly)) {
        QMargins around;
        for (const QWidget* w = pane->parentWidget(); w && w != parentWidget(); w = w->parentWidget())
            if (w->layout()) around += w->layout()->contentsMargins();
        s = s.expandedTo(pane->sizeHint().grownBy(around));
    }
    return s;
}

void QuickForm::showFigures() {
    Document& d = document();
    for (const QuickFigure& f : quick_.figures)
        if (QLineEdit* box = lineEdit(f.box)) box->setText(f.text(d));
    shown(d);
}

void QuickForm::addButtons(QWidget* left) {
    auto* bottom = new QWidget(form1());
    auto* row = new QHBoxLayout(bottom);
    if (left) {
        left->setParent(bottom);
        row->addWidget(left);
        row->addSpacing(24);
    }
    // Beside what is paid, where the clerk's eye already is, not off at the far edge.
    auto* okButton = new QPushButton(QStringLiteral("確定存檔"), bottom);
    okButton->setObjectName(quick_.okButton);
    okButton->setDefault(false);
    auto* closeButton = new QPushButton(QStringLiteral("放棄離開"), bottom);
    closeButton->setObjectName(quick_.closeButton);
    okButton->setMinimumHeight(40);
    closeButton->setMinimumHeight(40);
    row->addWidget(okButton, 0, Qt::AlignBottom);
    row->addWidget(closeButton, 0, Qt::AlignBottom);
    row->addStretch();
    fieldGrid()->addWidget(bottom, fieldGrid()->rowCount(), 0, 1, fieldGrid()->columnCount());
    // Enter goes from the last field through what is typed below it to OK.
    auto* enter = enterStops(left ? left : bottom);
    okButton->setProperty("enterStop", true);
    okButton->installEventFilter(enter);
    connect(okButton, &QPushButton::clicked, this, [this] { guarded(this, QStringLiteral("確定"), [this] { ok(); }); });
    connect(closeButton, &QPushButton::clicked, this, [this] { guarded(this, QStringLiteral("關閉"), [this] { cancel(); }); });
}

QObject* QuickForm::enterStops(QWidget* area) {
    auto* enter = new EnterMovesOn(area);
    for (QLineEdit* box : area->findChildren<QLineEdit*>()) {
        if (box->isReadOnly()) continue;
        box->setProperty("enterStop", true);
        box->installEventFilter(enter);
    }
    return enter;
}

void QuickForm::afterOpening(std::function<void()> f) {
    QMetaObject::invokeMethod(
        this, [this, f] { guarded(this, windowTitle(), f); }, Qt::QueuedConnection);
}

void QuickForm::newWhenOpen() {
    afterOpening([this] {
        bar()->click(CmdMenu::New);
        // A New given up (no number could be had) leaves nothing to fill.
        if (condflag() != kAdding) return;
        for (const QString& f : quick_.enteredAtNew) entered(f);
        const DocumentSpec& d = documentSpec();
        started();
        if (d.number && !d.number->focusAtNew.isEmpty()) focusField(d.number->focusAtNew);
    });
}

void QuickForm::declareSave(db::SaveHooks hooks) {
    if (!hooks.number) hooks.number = bar()->saveHooks.number;
    // A question the clerk said no to is remembered, so that OK shows the figures it named.
    std::function<bool(const QString&)> ask =
        hooks.ask ? hooks.ask : [](const QString& question) { return msgbox(question) == kYes; };
    hooks.ask = [this, ask](const QString& question) {
        const bool yes = ask(question);
        if (!yes) declined_ = true;
        return yes;
    };
    bar()->saveHooks = std::move(hooks);
}

void QuickForm::ok() {
    if (condflag() != kAdding) {
        release();
        return;
    }
    declined_ = false;
    // Saved as the clerk leaving the window is: without the question whether to go on.
    if (!bar()->saveToLeave()) {
        // The document stays on screen, as typed, for the clerk to put right or drop.
        if (declined_) showStored();
        refresh();
        return;
    }
    saved();
    msgbox(quick_.done);
    release();
}

bool QuickForm::saveInput() {
    ok();
    return !hasUnsavedInput();
}

void QuickForm::cancel() {
    if (condflag() == kAdding) bar()->runDefault(CmdMenu::Undo);
    release();
}

}  // namespace zv::fw
