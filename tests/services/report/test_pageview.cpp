// The preview's page area: what it puts on the screen is each page's picture at
// the shown resolution, pixel for pixel, however it was scrolled or zoomed to,
// and paging through a long report holds no more than the pages in view.
#include "reportfixture.h"

#include "ui/report/pagelist.h"
#include "ui/report/pageview.h"
#include "tests/support/runtimefixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>

#include <malloc.h>

#include <functional>

using namespace zv;
using namespace zv::report;

namespace {

class PageViewTest : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        auto report = std::make_shared<const Report>(loadLayout(test::fixture("customers.rpt")));
        auto cursor = test::customers({"甲類", "乙類", "丙類"}, 300);
        RenderResult r;
        document = PageDocument::render(report, *cursor, {}, &r);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_GT(document.pageCount(), 40);
        view.resize(700, 560);
        view.setDocument(&document);
        view.show();
        settle();
    }

    void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    // What the window shows, as its backing store holds it: scrolls paint only the
    // strips they uncover, so this is what those strips added up to.
    QImage onScreen() {
        settle();
        const QImage window = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return window.copy(QRect(view.viewport()->mapTo(&view, QPoint()), view.viewport()->size()));
    }

    // Every page in sight compared with its picture at the view's resolution; the
    // number of pages seen.
    int expectPicturesShown(const char* where) {
        const QImage screen = onScreen();
        int seen = 0;
        for (int i = 0; i < document.pageCount(); ++i) {
            const QImage picture = document.image(i, view.dpi()).convertToFormat(QImage::Format_RGB32);
            const QRect at(view.pageRect(i).topLeft(), picture.size());
            const QRect part = at & screen.rect();
            if (part.isEmpty()) continue;
            ++seen;
            int wrong = 0;
            QPoint first(-1, -1);
            for (int y = part.top(); y <= part.bottom(); ++y)
                for (int x = part.left(); x <= part.right(); ++x)
                    if (screen.pixel(x, y) != picture.pixel(x - at.left(), y - at.top())) {
                        if (wrong++ == 0) first = QPoint(x - at.left(), y - at.top());
                    }
            EXPECT_EQ(wrong, 0) << where << ": page " << i + 1 << " differs from its picture first at (" << first.x() << ", "
                                << first.y() << ")";
        }
        EXPECT_GT(seen, 0) << where;
        return seen;
    }

    PageDocument document;
    PageView view;
};

TEST_F(PageViewTest, TheScreenShowsEachPageAsItsPictureWhereverItWasScrolledOrZoomed) {
    QScrollBar* down = view.verticalScrollBar();
    QScrollBar* across = view.horizontalScrollBar();
    struct Case {
        const char* where;
        std::function<void()> go;
    };
    const Case cases[] = {
        {"opened at the width", [] {}},
        // Small steps, each painting only the strip it uncovers, leave two pages cut.
        {"scrolled down in steps",
         [&] {
             for (int i = 0; i < 9; ++i) {
                 down->setValue(down->value() + 37);
                 settle();
             }
         }},
        {"scrolled back up",
         [&] {
             for (int i = 0; i < 4; ++i) {
                 down->setValue(down->value() - 53);
                 settle();
             }
         }},
        {"a page further", [&] { view.setCurrentPage(view.currentPage() + 1); }},
        {"zoomed in and scrolled across",
         [&] {
             view.zoomIn();
             view.zoomIn();
             settle();
             ASSERT_GT(across->maximum(), 0);
             for (int i = 0; i < 3; ++i) {
                 across->setValue(across->value() + 41);
                 settle();
             }
             down->setValue(down->value() + 29);
         }},
        {"the whole page in view, several pages shown", [&] { view.fitInView(); }},
        {"zoomed out far",
         [&] {
             for (int i = 0; i < 6; ++i) view.zoomOut();
         }},
        {"the last page", [&] { view.setCurrentPage(view.pageCount()); }},
    };
    for (const Case& c : cases) {
        c.go();
        expectPicturesShown(c.where);
    }
    EXPECT_GE(expectPicturesShown("zoomed out"), 3);
}

TEST_F(PageViewTest, PagingThroughALongReportHoldsNoPictureOfAWholePage) {
    const auto heapInUse = [] { return qint64(mallinfo2().uordblks + mallinfo2().hblkhd); };
    // The first pages load the fonts and the glyphs the others share.
    for (int page = 1; page <= 4; ++page) {
        view.setCurrentPage(page);
        settle();
    }
    malloc_trim(0);
    const qint64 before = heapInUse();
    for (int page = 5; page <= document.pageCount(); ++page) {
        view.setCurrentPage(page);
        settle();
    }
    const qint64 grown = heapInUse() - before;
    // Keeping even one page's picture would hold this much more.
    const qint64 onePicture = document.image(0, view.dpi()).sizeInBytes();
    EXPECT_LT(grown, onePicture) << grown << " bytes more after " << document.pageCount() - 4 << " pages";
    expectPicturesShown("the last page");
}

}  // namespace
