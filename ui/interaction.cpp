#include "interaction.h"

#include "services/messages.h"
#include "services/settings.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace zv {

namespace {
// Status notes belong to the step that shows them: when the program next waits
// for the user (the step has ended, or a window of its own is waiting), the note
// goes, so it never stays on screen or on top of what follows.
// Each showing of a note is one generation; an older pending hide leaves a newer
// text alone (a waiting window shown after a note is not taken down while it waits).
int nextGeneration(QWidget* note) {
    const int g = note->property("zvNoteGeneration").toInt() + 1;
    note->setProperty("zvNoteGeneration", g);
    return g;
}
void hideWhenIdle(QWidget* note) {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return;
    const int generation = nextGeneration(note);
    QPointer<QWidget> guarded(note);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, note, [guarded, connection, generation] {
        QObject::disconnect(*connection);
        if (guarded && guarded->property("zvNoteGeneration").toInt() == generation) guarded->hide();
    });
}
}  // namespace

int WidgetInteraction::ask(const Message& m) {
    QMessageBox box;
    box.setWindowTitle(m.title);
    box.setText(m.text);
    switch (m.icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Stop: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    const QList<int> answers = answersOf(m.buttons);
    QList<QAbstractButton*> buttons;
    for (int a : answers) {
        QMessageBox::StandardButton sb = QMessageBox::Ok;
        switch (a) {
        case kOk: sb = QMessageBox::Ok; break;
        case kCancel: sb = QMessageBox::Cancel; break;
        case kAbort: sb = QMessageBox::Abort; break;
        case kRetry: sb = QMessageBox::Retry; break;
        case kIgnore: sb = QMessageBox::Ignore; break;
        case kYes: sb = QMessageBox::Yes; break;
        case kNo: sb = QMessageBox::No; break;
        }
        // The program's own words, whatever language the desktop speaks.
        QAbstractButton* b = box.addButton(sb);
        b->setText(buttonText(a));
        buttons << b;
    }
    // The title bar shows the whole title: the box is at least as wide as it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(m.title) + 160;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    int def = std::clamp(m.defaultButton, 1, static_cast<int>(buttons.size())) - 1;
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons[def]));
    const FocusReturn focus;
    box.exec();
    int idx = buttons.indexOf(box.clickedButton());
    if (idx < 0) return answers.contains(kCancel) ? kCancel : answers.last();
    return answers[idx];
}

void WidgetInteraction::status(const QString& text) {
    // One small frameless window that keeps the last text until the next one.
    static QPointer<QLabel> label;
    if (!label) {
        label = new QLabel;
        label->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        label->setMargin(8);
        label->setAttribute(Qt::WA_DeleteOnClose);
    }
    label->setText(text);
    label->adjustSize();
    label->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    hideWhenIdle(label);
}

FocusReturn::FocusReturn() : before_(QApplication::focusWidget()) {
    // An editor inside a grid goes when the grid reads its rows again: the grid
    // holds the place then.
    for (QWidget* w = before_ ? before_->parentWidget() : nullptr; w && !w->isWindow(); w = w->parentWidget())
        if (w->focusPolicy() != Qt::NoFocus) {
            holder_ = w;
            break;
        }
}

FocusReturn::~FocusReturn() {
    if (!before_ && !holder_) return;
    // The caller's window is active again at once, so the focus its steps give after
    // the answer (the next document's first box) is not taken back when the window
    // system returns the window.
    if (QWidget* w = before_ ? before_.data() : holder_.data(); w && !QApplication::activeWindow())
        QApplication::setActiveWindow(w->window());
    QTimer::singleShot(0, qApp, [before = before_, holder = holder_] {
        QWidget* w = before ? before.data() : holder.data();
        if (!w || QApplication::focusWidget()) return;
        QWidget* target = w;
        // Where the window's own steps put the focus once the dialog was answered (the
        // box beside a picker's button) holds; the window system only has not given
        // the window back yet.
        if (QWidget* chosen = before ? before->window()->focusWidget() : nullptr;
            chosen && chosen != before && chosen->isVisible() && chosen->isEnabled() && chosen->focusPolicy() != Qt::NoFocus)
            target = chosen;
        // A box that no longer takes the focus passes it on along its window's chain.
        for (QWidget* next = w; !(target->isVisible() && target->isEnabled() && target->focusPolicy() != Qt::NoFocus);) {
            next = next->nextInFocusChain();
            if (!next || next == w) return;
            if (next->window() == w->window()) target = next;
        }
        target->window()->activateWindow();
        target->setFocus(Qt::OtherFocusReason);
    });
}

int WidgetInteraction::exec(QDialog& dialog, const QString&) {
    const FocusReturn focus;
    // The program's own file dialog, in the program's language, whatever the
    // desktop: names only, so no column speaks the desktop's words (a folder's
    // type) or shows a date in a form of its own.
    if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
        files->setOption(QFileDialog::DontUseNativeDialog);
        files->setViewMode(QFileDialog::List);
    }
    return dialog.exec();
}

namespace {
// The wait window: a frameless label at row 12, column 30 of the main window that
// goes at the next key or mouse press (or, while waiting, ends the wait).
class WaitWindow : public QLabel {
public:
    WaitWindow() {
        setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        setMargin(6);
        setFrameStyle(QFrame::Box);
        qApp->installEventFilter(this);
    }
    void place() {
        QWidget* top = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w) && w->isVisible()) top = w;
        const QFontMetrics fm(font());
        QPoint at(30 * fm.averageCharWidth(), 12 * fm.height());
        move(top ? top->mapToGlobal(at) : at);
    }
    QEventLoop* loop = nullptr;
    bool hideOnInput = true;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const auto t = e->type();
        if (t == QEvent::KeyPress || t == QEvent::MouseButtonPress) {
            if (loop) {
                loop->quit();
                return true;
            }
            if (hideOnInput && isVisible()) hide();
        }
        return QLabel::eventFilter(o, e);
    }
};
WaitWindow& waitWindow() {
    static QPointer<WaitWindow> w;
    if (!w) w = new WaitWindow;
    return *w;
}
}  // namespace

void WidgetInteraction::wait(const QString& text, bool untilInput) {
    WaitWindow& w = waitWindow();
    // A window that waits says so: it never waits silently for a key.
    w.setText(untilInput
                  ? text + "\n\n" +
                        zhEn(QStringLiteral("(按任意鍵或按一下滑鼠繼續)"), QStringLiteral("(Press a key or click to go on)"))
                  : text);
    w.adjustSize();
    w.place();
    w.show();
    w.hideOnInput = !untilInput;
    nextGeneration(&w);
    if (untilInput) {
        QEventLoop loop;
        w.loop = &loop;
        loop.exec();
        w.loop = nullptr;
    } else {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    hideWhenIdle(&w);
}

int ScriptedInteraction::ask(const Message& m) {
    shown.push_back(m);
    if (answers_.empty()) {
        unexpected << m.text;
        return defaultAnswer(m);
    }
    int a = answers_.front();
    answers_.pop_front();
    return a;
}

int ScriptedInteraction::exec(QDialog& dialog, const QString& name) {
    // The focus goes back where it was, as after a dialog the clerk closed.
    const FocusReturn focus;
    dialogsRun << name;
    for (auto it = dialogs_.begin(); it != dialogs_.end(); ++it) {
        if (it->first == name) {
            DialogHandler h = std::move(it->second);
            dialogs_.erase(it);
            int r = h(dialog);
            dialog.setResult(r);
            return r;
        }
    }
    for (auto& [n, h] : everyDialog_)
        if (n == name) {
            const int r = h(dialog);
            dialog.setResult(r);
            return r;
        }
    unexpected << name;
    dialog.setResult(QDialog::Rejected);
    return QDialog::Rejected;
}

}  // namespace zv
