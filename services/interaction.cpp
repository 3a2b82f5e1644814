#include "interaction.h"

#include "statusline.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMainWindow>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace zv {

QList<int> answersOf(Buttons b) {
    switch (b) {
    case Buttons::Ok: return {kOk};
    case Buttons::OkCancel: return {kOk, kCancel};
    case Buttons::YesNo: return {kYes, kNo};
    case Buttons::YesNoCancel: return {kYes, kNo, kCancel};
    case Buttons::RetryCancel: return {kRetry, kCancel};
    case Buttons::AbortRetryIgnore: return {kAbort, kRetry, kIgnore};
    }
    return {kOk};
}

int defaultAnswer(const Message& m) {
    const QList<int> a = answersOf(m.buttons);
    int i = std::clamp(m.defaultButton, 1, static_cast<int>(a.size())) - 1;
    return a[i];
}

namespace {
std::shared_ptr<Interaction>& slot() {
    static std::shared_ptr<Interaction> s = std::make_shared<WidgetInteraction>();
    return s;
}
}  // namespace

Interaction& Interaction::current() { return *slot(); }

std::shared_ptr<Interaction> Interaction::install(std::shared_ptr<Interaction> i) {
    auto old = slot();
    slot() = std::move(i);
    return old;
}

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
        buttons << box.addButton(sb);
    }
    int def = std::clamp(m.defaultButton, 1, static_cast<int>(buttons.size())) - 1;
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons[def]));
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
}

int WidgetInteraction::exec(QDialog& dialog, const QString&) { return dialog.exec(); }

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
    w.setText(text);
    w.adjustSize();
    w.place();
    w.show();
    w.hideOnInput = !untilInput;
    if (untilInput) {
        QEventLoop loop;
        w.loop = &loop;
        loop.exec();
        w.loop = nullptr;
    } else {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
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
    unexpected << name;
    dialog.setResult(QDialog::Rejected);
    return QDialog::Rejected;
}

}  // namespace zv

namespace zv {
void DisplayStatus(const QString& text) { Interaction::current().status(text); }

namespace {
// The core's status texts go to whichever interaction is installed at the time.
const bool kCoreStatusToInteraction = (installStatusSink(DisplayStatus), true);
}  // namespace
}  // namespace zv
