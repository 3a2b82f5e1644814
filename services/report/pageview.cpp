/*
 * Shows a document's pages in one scrolled column and draws only those that touch the exposed
 * area. The layout rests on scale_, in pixels per page unit, and on the size of page 0, which
 * stands for every page. A new scale, fitted or zoomed, goes through setScale, which resizes the
 * scroll ranges, returns to the current page and repaints. Scrolling works the other way and
 * derives current_ from the bar's position.
 */
#include "pageview.h"

#include "layout.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace zv::report {

namespace {

constexpr int kMargin = 12;          // pixels around the pages
constexpr int kGap = 12;             // pixels between two pages
constexpr double kZoomStep = 1.25;
constexpr double kSmallest = 0.002;  // pixels per unit: a page about 40 pixels wide
constexpr double kLargest = 0.5;
constexpr int kCachedPages = 8;

}  // namespace

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(24);
    horizontalScrollBar()->setSingleStep(24);
}

void PageView::setDocument(const PageDocument* document) {
    // Only the pointer is kept, and painting reads through it later, so the document must stay
    // alive while it is set here.
    document_ = document;
    // Cached pictures are keyed by index and scale alone, so the old document's would match the
    // new one's pages.
    cache_.clear();
    current_ = pageCount() > 0 ? 1 : 0;
    fit();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit previewChanged();
}

QSizeF PageView::pageSize() const {
    if (!document_ || document_->pageCount() == 0) return {};
    return document_->pageSize(0) * scale_;
}

int PageView::pageTop(int index) const { return kMargin + index * (int(std::ceil(pageSize().height())) + kGap); }

int PageView::currentPage() const { return current_; }

void PageView::setCurrentPage(int page) {
    const int n = pageCount();
    if (n == 0) return;
    page = std::clamp(page, 1, n);
    verticalScrollBar()->setValue(pageTop(page - 1) - kMargin);
    // At the end of the scroll range the asked page may stand lower than the top:
    // it is still the one the clerk went to.
    current_ = page;
    emit previewChanged();
}

void PageView::fitToWidth() {
    mode_ = FitToWidth;
    fit();
}

void PageView::fitInView() {
    mode_ = FitInView;
    fit();
}

void PageView::zoomIn() { setScale(scale_ * kZoomStep, CustomZoom); }
void PageView::zoomOut() { setScale(scale_ / kZoomStep, CustomZoom); }

void PageView::setScale(double pixelsPerUnit, ZoomMode mode) {
    // Taken before layoutBars, because a changed range can move the bar, and scrollContentsBy then
    // overwrites current_.
    const int keep = current_;
    mode_ = mode;
    scale_ = std::clamp(pixelsPerUnit, kSmallest, kLargest);
    layoutBars();
    if (keep > 0) setCurrentPage(keep);
    viewport()->update();
    emit previewChanged();
}

void PageView::fit() {
    if (!document_ || document_->pageCount() == 0) {
        layoutBars();
        return;
    }
    const QSizeF units = document_->pageSize(0);
    const QSize room = viewport()->size() - QSize(2 * kMargin, 2 * kMargin);
    if (units.isEmpty() || room.width() <= 0 || room.height() <= 0) return;
    const double width = room.width() / units.width();
    // With 300 by 400 pixels of room and a page of 1000 by 2000 units, the ratios are 0.3 and 0.2:
    // FitInView takes 0.2, fitting to width 0.3.
    const double scale = mode_ == FitInView ? std::min(width, room.height() / units.height()) : width;
    setScale(scale, mode_);
}

void PageView::layoutBars() {
    const int n = pageCount();
    const QSize page = pageSize().toSize();
    // pageTop(n) is where a page after the last would start, so its gap gives way to the bottom
    // margin.
    const int height = n == 0 ? 0 : pageTop(n) - kGap + kMargin;
    const int width = page.width() + 2 * kMargin;
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void PageView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // A zoom chosen by hand survives a resize; the fit modes compute a new scale.
    if (mode_ == CustomZoom) layoutBars();
    else fit();
}

void PageView::scrollContentsBy(int, int) {
    const int n = pageCount();
    if (n > 0) {
        const int slot = int(std::ceil(pageSize().height())) + kGap;
        // The current page is the one at a probe point a little below the top edge. With a slot of
        // 512 and a viewport 600 high, the probe adds 200, so page 2 takes over at scroll value
        // 312.
        const int probe = verticalScrollBar()->value() + std::min(viewport()->height() / 3, slot / 2);
        const int page = std::clamp(probe / std::max(1, slot) + 1, 1, n);
        if (page != current_) {
            current_ = page;
            emit previewChanged();
        }
    }
    viewport()->update();
}

QImage PageView::picture(int index) {
    for (const Cached& c : cache_)
        if (c.index == index && c.scale == scale_) return c.image;
    // Pixels per unit times units per mm times 25.4 mm per inch gives dots per inch.
    const QImage image = document_->image(index, scale_ * 25.4 * kUnitsPerMm);
    cache_.prepend({index, scale_, image});
    // New pictures go in front and a hit does not move its entry, so the one dropped is the oldest
    // drawn.
    if (cache_.size() > kCachedPages) cache_.removeLast();
    return image;
}

void PageView::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    const int n = pageCount();
    if (n == 0) return;
    const QSize page = pageSize().toSize();
    const int slot = int(std::ceil(pageSize().height())) + kGap;
    const int top = verticalScrollBar()->value();
    const int left = page.width() + 2 * kMargin <= viewport()->width() ? (viewport()->width() - page.width()) / 2
                                                                          : kMargin - horizontalScrollBar()->value();
    const QRect shown = e->rect();
    const int first = std::max(0, (top + shown.top() - kMargin) / std::max(1, slot));
    for (int i = first; i < n; ++i) {
        const QRect where(left, pageTop(i) - top, page.width(), page.height());
        if (where.top() > shown.bottom()) break;
        // The division above can land on a page of which only the gap below it is exposed.
        if (!where.intersects(shown)) continue;
        p.fillRect(where.translated(3, 3), QColor(0, 0, 0, 90));
        p.drawImage(where.topLeft(), picture(i));
    }
}

}  // namespace zv::report
