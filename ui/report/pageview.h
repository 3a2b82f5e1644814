#pragma once
// The page area of the report previews: the pages of a document one under the
// other on a grey ground, scrolled and zoomed. Only what is in sight is painted:
// a scroll paints the strip it uncovers, and a page is drawn a band of rows at a
// time through one small picture, so showing or paging through a report of
// thousands of pages holds no picture of a whole page.
#include "ui/report/output.h"
#include "ui/report/pagelist.h"

#include <QAbstractScrollArea>
#include <QImage>

namespace zv::report {

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum ZoomMode { FitToWidth, FitInView, CustomZoom };

    explicit PageView(QWidget* parent = nullptr);

    // The document shown (none: an empty ground); it must outlive its showing.
    void setDocument(const PageDocument* document);
    int pageCount() const { return document_ ? document_->pageCount() : 0; }
    // Counted from 1: the page at the middle of the view's top edge (0 without pages).
    int currentPage() const;
    void setCurrentPage(int page);

    ZoomMode zoomMode() const { return mode_; }
    // The resolution the pages are shown at: a page shows as its picture at this
    // resolution (PageDocument::image) would.
    int dpi() const;
    // Where a page's picture stands, in the viewport's pixels (it may reach outside).
    QRect pageRect(int index) const;
    void fitToWidth();
    void fitInView();
    void zoomIn();
    void zoomOut();

signals:
    // The current page, the page count or the zoom changed.
    void previewChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF pageSize() const;       // pixels at the current zoom
    int pageTop(int index) const;  // pixels from the top of the first page's slot
    int pageAt(int y) const;       // the index of the page whose slot holds viewport row y
    void setScale(double pixelsPerUnit, ZoomMode mode);
    void fit();
    void layoutBars();
    // The page unpacked, kept while it is in view so a repaint does not unpack it again.
    const Page& page(int index);
    // Paints the part `part` of the page whose picture stands at `picture` (both in
    // the viewport's pixels).
    void paintPart(QPainter& onto, int index, const QRect& picture, const QRect& part);

    const PageDocument* document_ = nullptr;
    ZoomMode mode_ = FitToWidth;
    int current_ = 0;
    double scale_ = 0.03;  // pixels per unit
    QVector<std::pair<int, Page>> inView_;
    // A band of rows of a page's picture, drawn as PageDocument::image draws the
    // whole (24-bit), so the screen shows the page's picture pixel for pixel.
    QImage band_;
    GlyphRuns runs_;
};

}  // namespace zv::report
