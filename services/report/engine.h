#pragma once
// The report engine: lays a report cursor out through a layout, page by page, and
// hands each finished page to a sink (a painter on a printer, PDF or picture, the
// text and HTML writers, or nothing at all for a counting pass). Pages are laid out
// in device-independent units, so every device gets the same pages.
//
// A Report holds one layout with its compiled expressions, compiled in the report
// engine of its thread (reportEngine()). It keeps no state between renders, and what
// a render's expressions set in the engine is taken back when it ends, so several
// reports (or the same one twice, nested) can render at once on one thread (a nested
// render shares the outer one's globals until the outer one ends); use a Report on
// one thread only.
#include "layout.h"

#include "../db/cursor.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QRawFont>
#include <QVarLengthArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QVariantHash>

#include <algorithm>
#include <memory>

namespace zv::report {

struct BarcodeShape;
class Program;
struct GlyphTable;

// Fonts are sized in pixels of this many units (0.1 mm): small enough for the font
// engine to keep its glyphs, large enough for exact unhinted metrics.
inline constexpr double kFontScale = 10;

// How an object prints: its font resolved against the layout's.
struct ObjectStyle {
    QFont font;  // pixel size in units / kFontScale
    QFontMetricsF metrics{QFont()};
    double lineHeight = 0;  // units
    double ascent = 0;
    double width(const QString& text) const { return metrics.horizontalAdvance(text) * kFontScale; }
    // Whether a text of ASCII characters fits a width for certain without shaping it
    // to measure: no character of the font is wider than its widest.
    bool surelyFits(const QString& text, double width) const {
        if (maxAdvance_ < 0) maxAdvance_ = metrics.maxWidth() * kFontScale;
        if (text.size() * maxAdvance_ > width) return false;
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
    }
    mutable double maxAdvance_ = -1;  // units; measured when first wanted

    // The glyphs of a one-line text straight from the font's character map, with
    // their advances in font pixels: what drawing the text would shape it to, found
    // without shaping. False (and nothing appended) where the text holds a character
    // that could shape, join or reorder, one the font lacks, or where the font kerns
    // or underlines: such texts go through the text layout. With `ink`, also the
    // rectangle the glyphs' ink covers, in font pixels from the text's start on its
    // baseline (empty for a text of blanks).
    bool plainGlyphs(const QString& text, QVarLengthArray<quint32, 64>& glyphs, QVarLengthArray<double, 64>& advances,
                     QRectF* ink = nullptr) const;
    // The font the glyphs of plainGlyphs() belong to.
    const QRawFont& rawFont() const;
    mutable std::shared_ptr<GlyphTable> glyphs_;  // looked up when first wanted
};

struct Item {
    const ObjectDef* def = nullptr;
    const ObjectStyle* style = nullptr;
    QRectF rect;        // units, on the page
    QString text;       // text and field objects: what prints; barcodes: the data
    QStringList lines;  // stretched text: its lines as laid out
    QImage image;       // pictures
    std::shared_ptr<const BarcodeShape> barcode;
};

struct PlacedBand {
    BandKind kind = BandKind::Detail;
    int group = -1;
    QRectF rect;  // units, on the page
    QVector<Item> items;
};

struct Page {
    int number = 0;
    QSizeF size;  // units
    QVector<PlacedBand> bands;
};

class PageSink {
public:
    virtual ~PageSink() = default;
    // False for a counting pass: objects are then evaluated only where the layout
    // needs them for its heights.
    virtual bool wantsContent() const { return true; }
    // A finished page within the range asked for; false stops the render (the sink
    // failed and says why in error()).
    virtual bool page(const Page& page) = 0;
    virtual QString error() const { return {}; }
};

struct RenderOptions {
    int firstPage = 0;  // 0 in either bound: the whole report
    int lastPage = 0;
    int totalPages = 0;      // what `nTotpage` holds for the layout
    QVariantHash variables;  // further names the expressions may read (lower case)
    QString dateFormat = QStringLiteral("yyyy.MM.dd");
    int expressionTimeLimitMs = 5000;  // one expression running longer is stopped
};

struct RenderResult {
    bool ok = true;
    int pages = 0;          // pages laid out (all of them, unless a range stopped early)
    int emitted = 0;        // pages handed to the sink
    bool canceled = false;  // the clerk canceled the long work it ran under
    QString error;          // what went wrong, naming the layout
};

class Report {
public:
    explicit Report(Layout layout);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // The layout `name`, found in rpt/ through the search path. A layout is kept with
    // what its runs compiled while its file stays as it was read (the same file, time
    // of change and size), so a report printed again compiles nothing; the last few
    // layouts of the thread are kept. Throws ReportError.
    static std::shared_ptr<const Report> load(const QString& name);

    const Layout& layout() const { return layout_; }
    // The names the layout's expressions read (namesRead()).
    const QStringList& namesRead() const { return namesRead_; }
    // The page in units, after orientation, and the paper as Qt names it.
    QSizeF pageSize() const;
    QPageSize paperSize() const;
    bool landscape() const;
    const ObjectStyle& style(int band, int object) const { return styles_[band][object]; }
    // The font of text drawn for an object that has none (barcode text, plain-text cells).
    const ObjectStyle& layoutStyle() const { return baseStyle_; }

    // Renders every row of the cursor from its first; the cursor is left on its
    // first row again. Errors (of expressions, barcodes or the sink) end the render
    // and come back in the result.
    RenderResult render(db::Cursor& cursor, PageSink& sink, const RenderOptions& options = {}) const;

    // The expressions compiled for a cursor of these fields and these further names.
    // Throws ReportError for an expression that does not compile.
    const Program& program(const QVector<db::FieldDef>& fields, const QStringList& names) const;
    // The names of the fields among these that the layout prints or reads (its
    // objects, groups and totals), in their order; throws ReportError as program().
    QStringList fieldsRead(const QVector<db::FieldDef>& fields, const QStringList& names) const;

private:
    Layout layout_;
    QVector<QVector<ObjectStyle>> styles_;
    ObjectStyle baseStyle_;
    QStringList namesRead_;
    mutable QHash<QString, std::shared_ptr<Program>> programs_;
};

// The style of a font spec over the layout's font.
ObjectStyle resolveStyle(const FontSpec& spec, const FontSpec& base);
// Lines of text broken to fit `width` units (at line breaks, then words, then
// anywhere), measured with the style's font the same way on every device.
QStringList wrapText(const QString& text, const ObjectStyle& style, double width);

}  // namespace zv::report
