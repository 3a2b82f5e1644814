/*
 * Turns laid-out report pages into print jobs, PDF files, pictures, plain text and HTML. In each
 * case the report's render reads the cursor and hands finished pages to a sink; only a job on a
 * system printer first keeps the pages in a document and then feeds them to its sink. Device sinks
 * and pictures meet in paintPage, where an `ItemPainter` gathers plain texts into glyph runs,
 * while the text and HTML sinks write their own form of the items. Failures come back in the
 * RenderResult, and file outputs appear under their name only when whole, or are removed again.
 */
#include "output.h"

#include "pagelist.h"

#include "services/report/barcode.h"

#include "services/env.h"
#include "services/filesave.h"
#include "services/progress.h"
#include "ui/printer.h"
#include "services/text.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QMap>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QPrinter>
#include <QTextStream>

#include <dlfcn.h>
#include <zlib.h>

// Qt's PDF writer compresses each page's content stream at zlib's default level. A
// page of text places every glyph on its own, so the stream is long and repetitive:
// at zlib's fastest level it is compressed more than twice as fast for a quarter
// more bytes, where the default level took a quarter of a long list's print. Any level
// reads alike, so every stream that asks for the default gets the fastest level;
// Qt's writer reaches zlib through the dynamic linker, which finds this first.
extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int streamSize) {
    using Init = int (*)(z_streamp, int, const char*, int);
    // RTLD_NEXT looks behind this definition, so it finds zlib's function and not this one, which
    // would call itself without end. The static makes the lookup happen once.
    static const Init zlibInit = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "deflateInit_"));
    // With no further definition to call, the caller gets an error code and not a jump through a
    // null pointer.
    if (!zlibInit) return Z_VERSION_ERROR;
    // Only the default level is replaced; a level asked for by number passes unchanged. Streams
    // opened with deflateInit2 use another zlib function and keep their level.
    return zlibInit(stream, level == Z_DEFAULT_COMPRESSION ? Z_BEST_SPEED : level, version, streamSize);
}

namespace zv::report {

// ---------------------------------------------------------------- painting

void scaleToUnits(QPainter& painter, double dpiX, double dpiY) {
    // Makes one painter unit equal one report unit. At 254 dpi a millimetre is 10 dots, so a unit
    // becomes 10 / kUnitsPerMm dots.
    painter.scale(dpiX / (25.4 * kUnitsPerMm), dpiY / (25.4 * kUnitsPerMm));
}

namespace {

// Paints the items of a page, setting the painter's scale, font and pen only
// where they change from one item to the next: texts are drawn in the font's
// own scale, everything else in the report's units.
class ItemPainter {
public:
    // Takes the painter's transform as it stands for the report's units, so the caller must have
    // scaled it before. The arrays are borrowed and only emptied, which lets their memory serve
    // page after page.
    ItemPainter(QPainter& p, GlyphRuns& runs)
        : p_(p), units_(p.worldTransform()), runGlyphs_(runs.glyphs), runPositions_(runs.positions) {
        runGlyphs_.clear();
        runPositions_.clear();
        // Qt applies the left factor first: a text coordinate is scaled into report units, then
        // into the device's.
        text_ = QTransform::fromScale(kFontScale, kFontScale) * units_;
    }
    // Draws the run still waiting, without which a page's last texts would be missing, and
    // restores the unit scale that the next page's ItemPainter will read.
    ~ItemPainter() {
        flushRun();
        inUnits();
    }

    void paint(const Item& it) {
        const ObjectKind k = it.def->kind;
        if (k == ObjectKind::Text || k == ObjectKind::Field) {
            if (!paintPlainText(it)) paintText(it);
            return;
        }
        // Waiting texts come earlier on the page, so they must be drawn before a shape that may
        // lie over them.
        flushRun();
        inUnits();
        // Items other than texts set their own pen, brush and font.
        font_ = nullptr;
        penValid_ = false;
        paintShape(it);
    }

private:
    // `scaled_` must match the painter's real transform: each switch is skipped when the flag says
    // it is already made.
    void inUnits() {
        if (!scaled_) return;
        p_.setWorldTransform(units_);
        scaled_ = false;
    }
    void inTextScale() {
        if (scaled_) return;
        p_.setWorldTransform(text_);
        scaled_ = true;
    }
    // The flag is separate from the colour because after a shape or a restore the painter's pen is
    // unknown, even if `pen_` still equals the colour wanted.
    void usePen(const QColor& color) {
        if (penValid_ && pen_ == color) return;
        p_.setPen(color);
        pen_ = color;
        penValid_ = true;
    }

    // A one-line text that fits its box and needs no shaping joins the run of
    // glyphs in its font and colour, drawn at once: the glyphs come from the
    // style's character map, so the text is neither shaped nor measured again.
    bool paintPlainText(const Item& it) {
        // Counts as painted, so an empty text neither breaks the run nor goes the slow way.
        if (it.text.isEmpty()) return true;
        if (!it.lines.isEmpty()) return false;
        const ObjectDef& o = *it.def;
        const ObjectStyle& st = *it.style;
        const QRectF& r = it.rect;
        // A line taller than its box is clipped to the box; where the glyphs' ink
        // lies inside the box the clip takes nothing away and the line is drawn
        // alike without it.
        const bool clipped = st.lineHeight > r.height() + 1;
        glyphs_.clear();
        advances_.clear();
        QRectF ink;
        // The ink box is asked for only where the clip question below needs it. A text the
        // character map cannot serve goes to paintText.
        if (!st.plainGlyphs(it.text, glyphs_, advances_, clipped ? &ink : nullptr)) return false;
        double w = 0;
        for (double a : advances_) w += a;
        // The advances are in the font's scale, the box in report units.
        w *= kFontScale;
        if (w > r.width()) return false;  // wrapped
        double top = r.top();
        if (st.lineHeight < r.height()) {
            if (o.valign == VAlign::Middle) top += (r.height() - st.lineHeight) / 2;
            else if (o.valign == VAlign::Bottom) top += r.height() - st.lineHeight;
        }
        double x = r.left();
        if (o.align == HAlign::Center) x += (r.width() - w) / 2;
        else if (o.align == HAlign::Right) x += r.width() - w;
        // The ink is measured from the baseline's start in the font's scale, so it is scaled and
        // moved to the line's place before the test. Ink outside the box needs the real clip of
        // paintText; a text without ink, such as spaces, does not.
        if (clipped && !ink.isEmpty() &&
            !r.contains(QRectF(ink.topLeft() * kFontScale + QPointF(x, top + st.ascent), ink.size() * kFontScale)))
            return false;
        // A run has one font and one colour. Raw fonts are compared and not style pointers, so
        // different styles with the same font can share a run.
        if (runStyle_ && (runStyle_->rawFont() != st.rawFont() || runColor_ != o.color)) flushRun();
        runStyle_ = &st;
        runColor_ = o.color;
        // Back into the font's scale, in which the run is drawn.
        x /= kFontScale;
        const double y = (top + st.ascent) / kFontScale;
        const size_t at = runGlyphs_.size(), n = size_t(glyphs_.size());
        runGlyphs_.resize(at + n);
        runPositions_.resize(at + n);
        quint32* glyph = runGlyphs_.data() + at;
        QPointF* position = runPositions_.data() + at;
        // Each glyph stands at the sum of the advances before it: advances 5, 6 and 7 give x, x +
        // 5 and x + 11.
        for (size_t i = 0; i < n; ++i) {
            glyph[i] = glyphs_[qsizetype(i)];
            position[i] = QPointF(x, y);
            x += advances_[qsizetype(i)];
        }
        return true;
    }

    // Draws the waiting glyphs and ends the run. A glyph run brings its own font, so the painter's
    // font and `font_` stay as they were.
    void flushRun() {
        if (!runStyle_) return;
        if (!runGlyphs_.empty()) {
            QGlyphRun run;
            run.setRawFont(runStyle_->rawFont());
            // The run draws from the arrays as they stand, without a copy.
            run.setRawData(runGlyphs_.data(), runPositions_.data(), int(runGlyphs_.size()));
            inTextScale();
            usePen(runColor_);
            p_.drawGlyphRun(QPointF(0, 0), run);
        }
        // Emptied only after drawing, because the run points into these arrays.
        runGlyphs_.clear();
        runPositions_.clear();
        runStyle_ = nullptr;
    }

    // Takes the texts that paintPlainText refuses: laid out in lines, wrapped, clipped or in need
    // of shaping. The waiting run is drawn first to keep the page's order.
    void paintText(const Item& it) {
        if (it.text.isEmpty()) return;
        flushRun();
        const ObjectDef& o = *it.def;
        const ObjectStyle& st = *it.style;
        const QRectF& r = it.rect;
        // Lines as they print: stretched text as laid out, other text wrapped within
        // its box; each measured once.
        QStringList lines;
        // Either empty or one width for each line, as the loops below index both lists together.
        QVector<double> widths;
        if (!it.lines.isEmpty()) {
            lines = it.lines;
        } else if (o.align == HAlign::Left && st.surelyFits(it.text, r.width())) {
            // Placed at the left and clear of the box's right edge: no width wanted.
            lines << it.text;
            // The 0 is never used to place the line, and it keeps the width test for clipping
            // quiet.
            widths << 0;
        } else if (!it.text.contains('\n')) {
            // A text wider than the box leaves `lines` empty, as does one with a line break, and
            // both are wrapped below.
            const double w = st.width(it.text);
            if (w <= r.width()) {
                lines << it.text;
                widths << w;
            }
        }
        if (lines.isEmpty()) {
            lines = wrapText(it.text, st, r.width());
            // One unit of slack keeps a line that misses by a rounding. In a box 100 high with
            // lines of 33.5, 101 / 33.5 gives 3 lines although they need 100.5. Further lines are
            // dropped, but one line is kept however low the box is.
            const int fit = std::max(1, int((r.height() + 1) / st.lineHeight));
            if (lines.size() > fit) lines.resize(fit);
        }
        if (widths.isEmpty())
            for (const QString& l : lines) widths << st.width(l);
        const double height = lines.size() * st.lineHeight;
        double top = r.top();
        // The lines are placed as one block. A block taller than the box starts at its top, so the
        // clip cuts the end and not the beginning.
        if (height < r.height()) {
            if (o.valign == VAlign::Middle) top += (r.height() - height) / 2;
            else if (o.valign == VAlign::Bottom) top += r.height() - height;
        }
        // The same unit of slack: the 100.5 of three lines in a box of 100 is not clipped, which
        // spares a save and restore.
        bool clip = height > r.height() + 1;
        for (double w : widths) clip = clip || w > r.width() + 1;
        if (clip) {
            // The clip box is in report units. Saving in that scale also means the restore brings
            // back a transform that agrees with `scaled_`.
            inUnits();
            p_.save();
            p_.setClipRect(r);
        }
        inTextScale();
        if (font_ != &st) {
            p_.setFont(st.font);
            font_ = &st;
        }
        usePen(o.color);
        for (int i = 0; i < lines.size(); ++i) {
            double x = r.left();
            if (o.align == HAlign::Center) x += (r.width() - widths[i]) / 2;
            else if (o.align == HAlign::Right) x += r.width() - widths[i];
            // Baselines step by the line height: top 100, ascent 30 and lines of 40 give 130, 170
            // and 210, each then divided into the font's scale.
            p_.drawText(QPointF(x, top + st.ascent + i * st.lineHeight) / kFontScale, lines[i]);
        }
        if (clip) {
            inUnits();
            p_.restore();
            // The restore put back an older font and pen, so what was remembered about them no
            // longer holds.
            font_ = nullptr;
            penValid_ = false;
        }
    }

    void paintShape(const Item& it);

    QPainter& p_;
    QTransform units_, text_;
    bool scaled_ = false;
    // Null when the painter's font is unknown and has to be set again.
    const ObjectStyle* font_ = nullptr;
    QColor pen_;
    bool penValid_ = false;
    // The glyphs waiting to be drawn in one font and colour, at their baseline points.
    const ObjectStyle* runStyle_ = nullptr;
    QColor runColor_;
    // Owned by the caller of paintPage and shared by the pages it paints; valid for one page's
    // painting only as a run in progress.
    std::vector<quint32>& runGlyphs_;
    std::vector<QPointF>& runPositions_;
    // Scratch space for one text, filled before it is known whether the text can join the run.
    QVarLengthArray<quint32, 64> glyphs_;
    QVarLengthArray<double, 64> advances_;
};

// Scales the shape's own measures to the item's box. A shape of 100 x 50 in a box of 400 x 100 has
// scales 4 and 2; with a fixed ratio both become 2, and the 200 x 100 result starts 100 from the
// left. An empty size returns early, as it would divide by zero.
void paintBarcode(QPainter& p, const Item& it) {
    if (!it.barcode || it.barcode->size.isEmpty()) return;
    const BarcodeShape& b = *it.barcode;
    const QRectF& r = it.rect;
    double sx = r.width() / b.size.width(), sy = r.height() / b.size.height();
    if (b.fixedRatio) sx = sy = std::min(sx, sy);
    const QPointF origin(r.left() + (r.width() - b.size.width() * sx) / 2, r.top() + (r.height() - b.size.height() * sy) / 2);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(it.def->color);
    for (const QRectF& bar : b.bars)
        p.drawRect(QRectF(origin.x() + bar.x() * sx, origin.y() + bar.y() * sy, bar.width() * sx, bar.height() * sy));
    for (const BarcodeShape::Dot& d : b.dots)
        p.drawEllipse(QPointF(origin.x() + d.centre.x() * sx, origin.y() + d.centre.y() * sy), d.diameter * sx / 2,
                      d.diameter * sy / 2);
    // The bars were filled without an outline; the texts need a pen again.
    p.setPen(it.def->color);
    p.scale(kFontScale, kFontScale);
    for (const BarcodeShape::Text& t : b.texts) {
        QFont f = it.style->font;
        // Qt refuses a pixel size of 0, so a tiny barcode still gets 1.
        f.setPixelSize(std::max(1, int(t.size * sy / kFontScale)));
        p.setFont(f);
        const double w = QFontMetricsF(f).horizontalAdvance(t.text) * kFontScale;
        double x = origin.x() + t.at.x() * sx;
        // 0 centres the text on its point, 2 ends it there and other values start it there.
        if (t.halign == 0) x -= w / 2;
        else if (t.halign == 2) x -= w;
        p.drawText(QPointF(x, origin.y() + t.at.y() * sy) / kFontScale, t.text);
    }
    // Also undoes the font scale, which ItemPainter relies on: it takes the painter to be in
    // report units after a shape.
    p.restore();
}

void paintShape(QPainter& p, const Item& it) {
    const ObjectDef& o = *it.def;
    const QRectF& r = it.rect;
    switch (o.kind) {
    case ObjectKind::Text:
    case ObjectKind::Field: break;
    case ObjectKind::Line: {
        // At least one unit wide, because Qt draws a pen of width 0 as a hairline of one device
        // dot, whatever the scale.
        p.setPen(QPen(o.color, std::max(1.0, o.pen)));
        // A line runs along the longer side of its box, through the middle.
        if (r.width() >= r.height()) p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        else p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        break;
    }
    case ObjectKind::Box: {
        // A pen of 0 means no border at all, so it must not reach QPen as a width, which would
        // give the hairline.
        p.setPen(o.pen > 0 ? QPen(o.color, o.pen) : QPen(Qt::NoPen));
        p.setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
        if (o.radius > 0) p.drawRoundedRect(r, o.radius, o.radius);
        else p.drawRect(r);
        break;
    }
    case ObjectKind::Picture: {
        if (it.image.isNull()) break;
        QRectF target = r;
        if (o.scale == PictureScale::Fit) {
            // A picture of 200 x 100 in a box of 100 x 100 becomes 100 x 50 and starts 25 below
            // the top. Other scales stretch it over the whole box.
            QSizeF s = QSizeF(it.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
            target =
                QRectF(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2, s.width(), s.height());
        }
        p.drawImage(target, it.image);
        break;
    }
    case ObjectKind::Barcode: paintBarcode(p, it); break;
    }
}

// The call is qualified because the plain name would find this method and not the function above.
void ItemPainter::paintShape(const Item& it) { report::paintShape(p_, it); }

}  // namespace

void paintPage(QPainter& painter, const Page& page) {
    GlyphRuns runs;
    paintPage(painter, page, runs);
}

// Bands and their items are painted in list order, so a later one covers an earlier one. The last
// run of glyphs is drawn when `items` goes out of scope, so the painter must still be active then.
void paintPage(QPainter& painter, const Page& page, GlyphRuns& runs) {
    ItemPainter items(painter, runs);
    for (const PlacedBand& b : page.bands)
        for (const Item& it : b.items) items.paint(it);
}

// Opening the painter has already given the device its first page, so a new one is asked for only
// from the second on; asking earlier would print a blank sheet.
bool PainterSink::page(const Page& page) {
    if (!first_ && !newPage_()) {
        error_ = QStringLiteral("the device did not take a new page");
        return false;
    }
    first_ = false;
    paintPage(painter_, page, runs_);
    return true;
}

// Item positions count from the paper's edge, so the device must add no margins of its own.
QPageLayout pageLayout(const Report& report) {
    return QPageLayout(report.paperSize(), report.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

// ---------------------------------------------------------------- devices

namespace {

// Paints on a device that a painter opens at the first page, so a render that
// gives no page starts no print job and writes no file.
class DeviceSink : public PageSink {
public:
    DeviceSink(QPaintDevice& device, std::function<bool()> newPage, QString what)
        : device_(device), newPage_(std::move(newPage)), what_(std::move(what)) {}
    // Ends the painter on an early return. A second finish does nothing, since the first clears
    // `started_`.
    ~DeviceSink() override { finish(); }
    bool page(const Page& page) override {
        if (!started_) {
            if (!painter_.begin(&device_)) {
                error_ = what_ + ": cannot be opened for output";
                return false;
            }
            started_ = true;
            // Set once, when the painter begins; later pages keep the transform.
            scaleToUnits(painter_, device_.logicalDpiX(), device_.logicalDpiY());
            sink_ = std::make_unique<PainterSink>(painter_, newPage_);
        }
        if (!sink_->page(page)) {
            error_ = what_ + ": " + sink_->error();
            return false;
        }
        return true;
    }
    QString error() const override { return error_; }
    // True when no page ever came, as nothing was begun. False means the device failed while
    // closing, which is where a full disk or a lost spooler can show.
    bool finish() {
        if (!started_) return true;
        started_ = false;
        return painter_.end();
    }

private:
    QPaintDevice& device_;
    std::function<bool()> newPage_;
    QString what_;
    QPainter painter_;
    bool started_ = false;
    // Works on `painter_`, so it is declared after it and destroyed before it.
    std::unique_ptr<PainterSink> sink_;
    QString error_;
};

// Marks the result as failed but keeps an error already there, as the earlier one is nearer the
// cause.
RenderResult withError(RenderResult r, const QString& error) {
    r.ok = false;
    if (r.error.isEmpty()) r.error = error;
    return r;
}

}  // namespace

// Lays the whole report out into a sink that draws nothing, so it reads the rows as a real output
// with the same options would.
RenderResult countPages(const Report& report, db::Cursor& cursor, const RenderOptions& options) {
    CountingSink sink;
    return report.render(cursor, sink, options);
}

RenderResult printReport(const Report& report, db::Cursor& cursor, QPrinter& printer, const RenderOptions& options) {
    // Without a printer of the system's, a printer that writes no file has nowhere to print.
    if (printer.outputFormat() != QPrinter::NativeFormat && printer.outputFileName().isEmpty())
        return withError(RenderResult{}, zhEn(QStringLiteral("沒有可用的印表機,請先安裝印表機"),
                                              QStringLiteral("no printer is available; install a printer first")));
    // The printer belongs to the caller and may serve other reports, so what this job changes is
    // kept here and put back at the end. The return above comes before any change.
    const QPageLayout savedLayout = printer.pageLayout();
    const bool savedFullPage = printer.fullPage();
    const int savedCopies = printer.copyCount();
    const QPrinter::PaperSource savedSource = printer.paperSource();
    // Puts the origin at the paper's edge and not at the corner of the printable area, matching
    // the items' positions.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(report));
    // 0, a missing value or one that is no number leaves the copies chosen on the printer.
    const int copies = printerValue(report.layout(), "COPIES").toInt();
    if (copies > 0) printer.setCopyCount(copies);
    const int source = printerValue(report.layout(), "DEFAULTSOURCE").toInt();
    if (source > 0) printer.setPaperSource(paperSourceOf(source, savedSource));
    const QString what = printer.printerName().isEmpty() ? QStringLiteral("printer") : printer.printerName();
    DeviceSink sink(
        printer, [&printer] { return printer.newPage(); }, what);
    RenderResult r;
    bool begun = false;
    if (!printer.outputFileName().isEmpty()) {
        // A printer that writes a file takes the pages as they are laid out: a job
        // that does not end leaves no part of its file.
        r = report.render(cursor, sink, options);
        // A page given out means the painter may have begun, so a later failure has a job to abort
        // and a file to remove.
        begun = r.emitted > 0;
    } else {
        // A job once begun on a printer of the system cannot be taken back (a spooled
        // job goes out as its painter ends), so its pages are laid out whole first and
        // a 取消 or a failure while the rows are read prints nothing. They are kept
        // packed as the preview keeps them (a long report in a spill file in the temp
        // folder), not as whole object trees in memory.
        const PageDocument kept =
            PageDocument::render(std::shared_ptr<const Report>(&report, [](const Report*) {}), cursor, options, &r);
        // A failed or canceled layout leaves `r.ok` false, so the loop is not entered and the
        // painter never opens.
        for (int i = 0; i < kept.pageCount() && r.ok; ++i) {
            // 取消 while the pages go to the printer stops the job where the printer can.
            if (!stepLongWork(qint64(i), qint64(kept.pageCount()))) {
                r.ok = false;
                r.canceled = true;
                r.error = zhEn(QStringLiteral("已取消"), QStringLiteral("canceled"));
                break;
            }
            // The page is unpacked from the kept document, which can fail; the error is looked at
            // before painting so that a page read in part is not printed.
            const Page page = kept.page(i);
            if (!kept.readError().isEmpty()) {
                r = withError(r, kept.readError());
            } else if (!sink.page(page)) {
                r = withError(r, sink.error());
            } else {
                begun = true;
            }
        }
    }
    // Must come before the finish below, because ending the painter sends the job out.
    if (!r.ok && begun) printer.abort();
    if (!sink.finish() && r.ok) r = withError(r, what + ": the print job did not end");
    // Removed after the painter has ended, when the device has stopped writing to it.
    if (!r.ok && begun && !printer.outputFileName().isEmpty()) QFile::remove(printer.outputFileName());
    if (r.ok && printer.printerState() == QPrinter::Error) r = withError(r, what + ": the printer reported an error");
    // Put back only after the job has ended, as QPrinter refuses many changes while it is
    // printing.
    printer.setPageLayout(savedLayout);
    printer.setFullPage(savedFullPage);
    printer.setCopyCount(savedCopies);
    printer.setPaperSource(savedSource);
    return r;
}

RenderResult writePdf(const Report& report, db::Cursor& cursor, const QString& path, const RenderOptions& options) {
    // A new file renamed over the old one when whole: a cancel or a failure keeps
    // the old file and leaves no part of a PDF.
    QSaveFile file(path);
    const FileSaveResult opened = openForSave(file);
    if (!opened.ok) return withError(RenderResult{}, opened.error);
    RenderResult r;
    {
        // The writer lives in its own block: ending the painter writes the tail of the PDF, and
        // both must be gone before the file is committed or canceled.
        QPdfWriter writer(&file);
        writer.setPageLayout(pageLayout(report));
        writer.setTitle(report.layout().name);
        writer.setCreator(QStringLiteral("zvrental"));
        DeviceSink sink(
            writer, [&writer] { return writer.newPage(); }, path);
        r = report.render(cursor, sink, options);
        // Some write errors show only here, when the document is closed. An error from the render
        // itself goes first.
        if (!sink.finish() && r.ok) r = withError(r, path + ": the file could not be written");
    }
    if (!r.ok) {
        file.cancelWriting();
        return r;
    }
    if (const FileSaveResult saved = finishSave(file, opened); !saved.ok) r = withError(r, saved.error);
    return r;
}

// Adding 0.5 rounds to whole pixels: an A4 page at 96 dpi is 793.7 x 1122.5 and becomes 794 x
// 1123.
QImage pageImage(const Page& page, int dpi, QImage::Format format) {
    const double perUnit = dpi / (25.4 * kUnitsPerMm);
    QImage image(QSize(int(page.size.width() * perUnit + 0.5), int(page.size.height() * perUnit + 0.5)), format);
    // Gives a saved picture its physical size: 96 dpi is 3780 dots per metre.
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    // A new QImage holds undefined pixels, and the report paints no paper of its own.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    scaleToUnits(p, dpi, dpi);
    paintPage(p, page);
    return image;
}

RenderResult renderImages(const Report& report, db::Cursor& cursor, const RenderOptions& options, int dpi,
                          const std::function<bool(int, const QImage&)>& take) {
    class ImageSink : public PageSink {
    public:
        ImageSink(int dpi, const std::function<bool(int, const QImage&)>& take) : dpi_(dpi), take_(take) {}
        bool page(const Page& page) override {
            // The receiver's false ends the render, and the page's number goes into the error.
            if (take_(page.number, pageImage(page, dpi_, QImage::Format_RGB32))) return true;
            error_ = QString("page %1: the picture could not be kept").arg(page.number);
            return false;
        }
        QString error() const override { return error_; }

    private:
        int dpi_;
        const std::function<bool(int, const QImage&)>& take_;
        QString error_;
    } sink(dpi, take);
    return report.render(cursor, sink, options);
}

// ---------------------------------------------------------------- text and HTML

namespace {

// Streams pages to a file written atomically when the render succeeds.
class FileSink : public PageSink {
public:
    // QSaveFile writes beside the target until commit, so a sink destroyed before that leaves the
    // old file alone. A failed open is known only by `error_`, so callers ask opened() before they
    // render.
    explicit FileSink(const QString& path) : file_(path) {
        if (file_.open(QIODevice::WriteOnly)) out_.setDevice(&file_);
        else error_ = path + ": " + file_.errorString();
    }
    bool opened() const { return error_.isEmpty(); }
    QString error() const override { return error_; }
    // Virtual so that a format with a tail can write it before the commit.
    virtual bool close() { return commit(); }

protected:
    bool commit() {
        // The stream keeps text in its own buffer; without the flush the end of the file would be
        // missing after the commit.
        out_.flush();
        if (file_.commit()) return true;
        error_ = file_.fileName() + ": " + file_.errorString();
        return false;
    }

    QSaveFile file_;
    QTextStream out_;
    QString error_;
};

// Places texts on a grid of character cells: columns from an item's left edge, rows from its
// distance to the band's top. Heights between bands are not kept, so bands follow each other
// without blank lines.
class TextSink : public FileSink {
public:
    TextSink(const QString& path, const Report& report) : FileSink(path) {
        const ObjectStyle& base = report.layoutStyle();
        // Half the font's pixel size is the width of a Latin character; a Chinese one takes two
        // cells, in line with widths counted in Big5 bytes.
        cell_ = std::max(1, base.font.pixelSize()) * kFontScale / 2.0;
        row_ = base.lineHeight;
        // Taken off each position so that column 0 is the report's left margin and not the paper's
        // edge.
        left_ = report.layout().page.margins.left();
    }
    bool page(const Page& page) override {
        // A form feed parts the pages and does not lead the file. The first page written need not
        // be number 1, so its number is remembered.
        if (page.number > first_ && wrote_) out_ << '\f';
        if (!wrote_) first_ = page.number;
        wrote_ = true;
        // Bands that share a top (label cells of one row) print side by side.
        QMap<qint64, QMap<int, QString>> rowsByTop;
        for (const PlacedBand& b : page.bands) {
            QMap<int, QString>& rows = rowsByTop[qint64(std::lround(b.rect.top()))];
            for (const Item& it : b.items) {
                const ObjectKind k = it.def->kind;
                // Lines, boxes and pictures have no text to give; a barcode prints the text it
                // stands for.
                if (k != ObjectKind::Text && k != ObjectKind::Field && k != ObjectKind::Barcode) continue;
                const QStringList lines = it.lines.isEmpty() ? it.text.split('\n') : it.lines;
                // With rows of 40, an item 82 below the band's top lands in row 2. With cells of
                // 10 and a margin of 10, a left edge at 130 gives column 12; an item left of the
                // margin goes to column 0.
                const int row = int(std::lround((it.rect.top() - b.rect.top()) / row_));
                const int col = std::max(0, int(std::lround((it.rect.left() - left_) / cell_)));
                const int width = int(std::lround(it.rect.width() / cell_));
                for (int i = 0; i < lines.size(); ++i) put(rows[row + i], col, width, lines[i].trimmed(), it.def->align);
            }
        }
        for (const QMap<int, QString>& rows : rowsByTop) {
            // Rows without a text between the first and the last print as blank lines, and a band
            // without any text prints nothing.
            if (rows.isEmpty()) continue;
            for (int r = rows.firstKey(); r <= rows.lastKey(); ++r) out_ << text::rtrim(rows.value(r)) << '\n';
        }
        return true;
    }

private:
    static void put(QString& line, int col, int width, const QString& s, HAlign align) {
        const int w = text::big5Width(s);
        int at = col;
        if (align == HAlign::Right) at = col + std::max(0, width - w);
        else if (align == HAlign::Center) at = col + std::max(0, (width - w) / 2);
        const int have = text::big5Width(line);
        if (have < at) line += QString(at - have, ' ');
        else if (have > 0 && !line.endsWith(' ')) line += ' ';
        line += s;
    }
    double cell_ = 1, row_ = 1, left_ = 0;
    bool wrote_ = false;
    int first_ = 1;
};

// QString::number writes a decimal point in any locale, as CSS needs.
QString mmText(double units) { return QString::number(units / kUnitsPerMm, 'f', 2) + "mm"; }

QString boxStyle(const QRectF& r) {
    return QString("left:%1;top:%2;width:%3;height:%4;")
        .arg(mmText(r.left()), mmText(r.top()), mmText(r.width()), mmText(r.height()));
}

class HtmlSink : public FileSink {
public:
    // Writes nothing if the file did not open. The style `pre` on texts keeps runs of spaces and
    // line breaks and stops the browser from wrapping lines anew.
    HtmlSink(const QString& path, const Report& report) : FileSink(path) {
        if (!opened()) return;
        out_ << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << report.layout().name.toHtmlEscaped()
             << "</title>\n<style>\nbody{background:#888;margin:0;padding:8mm 0}\n"
                ".page{position:relative;background:#fff;margin:0 auto 8mm;overflow:hidden}\n"
                ".page>*{position:absolute;box-sizing:border-box;margin:0}\n"
                ".t{white-space:pre;overflow:hidden;line-height:1.2}\n</style></head><body>\n";
    }
    bool page(const Page& page) override {
        // The page is the positioned parent, so the items' absolute places count from its corner.
        out_ << "<div class=\"page\" style=\"width:" << mmText(page.size.width()) << ";height:" << mmText(page.size.height())
             << "\">\n";
        for (const PlacedBand& b : page.bands)
            for (const Item& it : b.items) item(it);
        out_ << "</div>\n";
        return true;
    }
    bool close() override {
        out_ << "</body></html>\n";
        return commit();
    }

private:
    void item(const Item& it) {
        const ObjectDef& o = *it.def;
        const QRectF& r = it.rect;
        switch (o.kind) {
        case ObjectKind::Text:
        case ObjectKind::Field: {
            if (it.text.isEmpty()) return;
            const QFont& f = it.style->font;
            // Pixels to report units, to millimetres, to inches, to points: a font 10 mm high
            // becomes 28.3pt.
            const double points = f.pixelSize() * kFontScale / kUnitsPerMm / 25.4 * 72.0;
            // Indexed by the alignment's value, so the order must follow `HAlign`.
            static const char* const aligns[] = {"left", "center", "right"};
            out_ << "<div class=\"t\" style=\"" << boxStyle(r) << "font-family:'" << f.family().toHtmlEscaped()
                 << "';font-size:" << QString::number(points, 'f', 1) << "pt;text-align:" << aligns[int(o.align)]
                 << ";color:" << o.color.name() << (f.bold() ? ";font-weight:bold" : "")
                 << (f.italic() ? ";font-style:italic" : "") << (f.underline() ? ";text-decoration:underline" : "") << "\">";
            // A text not laid out goes as one piece, and its own line breaks show through the
            // `pre` style.
            const QStringList lines = it.lines.isEmpty() ? QStringList{it.text} : it.lines;
            for (int i = 0; i < lines.size(); ++i) out_ << (i ? "<br>" : "") << lines[i].toHtmlEscaped();
            out_ << "</div>\n";
            break;
        }
        case ObjectKind::Line: {
            const bool across = r.width() >= r.height();
            // A box without thickness through the middle of the item; its single border is the
            // line. The longer side decides the direction, as in painting.
            const QRectF l =
                across ? QRectF(r.left(), r.center().y(), r.width(), 0) : QRectF(r.center().x(), r.top(), 0, r.height());
            out_ << "<div style=\"" << boxStyle(l) << (across ? "border-top:" : "border-left:") << mmText(o.pen) << " solid "
                 << o.color.name() << "\"></div>\n";
            break;
        }
        case ObjectKind::Box:
            out_ << "<div style=\"" << boxStyle(r)
                 << "border:" << (o.pen > 0 ? mmText(o.pen) + " solid " + o.color.name() : "none")
                 << (o.fill.isValid() ? ";background:" + o.fill.name() : "")
                 << (o.radius > 0 ? ";border-radius:" + mmText(o.radius) : "") << "\"></div>\n";
            break;
        case ObjectKind::Picture: {
            if (it.image.isNull()) return;
            // The picture goes into the page itself as base64 PNG, so the HTML needs no files
            // beside it.
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            it.image.save(&buf, "PNG");
            out_ << "<img style=\"" << boxStyle(r) << "object-fit:" << (o.scale == PictureScale::Fit ? "contain" : "fill")
                 << "\" src=\"data:image/png;base64," << png.toBase64() << "\">\n";
            break;
        }
        case ObjectKind::Barcode: {
            if (!it.barcode) return;
            const BarcodeShape& b = *it.barcode;
            // The view box has the shape's own size, so bars, dots and texts are written unscaled
            // and the browser fits them. "meet" keeps the ratio and centres, as paintBarcode does
            // with a fixed ratio.
            out_ << "<svg style=\"" << boxStyle(r) << "\" viewBox=\"0 0 " << b.size.width() << ' ' << b.size.height()
                 << "\" preserveAspectRatio=\"" << (b.fixedRatio ? "xMidYMid meet" : "none") << "\" fill=\"" << o.color.name()
                 << "\">";
            for (const QRectF& bar : b.bars)
                out_ << "<rect x=\"" << bar.x() << "\" y=\"" << bar.y() << "\" width=\"" << bar.width() << "\" height=\""
                     << bar.height() << "\"/>";
            for (const BarcodeShape::Dot& d : b.dots)
                out_ << "<circle cx=\"" << d.centre.x() << "\" cy=\"" << d.centre.y() << "\" r=\"" << d.diameter / 2 << "\"/>";
            // Indexed by `halign`, in the meaning used for painting; the clamp keeps an odd value
            // from reading outside the array.
            static const char* const anchors[] = {"middle", "start", "end"};
            for (const BarcodeShape::Text& t : b.texts)
                out_ << "<text x=\"" << t.at.x() << "\" y=\"" << t.at.y() << "\" font-size=\"" << t.size << "\" text-anchor=\""
                     << anchors[std::clamp(t.halign, 0, 2)] << "\">" << t.text.toHtmlEscaped() << "</text>";
            out_ << "</svg>\n";
            break;
        }
        }
    }
};

}  // namespace

namespace {
// Works for a sink with a constructor from path and report, opened() and close().
template <typename Sink>
RenderResult writeFile(const Report& report, db::Cursor& cursor, const QString& path, const RenderOptions& options) {
    Sink sink(path, report);
    if (!sink.opened()) return withError({}, sink.error());
    RenderResult r = report.render(cursor, sink, options);
    // Only a whole render is closed. Otherwise the sink goes away without a commit, and a file
    // already at `path` stays as it was.
    if (r.ok && !sink.close()) r = withError(r, sink.error());
    return r;
}
}  // namespace

RenderResult writeText(const Report& report, db::Cursor& cursor, const QString& path, const RenderOptions& options) {
    return writeFile<TextSink>(report, cursor, path, options);
}

RenderResult writeHtml(const Report& report, db::Cursor& cursor, const QString& path, const RenderOptions& options) {
    return writeFile<HtmlSink>(report, cursor, path, options);
}

}  // namespace zv::report
