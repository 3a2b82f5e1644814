#pragma once
// The page area of the report previews: the pages of a document one under the
// other on a grey ground, scrolled and zoomed. Only the pages in sight are painted,
// each when it comes into view, so a report of thousands of pages opens at once
// and costs no more to show than the pages on the screen.
#include "pagelist.h"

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
    QSizeF pageSize() const;      // pixels at the current zoom
    int pageTop(int index) const;   // pixels from the top of the first page's slot
    void setScale(double pixelsPerUnit, ZoomMode mode);
    void fit();
    void layoutBars();
    QImage picture(int index);

    const PageDocument* document_ = nullptr;
    ZoomMode mode_ = FitToWidth;
    int current_ = 0;
    double scale_ = 0.03;           // pixels per unit
    // The last pages painted, so scrolling over them does not paint them again.
    struct Cached {
        int index;
        double scale;
        QImage image;
    };
    QVector<Cached> cache_;
};

}  // namespace zv::report
