// The preview's page area as the clerk pages and scrolls through a long list on a
// 1366x768 screen (the pages at the window's width): a page turn and a scroll step
// of the view, each beside the old way of showing pages, the picture of each whole
// page made at the shown scale, eight of them kept and drawn from (the anchors),
// and a page turn zoomed in. Each case says what it added to the memory while
// paging through 60 pages.
#include "benchrun.h"
#include "interleaved.h"

#include "services/decimal.h"
#include "services/db/cursor.h"
#include "ui/report/pagelist.h"
#include "ui/report/pageview.h"
#include "ui/screen.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QScrollBar>

#include <deque>

#include <malloc.h>

using namespace zv;

namespace {

const char* kLayout = R"(zvreport 1
page paper=A4 margins=10,10,10,10
font family="Noto Sans CJK TC" size=9
band pageheader height=8
  text x=0 y=0 w=100 h=6 size=12 bold value="客戶名冊"
  field x=100 y=0 w=90 h=6 align=right expr="'第 ' + _pageno + ' 頁'"
band detail height=5
  field x=0 y=0 w=25 h=5 expr=ctmno
  field x=26 y=0 w=60 h=5 expr=ctmname
  field x=87 y=0 w=25 h=5 expr=datadate format=yyyy/MM/dd
  field x=113 y=0 w=45 h=5 expr=tel
  field x=159 y=0 w=30 h=5 expr=amount format="#,##0.00" align=right
)";

constexpr int kRows = 4000;  // about 80 pages
constexpr int kPagesTurned = 60;

std::unique_ptr<db::Cursor> rows(int n) {
    auto c =
        std::make_unique<db::Cursor>("bench", QVector<db::FieldDef>{db::C("ctmno", 10), db::C("ctmname", 40), db::D("datadate"),
                                                                    db::C("tel", 20), db::N("amount", 14, 2)});
    for (int i = 0; i < n; ++i) {
        c->append();
        c->setValue("ctmno", QString("C%1").arg(i, 7, 10, QChar('0')));
        c->setValue("ctmname", QString("客戶名稱%1號").arg(i, 7, 10, QChar('0')));
        c->setValue("datadate", QDate(2024, 1, 1).addDays(i % 365));
        c->setValue("tel", QString("02-%1").arg(i, 8, 10, QChar('0')));
        c->setValue("amount", QVariant::fromValue(Decimal::fromUnits(12345LL + i, 2)));
    }
    c->goTop();
    return c;
}

const report::PageDocument& document() {
    static const report::PageDocument d = [] {
        auto cursor = rows(kRows);
        return report::PageDocument::render(std::make_shared<const report::Report>(report::parseLayout(kLayout, "bench.rpt")),
                                            *cursor, {}, nullptr);
    }();
    return d;
}

// The view in a window of the screen's work area below the preview's toolbar.
struct ShownView {
    report::PageView view;
    ShownView() {
        view.resize(1358, 680);
        view.setDocument(&document());
        view.show();
        QApplication::processEvents();
        // What an earlier case freed goes back, so this one's growth shows.
        malloc_trim(0);
    }
};

// The old way: each page's whole picture made once at the shown scale, the last
// eight kept, and the pages in view drawn from them onto the window's surface.
class WholePictures {
public:
    explicit WholePictures(const report::PageView& view)
        : view_(view), surface_(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied) {}
    void paint(int top) {
        surface_.fill(Qt::darkGray);
        QPainter p(&surface_);
        for (int i = 0; i < document().pageCount(); ++i) {
            const QRect where = view_.pageRect(i).translated(0, top);
            if (where.top() >= surface_.height()) break;
            if (where.bottom() < 0) continue;
            p.fillRect(where.translated(3, 3), QColor(0, 0, 0, 90));
            p.drawImage(where.topLeft(), picture(i));
        }
    }

private:
    const QImage& picture(int index) {
        for (const auto& [i, image] : kept_)
            if (i == index) return image;
        kept_.emplace_front(index, document().image(index, view_.dpi()));
        if (kept_.size() > 8) kept_.pop_back();
        return kept_.front().second;
    }
    const report::PageView& view_;
    QImage surface_;
    std::deque<std::pair<int, QImage>> kept_;
};

// Turns through the pages, each painted whole, with the view zoomed in `zoomSteps` times.
void turnPages(benchmark::State& state, int zoomSteps) {
    ShownView shown;
    for (int i = 0; i < zoomSteps; ++i) shown.view.zoomIn();
    const bench::PeakMemory memory;
    int page = 1;
    for (auto _ : state) {
        page = page % kPagesTurned + 1;
        shown.view.setCurrentPage(page);
        shown.view.viewport()->repaint();
    }
    memory.report(state);
    state.counters["dpi"] = shown.view.dpi();
}

void PageTurn(benchmark::State& state) { turnPages(state, 0); }
// Zoomed in: 4 steps, and 20 (the largest the view goes to).
void PageTurnZoomed(benchmark::State& state) { turnPages(state, int(state.range(0))); }

void PageTurnWholePictures(benchmark::State& state) {
    ShownView shown;
    WholePictures old(shown.view);
    const bench::PeakMemory memory;
    int page = 1;
    for (auto _ : state) {
        page = page % kPagesTurned + 1;
        shown.view.setCurrentPage(page);  // for the pages' places only: the view paints nothing here
        old.paint(0);
    }
    memory.report(state);
}

// One step of the wheel (three lines of the scroll bar), painted.
void ScrollStep(benchmark::State& state) {
    ShownView shown;
    QScrollBar* bar = shown.view.verticalScrollBar();
    const int end = shown.view.pageRect(kPagesTurned).top();
    const bench::PeakMemory memory;
    for (auto _ : state) {
        bar->setValue(bar->value() + 3 * bar->singleStep() > end ? 0 : bar->value() + 3 * bar->singleStep());
        QApplication::processEvents();
    }
    memory.report(state);
}

void ScrollStepWholePictures(benchmark::State& state) {
    ShownView shown;
    QScrollBar* bar = shown.view.verticalScrollBar();
    WholePictures old(shown.view);
    const int end = shown.view.pageRect(kPagesTurned).top();
    const bench::PeakMemory memory;
    int top = 0;
    for (auto _ : state) {
        top = top + 3 * bar->singleStep() > end ? 0 : top + 3 * bar->singleStep();
        old.paint(-top);
    }
    memory.report(state);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zv::ui::installWindows();
    // The view and its anchor run in turn, repetition by repetition.
    std::vector<char*> args;
    bench::interleaveByDefault(argc, argv, args);
    bench::ratio("PageTurn", "PageTurnWholePictures");
    bench::ratio("ScrollStep", "ScrollStepWholePictures");
    {
        ShownView warm;  // the fonts and glyphs every case uses
    }
    // Each case turns 60 pages or scrolls through them more than once.
    benchmark::RegisterBenchmark("PageTurn", PageTurn)->Unit(benchmark::kMillisecond)->Iterations(120);
    benchmark::RegisterBenchmark("PageTurnZoomed", PageTurnZoomed)
        ->Arg(4)
        ->Arg(20)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::RegisterBenchmark("PageTurnWholePictures", PageTurnWholePictures)->Unit(benchmark::kMillisecond)->Iterations(120);
    benchmark::RegisterBenchmark("ScrollStep", ScrollStep)->Unit(benchmark::kMillisecond)->Iterations(600);
    benchmark::RegisterBenchmark("ScrollStepWholePictures", ScrollStepWholePictures)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(600);
    return bench::runBenchmarks(argc, argv);
}
