#include "framework/report/prtseter.h"

#include "framework/controls/adjustwindow.h"
#include "framework/controls/cmdmenu.h"
#include "framework/controls/formlog.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"

#include "services/interaction.h"
#include "ui/printer.h"
#include "services/report/layout.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QEvent>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QToolButton>

namespace zv::fw {

namespace {

// The bar's buttons, in its order; the run button is made apart, hidden.
constexpr int kShown = Prtseter::kButtons - 1;
const BarButtonSpec kSpecs[kShown] = {
    {"prtbtn", "印表列印", "Print", 'W', "按左鍵列印至印表機,按右鍵可選擇列印頁數",
     "Press the left button to print to a printer, right-click to select print pages", 2, true, "zvprint.bmp",
     QStyle::SP_FileDialogListView},
    {"prvbtn", "螢幕預視", "Preview", 'V', "", "", 3, true, "zvpreview.bmp", QStyle::SP_FileDialogContentsView},
    {"trsbtn", "報表轉檔", "Convert", 'T', "", "", 4, true, "zvconvert.bmp", QStyle::SP_DialogSaveButton},
    {"prtsetbtn", "印表機設定", "Print Set", 'X', "", "", 5, true, "zvprnset.bmp", QStyle::SP_ComputerIcon},
    {"exportbtn", "資料匯出", "DataExprot", 'E', "", "", 6, true, "zvexport.bmp", QStyle::SP_FileLinkIcon},
    {"prgsetbtn", "程式調整", "Modify", 'G', "", "", 7, true, "zvsource.bmp", QStyle::SP_FileDialogInfoView},
    {"exitbtn", "結束離開", "Exit", 'H', "", "", 0, true, "zvclose.bmp", QStyle::SP_DialogCloseButton},
};

}  // namespace

Prtseter::Prtseter(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    buttons_ = new BarButtons(this, kSpecs, kShown, Adjust, [this](int i) { click(static_cast<Button>(i)); });
    buttons_->at(Print)->installEventFilter(this);
    buttons_->at(PrintSet)->installEventFilter(this);
    runbtn_ = new QToolButton(this);
    runbtn_->setObjectName("runbtn");
    runbtn_->setText(QStringLiteral("執行程序"));
    runbtn_->hide();
    runboy_ = new QLabel(this);
    runboy_->setObjectName("runboy");
    const QString busy = Runtime::instance().path("jpg/runboy.gif");
    if (QFile::exists(busy)) {
        auto* movie = new QMovie(busy, {}, runboy_);
        runboy_->setMovie(movie);
        movie->start();
    } else {
        // The style's picture made once: every report window opens with one.
        static const QIcon reload = style()->standardIcon(QStyle::SP_BrowserReload);
        runboy_->setPixmap(reload.pixmap(32, 32));
    }
    // The busy picture keeps its room while hidden, so a window sized to the bar
    // never overflows when it shows (with a question open over the run).
    QSizePolicy keep = runboy_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    runboy_->setSizePolicy(keep);
    runboy_->hide();
    layout->addWidget(runboy_);
    layout->addStretch();
    // The export button goes, and stays enabled, when the setting asks.
    if (sysmark::reportExportHidden() == "!") buttons_->at(Export)->hide();
}

QToolButton* Prtseter::button(Button b) const { return b == Run ? runbtn_ : buttons_->at(b); }

QWidget* Prtseter::reportForm() const {
    if (StdForm* f = formOf(this)) return f;
    return window();
}

QString Prtseter::internalName() const {
    QWidget* f = reportForm();
    return f ? f->objectName() : QString();
}

void Prtseter::click(Button b) {
    switch (b) {
    case Print: run(1, 0, 0, {}, true); break;
    case Preview: run(2, 0, 0, {}, true); break;
    case Convert: run(3, 0, 0, {}, true); break;
    case Export: run(6, 0, 0, "ex_" + internalName(), true); break;
    case PrintSet: setupPrinter(); break;
    case Adjust: adjust(); break;
    case Exit: exitForm(); break;
    case Run: break;  // the report form's handler is called with its arguments only
    }
}

void Prtseter::run(int mode, int first, int last, const QString& program, bool busy) {
    if (!runHandler_) return;
    if (busy) runboy_->show();
    runHandler_(mode, first, last, program);
    if (busy) runboy_->hide();
}

void Prtseter::printWithRange() {
    const QString lcPagescope =
        showPageRangeDialog(zhEn(QStringLiteral("列印頁數選擇視窗"), QStringLiteral("Print pages to select")));
    if (lcPagescope == "NOPRT") return;
    const qsizetype dash = lcPagescope.indexOf('-');
    // The dispatcher prints everything when either page is 0.
    if (dash >= 0) run(1, leadingNumber(lcPagescope.left(dash)), leadingNumber(lcPagescope.mid(dash + 1)), {}, false);
    else run(1, 0, 0, {}, false);
    if (StdForm* f = formOf(this)) f->refresh();
}

void Prtseter::setupPrinter() {
    if (sysmark::ownPrinterSetup() == "1") {
        setprinter();
        return;
    }
    QPageSetupDialog dialog(&currentPrinter(), this);
    Interaction::current().exec(dialog, "pagesetup");
}

void Prtseter::choosePrinter() {
    // A cancelled choice leaves the printer as it was.
    QPrintDialog dialog(&currentPrinter(), this);
    Interaction::current().exec(dialog, "printerchoice");
}

void Prtseter::adjust() {
    const QString form = internalName();
    StdForm* f = formOf(this);
    const QString name = f ? f->adjustProgramName() : "Scr_" + form;
    if (hasWindowFactory(name)) {
        openWindow(name, {form});
        return;
    }
    // A report form without an adjust window of its own gets the framework's.
    ReportAdjustWindow w(form, reportLayout.isEmpty() ? QString() : report::findLayoutFile(reportLayout), this);
    Interaction::current().exec(w, w.objectName());
}

void Prtseter::exitForm() {
    QWidget* f = reportForm();
    formLogIfPresent(f ? f->windowTitle() : QString(), zhEn(QStringLiteral("離開列印"), QStringLiteral("Quit print")), "exitbtn");
    // A print window that hosts the form in a dialog of its own ends with it.
    const QPointer<QDialog> host = qobject_cast<QDialog*>(window());
    if (StdForm* s = formOf(this)) s->release();
    else if (f) f->close();
    if (host && host->isVisible()) host->reject();
}

void Prtseter::applyRights() { buttons_->checkRights(); }

bool Prtseter::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        if (o == button(Print)) {
            printWithRange();
            return true;
        }
        if (o == button(PrintSet)) {
            choosePrinter();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

}  // namespace zv::fw
