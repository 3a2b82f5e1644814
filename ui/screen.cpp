/*
 * Puts long work, file choices and report previews on screen with Qt widgets. Progress is pulled:
 * a call to refresh reads the text and counts from the shared LongWork, while cancelling travels
 * the other way through its cancel(). The progress window and the input hold last as long as the
 * objects handed to the caller, so dropping those ends them. File dialogs and previews run modally
 * through Interaction::current() under a fixed name, and a file dialog that is not accepted yields
 * an empty string.
 */
#include "screen.h"

#include "interaction.h"
#include "report/previewwindow.h"
#include "report/zvpreview.h"

#include "services/interaction.h"
#include "services/progress.h"
#include "services/settings.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <QWindow>

namespace zv::ui {

namespace {

// Shows the state of a LongWork it does not own. Neither the button nor Escape closes it: both
// only call cancel() on the work, and the window goes when its owner destroys it.
class ProgressWindow : public QDialog {
public:
    ProgressWindow(const QString& title, LongWork& work) : work_(work) {
        setObjectName("progress");
        setWindowTitle(title);
        setWindowModality(Qt::ApplicationModal);
        // A title, the work's line and nothing else: the work ends it, or 取消.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        text_ = new QLabel(title, this);
        text_->setObjectName("title");
        bar_ = new QProgressBar(this);
        bar_->setObjectName("bar");
        bar_->setMinimumWidth(fontMetrics().averageCharWidth() * 48);
        auto* cancel = new QPushButton(QStringLiteral("取消"), this);
        cancel->setObjectName("cancelbtn");
        // The window stays up after the click until the work ends, so the button is disabled to
        // show that the request was taken.
        connect(cancel, &QPushButton::clicked, this, [this, cancel] {
            work_.cancel();
            cancel->setEnabled(false);
        });
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(text_);
        layout->addWidget(bar_);
        layout->addWidget(cancel, 0, Qt::AlignHCenter);
        // Fills the text and the bar before the first show, so the window never appears with the
        // bar's default range.
        refresh();
    }
    // An empty line from the work falls back to the window title, so the label is never blank.
    void refresh() {
        const QString line = work_.text();
        text_->setText(line.isEmpty() ? windowTitle() : line);
        const qint64 total = work_.total(), done = work_.done();
        // With no known total there is nothing to divide by; a range of 0 to 0 makes QProgressBar
        // show a busy indicator instead of a share.
        if (total <= 0) {
            bar_->setRange(0, 0);
            return;
        }
        // The bar counts in thousandths: totals past the range of int fit.
        bar_->setRange(0, 1000);
        // Multiplying before dividing keeps the fraction: 450 of 1800 gives 450000 / 1800 = 250, a
        // quarter of the bar. A count past the total is clamped to 1000 before the cast to int.
        bar_->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
    }
    // Escape is 取消.
    void reject() override { work_.cancel(); }

private:
    // Held by reference: the work must outlive this window.
    LongWork& work_;
    QLabel* text_;
    QProgressBar* bar_;
};

// While long work runs, the clerk's input reaches only the windows that opened
// since it began (its progress window, a message it shows): a click cannot start
// anything in the middle of it, also before the progress window shows.
class InputHold : public QObject {
public:
    InputHold() {
        // The windows are recorded once, hidden ones included. Whatever is created later is
        // missing from the set and so keeps its input.
        for (QWidget* w : QApplication::topLevelWidgets()) before_.insert(w);
        qApp->installEventFilter(this);
    }
    ~InputHold() override { qApp->removeEventFilter(this); }
    // Returning true swallows the event before its target sees it; false lets it through.
    bool eventFilter(QObject* target, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu: {
            auto* w = qobject_cast<QWidget*>(target);
            if (auto* window = qobject_cast<QWindow*>(target)) {
                // Input goes to a window first; the widget it belongs to decides.
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->windowHandle() == window) w = top;
            }
            // window() leads from a child to its top-level window, so a button in an old window is
            // held along with it. A target that resolves to no widget is let through.
            return w && before_.contains(w->window());
        }
        // Other events, such as paints and timers, still pass, so the held windows can redraw
        // during the work.
        default: return false;
        }
    }

private:
    QSet<QWidget*> before_;
};

class ShownProgress : public Screen::Progress {
public:
    ShownProgress(const QString& title, LongWork& work) : window_(title, work) {
        window_.setAttribute(Qt::WA_ShowWithoutActivating);
        // Over the window the clerk worked in.
        window_.adjustSize();
        // The size must be settled before this, as the centre is taken from it. Over a frame
        // centred at (500, 400), a 300 by 100 window has its own centre at (149, 49) and moves to
        // (351, 351). Without an active window the position is left alone.
        if (const QWidget* over = QApplication::activeWindow())
            window_.move(over->frameGeometry().center() - window_.rect().center());
        window_.show();
        if (progressShownHook()) progressShownHook()(window_);
    }
    void refresh() override { window_.refresh(); }

private:
    ProgressWindow window_;
};

}  // namespace

// The cast also fails for a plain QCoreApplication or when no application object exists, and the
// answer is then false.
bool WidgetScreen::hasWindows() const { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

std::unique_ptr<Screen::Progress> WidgetScreen::showProgress(const QString& title, LongWork& work) {
    return std::make_unique<ShownProgress>(title, work);
}

std::unique_ptr<QObject> WidgetScreen::holdInput() { return std::make_unique<InputHold>(); }

QString WidgetScreen::askSaveFile(const QString& proposed, const QString& filter) {
    QFileDialog dialog(QApplication::activeWindow(), zhEn(QStringLiteral("儲存檔案"), QStringLiteral("Save the file")));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!filter.isEmpty()) dialog.setNameFilter(filter);
    // The path from exportPath is split because the dialog takes the starting folder and the
    // suggested name separately.
    const QFileInfo target(exportPath(proposed));
    dialog.setDirectory(target.absolutePath());
    dialog.selectFile(target.fileName());
    if (Interaction::current().exec(dialog, "savefile") != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

QString WidgetScreen::askOpenFile(const QString& prompt, const QString& button, const QString& proposed) {
    QFileDialog dialog(QApplication::activeWindow(), prompt);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::Accept, button);
    // Unlike the save dialog, the proposal is used as given, without exportPath.
    if (!proposed.isEmpty()) dialog.selectFile(proposed);
    if (Interaction::current().exec(dialog, "openfile") != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

QString WidgetScreen::askTableFile() {
    QFileDialog d;
    d.setFileMode(QFileDialog::ExistingFile);
    d.setWindowTitle(zhEn(QStringLiteral("選擇需要修復的表格"), "Select need to fix table"));
    d.setLabelText(QFileDialog::FileName, zhEn(QStringLiteral("表格名稱"), "Table name"));
    d.setLabelText(QFileDialog::Accept, zhEn(QStringLiteral("選定"), "Select"));
    if (Interaction::current().exec(d, "getfile") != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().first();
}

void WidgetScreen::showReportPreview(const QString& report, bool printOnly) {
    if (!printOnly) {
        zvpreview(report);
        return;
    }
    // Same window class as zvpreview opens; the null parent is spelled out only to reach the third
    // argument.
    report::ZvPreviewWindow window(report, nullptr, report::ZvPreviewWindow::PrintOnly);
    // Both of the dispatch's preview windows run under one name.
    Interaction::current().exec(window, "reportpreview");
}

void WidgetScreen::beep() { QApplication::beep(); }

QObject* WidgetScreen::activeWindow() const { return QApplication::activeWindow(); }

// The two belong together: the dialogs of WidgetScreen are run by whichever Interaction is
// current.
void installWindows() {
    Interaction::install(std::make_shared<WidgetInteraction>());
    Screen::install(std::make_shared<WidgetScreen>());
}

}  // namespace zv::ui
