#include "framework/report/eachprint.h"

#include "framework/controls/stdforms.h"

#include "services/env.h"
#include "services/messages.h"
#include "ui/printer.h"
#include "ui/report/dispatch.h"
#include "ui/report/output.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPrinter>

namespace zv::fw {

// Watches for F4 while a long run goes on; the run asks at its stopping points. The
// clicks and keys meant for the report window itself wait until the run is over, so
// its buttons cannot start a second run or close it under the first.
class InterruptKey : public QObject {
public:
    explicit InterruptKey(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~InterruptKey() override { qApp->removeEventFilter(this); }
    // Lets the key presses waiting come in, then says whether F4 was among them.
    bool pressed() {
        QCoreApplication::processEvents();
        return pressed_;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F4) {
            pressed_ = true;
            return true;
        }
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Close: {
            auto* w = qobject_cast<QWidget*>(o);
            return w && window_ && (w == window_ || window_->isAncestorOf(w));
        }
        default: return false;
        }
    }

private:
    QPointer<QWidget> window_;
    bool pressed_ = false;
};

// Reports printed into a PDF file go into that one file, each from a page of its
// own: a print job per report would leave only the last in the file.
class ReportsToPdf {
public:
    explicit ReportsToPdf(const QString& layout) : report_(report::openReport(layout)) {}
    ~ReportsToPdf() {
        if (!started_) return;
        painter_.end();
        printer().setPageLayout(saved_);
        printer().setFullPage(savedFullPage_);
    }
    bool ok() const { return report_ != nullptr; }
    bool print(db::Cursor& rows, int firstPage, int lastPage) {
        if (!started_) {
            saved_ = printer().pageLayout();
            savedFullPage_ = printer().fullPage();
            printer().setFullPage(true);
            printer().setPageLayout(report::pageLayout(*report_));
            if (!painter_.begin(&printer())) {
                msgbox(QStringLiteral("W無法寫入檔案:") + printer().outputFileName());
                return false;
            }
            started_ = true;
            report::scaleToUnits(painter_, printer().logicalDpiX(), printer().logicalDpiY());
            sink_ = std::make_unique<report::PainterSink>(painter_, [] { return printer().newPage(); });
        }
        // The report's own page count, as the report dispatch counts it.
        env().set("nTotpage", QVariant::fromValue(Decimal(0)));
        const report::RenderResult counted = report::countPages(*report_, rows, report::environmentOptions());
        env().set("nTotpage", QVariant::fromValue(Decimal(counted.pages)));
        rows.goTop();
        return report::reportOutcome(*report_, report_->render(rows, *sink_, report::environmentOptions(firstPage, lastPage)));
    }

private:
    static QPrinter& printer() { return currentPrinter(); }
    std::shared_ptr<const report::Report> report_;
    QPainter painter_;
    QPageLayout saved_;
    bool savedFullPage_ = false;
    bool started_ = false;
    std::unique_ptr<report::PainterSink> sink_;
};

PrintEach::PrintEach(ReportRun& run) : run_(run), f4_(std::make_unique<InterruptKey>(&run.form)) {
    if (run.mode == kToPrinter && currentPrinter().outputFormat() == QPrinter::PdfFormat &&
        !currentPrinter().outputFileName().isEmpty()) {
        pdf_ = std::make_unique<ReportsToPdf>(run.layout);
        ok_ = pdf_->ok();
    }
}

PrintEach::~PrintEach() = default;

bool PrintEach::stopped() { return f4_->pressed(); }

bool PrintEach::print(db::Cursor& rows) {
    bool done = true;
    if (pdf_) {
        msgbox(QStringLiteral("C報表資料整理中,請稍後!...."));
        done = pdf_->print(rows, run_.firstPage, run_.lastPage);
    } else {
        run_.print(rows, run_.layout);
    }
    if (done) ++printed_;
    return done;
}

}  // namespace zv::fw
