#include "pageview.h"

#include "services/report/layout.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace zv::report {

namespace {

constexpr int kMargin = 12;  // pixels around the pages
constexpr int kGap = 12;     // pixels between two pages
constexpr double kZoomStep = 1.25;
constexpr double kSmallest = 0.002;  // pixels per unit: a page about 40 pixels wide
constexpr double kLargest = 0.5;
// The most a band of a page's picture holds (rows of the page's whole width), so
// the view never holds a whole page's picture however far it is zoomed in.
constexpr qsizetype kBandBytes = 512 * 1024;

}  // namespace

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(24);
    horizontalScrollBar()->setSingleStep(24);
}

void PageView::setDocument(const PageDocument* document) {
    document_ = document;
    inView_.clear();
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
    const double scale = mode_ == FitInView ? std::min(width, room.height() / units.height()) : width;
    setScale(scale, mode_);
}

void PageView::layoutBars() {
    const int n = pageCount();
    const QSize page = pageSize().toSize();
    const int height = n == 0 ? 0 : pageTop(n) - kGap + kMargin;
    const int width = page.width() + 2 * kMargin;
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void PageView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    if (mode_ == CustomZoom) layoutBars();
    else fit();
}

void PageView::scrollContentsBy(int dx, int dy) {
    const int n = pageCount();
    if (n > 0) {
        const int slot = int(std::ceil(pageSize().height())) + kGap;
        const int probe = verticalScrollBar()->value() + std::min(viewport()->height() / 3, slot / 2);
        const int page = std::clamp(probe / std::max(1, slot) + 1, 1, n);
        if (page != current_) {
            current_ = page;
            emit previewChanged();
        }
    }
    // What stays in view moves; only the strip it uncovers is painted.
    viewport()->scroll(dx, dy);
}

const Page& PageView::page(int index) {
    for (const auto& [i, p] : inView_)
        if (i == index) return p;
    inView_.append({index, document_->page(index)});
    return inView_.last().second;
}

int PageView::dpi() const { return int(scale_ * 25.4 * kUnitsPerMm); }

QRect PageView::pageRect(int index) const {
    const QSize page = pageSize().toSize();
    const int left = page.width() + 2 * kMargin <= viewport()->width() ? (viewport()->width() - page.width()) / 2
                                                                       : kMargin - horizontalScrollBar()->value();
    return {QPoint(left, pageTop(index) - verticalScrollBar()->value()), page};
}

int PageView::pageAt(int y) const {
    const int slot = int(std::ceil(pageSize().height())) + kGap;
    return std::clamp((verticalScrollBar()->value() + y - kMargin) / std::max(1, slot), 0, std::max(0, pageCount() - 1));
}

void PageView::paintPart(QPainter& onto, int index, const QRect& picture, const QRect& part) {
    // The page is drawn as its picture at this resolution is (PageDocument::image),
    // in bands of the picture's whole width: moved down by whole rows only, a band's
    // pixels are those of the same rows of the whole picture (a text cut at a band's
    // left edge would not be).
    const int rows = int(std::clamp<qsizetype>(kBandBytes / (3 * qsizetype(picture.width())), 1, part.height()));
    if (band_.width() < picture.width() || band_.height() < rows)
        band_ = QImage(QSize(picture.width(), rows).expandedTo(band_.size()), QImage::Format_RGB888);
    band_.setDotsPerMeterX(int(dpi() / 0.0254 + 0.5));
    band_.setDotsPerMeterY(int(dpi() / 0.0254 + 0.5));
    const Page& shown = page(index);
    for (int y = part.top(); y <= part.bottom(); y += rows) {
        const int height = std::min(rows, part.bottom() + 1 - y);
        QPainter p(&band_);
        p.setClipRect(QRect(0, 0, picture.width(), height));
        p.fillRect(QRect(0, 0, picture.width(), height), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(0, picture.top() - y);
        scaleToUnits(p, dpi(), dpi());
        paintPage(p, shown, runs_);
        p.end();
        onto.drawImage(QPoint(part.left(), y), band_, QRect(part.left() - picture.left(), 0, part.width(), height));
    }
}

void PageView::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    const int n = pageCount();
    if (n == 0) return;
    // A page's picture at the shown resolution may be a pixel smaller than its slot.
    const double perUnit = dpi() / (25.4 * kUnitsPerMm);
    const QRect shown = e->rect();
    for (int i = pageAt(shown.top()); i < n; ++i) {
        const QRect where = pageRect(i);
        if (where.top() > shown.bottom()) break;
        if (!where.intersects(shown)) continue;
        p.fillRect(where.translated(3, 3), QColor(0, 0, 0, 90));
        const QSizeF units = document_->pageSize(i);
        const QSize picture(int(units.width() * perUnit + 0.5), int(units.height() * perUnit + 0.5));
        const QRect at(where.topLeft(), picture);
        if (const QRect part = at & shown; !part.isEmpty()) paintPart(p, i, at, part);
    }
    // Only the pages in view stay unpacked.
    const int first = pageAt(0), last = pageAt(viewport()->height());
    inView_.removeIf([&](const auto& kept) { return kept.first < first || kept.first > last; });
}

}  // namespace zv::report
