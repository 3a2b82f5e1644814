#pragma once
// The devices a report renders to: printers, the screen preview's printer, PDF
// files, one picture per page, a counting pass, and plain-text and HTML files of
// the same bands. Each returns what the render did; none shows a message itself.
#include "services/report/engine.h"

#include <QImage>
#include <QPageLayout>

#include <functional>
#include <vector>

class QPainter;
class QPrinter;

namespace zv::report {

// The glyphs a page's texts gather in their font and colour before they are drawn
// together; a device that paints many pages keeps one, so their room is made once.
struct GlyphRuns {
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
};

// Paints one laid-out page; the painter's units are the report's (0.01 mm).
void paintPage(QPainter& painter, const Page& page);
void paintPage(QPainter& painter, const Page& page, GlyphRuns& runs);
// Scales a painter on a device of that resolution to the report's units.
void scaleToUnits(QPainter& painter, double dpiX, double dpiY);
// One laid-out page painted on white at that resolution.
QImage pageImage(const Page& page, int dpi, QImage::Format format);

// Paints pages on a paged device already opened by the painter.
class PainterSink : public PageSink {
public:
    PainterSink(QPainter& painter, std::function<bool()> newPage) : painter_(painter), newPage_(std::move(newPage)) {}
    bool page(const Page& page) override;
    QString error() const override { return error_; }

private:
    QPainter& painter_;
    std::function<bool()> newPage_;
    bool first_ = true;
    QString error_;
    GlyphRuns runs_;
};

// Counts and nothing else.
class CountingSink : public PageSink {
public:
    bool wantsContent() const override { return false; }
    bool page(const Page&) override { return true; }
};

// The paper of the layout with no margins (the layout keeps its own).
QPageLayout pageLayout(const Report& report);

// Counts the pages without any output.
RenderResult countPages(const Report& report, db::Cursor& cursor, const RenderOptions& options);
// Prints on a printer (or the preview's printer): the printer takes the layout's
// paper, and its paper source and copies from the layout's printer settings; what
// it had before is restored afterwards.
RenderResult printReport(const Report& report, db::Cursor& cursor, QPrinter& printer, const RenderOptions& options);
// A PDF file with its fonts embedded.
RenderResult writePdf(const Report& report, db::Cursor& cursor, const QString& path, const RenderOptions& options);
// One picture per page at `dpi`, handed to `take` (false stops with `take`'s failure).
RenderResult renderImages(const Report& report, db::Cursor& cursor, const RenderOptions& options, int dpi,
                          const std::function<bool(int page, const QImage& image)>& take);
// The bands as plain text: objects on a grid of character cells, CJK characters two
// cells wide, a form feed between pages (UTF-8).
RenderResult writeText(const Report& report, db::Cursor& cursor, const QString& path, const RenderOptions& options);
// The pages as one HTML document, each object placed where it prints.
RenderResult writeHtml(const Report& report, db::Cursor& cursor, const QString& path, const RenderOptions& options);

}  // namespace zv::report
