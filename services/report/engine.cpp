#include "engine.h"

#include "barcode.h"
#include "expression.h"
#include "searchablefont.h"

#include "../decimal.h"
#include "../env.h"
#include "../progress.h"
#include "../searchpath.h"

#include <QFile>
#include <QJSEngine>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <optional>

#include <sys/stat.h>

namespace zv::report {

// ---------------------------------------------------------------- styles and text

ObjectStyle resolveStyle(const FontSpec& spec, const FontSpec& base) {
    ObjectStyle s;
    QFont f(spec.family.isEmpty() ? base.family : spec.family);
    const double points = spec.size > 0 ? spec.size : base.size;
    f.setPixelSize(std::max(1, int(std::lround(points * 25.4 / 72.0 * kUnitsPerMm / kFontScale))));
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    // Glyphs straight from the font's character map keep the text of PDF files
    // searchable, and unhinted metrics are the same on every device.
    f.setStyleStrategy(QFont::PreferNoShaping);
    f.setHintingPreference(QFont::PreferNoHinting);
    // Ideographs as themselves in the text layer, never as their radical twins.
    f.setFamily(searchableFamily(f));
    s.font = f;
    s.metrics = QFontMetricsF(f);
    s.lineHeight = s.metrics.lineSpacing() * kFontScale;
    s.ascent = s.metrics.ascent() * kFontScale;
    return s;
}

// The glyph and advance of each character a style has drawn, looked up once.
struct GlyphTable {
    struct Glyph {
        quint32 index = 0;
        double advance = -1;  // font pixels; below zero: not looked up yet
        QRectF ink;           // font pixels from the glyph's origin on the baseline
    };
    QRawFont raw;
    bool usable = false;
    std::array<Glyph, 128> ascii;
    QHash<char16_t, Glyph> others;

    explicit GlyphTable(const QFont& font) : raw(QRawFont::fromFont(font)) {
        // A kerning table would move glyphs from their plain advances.
        usable = raw.isValid() && !font.underline() && !font.strikeOut() && !font.overline() && raw.fontTable("kern").isEmpty();
    }

    // Characters drawn as their own glyph, one after the other, by any font: the
    // printable ASCII and Latin letters, general punctuation, the CJK blocks and
    // Hangul syllables, leaving out combining marks, soft hyphens, spaces that do not
    // break, format and direction characters and surrogates.
    static bool plain(char16_t c) {
        if (c < 0x80) return c >= 0x20 && c < 0x7f;
        if (c <= 0x24F) return c > 0xA0 && c != 0xAD;
        if (c >= 0x2010 && c <= 0x2027) return true;
        if (c >= 0x2030 && c <= 0x205E) return true;
        if (c >= 0x2E80 && c <= 0x9FFF) return !(c >= 0x302A && c <= 0x302F) && c != 0x3099 && c != 0x309A;
        if (c >= 0xAC00 && c <= 0xD7A3) return true;
        if (c >= 0xF900 && c <= 0xFAFF) return true;
        return c >= 0xFF01 && c <= 0xFFEF;
    }

    const Glyph& lookUp(Glyph& g, char16_t c) {
        if (g.advance >= 0) return g;
        const QChar ch(c);
        int n = 1;
        quint32 index = 0;
        if (!raw.glyphIndexesForChars(&ch, 1, &index, &n) || n != 1) index = 0;
        QPointF advance;
        if (index != 0) {
            raw.advancesForGlyphIndexes(&index, &advance, 1, QRawFont::SeparateAdvances);
            g.ink = raw.boundingRect(index);
        }
        g.index = index;
        g.advance = advance.x();
        return g;
    }
    const Glyph* glyph(char16_t c) {
        if (!plain(c)) return nullptr;
        const Glyph& g = c < 0x80 ? lookUp(ascii[c], c) : lookUp(others[c], c);
        return g.index ? &g : nullptr;
    }
};

bool ObjectStyle::plainGlyphs(const QString& text, QVarLengthArray<quint32, 64>& glyphs, QVarLengthArray<double, 64>& advances,
                              QRectF* ink) const {
    if (!glyphs_) glyphs_ = std::make_shared<GlyphTable>(font);
    GlyphTable& t = *glyphs_;
    if (!t.usable) return false;
    const qsizetype from = glyphs.size();
    QRectF covered;
    double x = 0;
    for (QChar c : text) {
        const GlyphTable::Glyph* g = t.glyph(c.unicode());
        if (!g) {
            glyphs.resize(from);
            advances.resize(from);
            return false;
        }
        glyphs.append(g->index);
        advances.append(g->advance);
        if (ink && !g->ink.isEmpty()) covered |= g->ink.translated(x, 0);
        x += g->advance;
    }
    if (ink) *ink = covered;
    return true;
}

const QRawFont& ObjectStyle::rawFont() const {
    if (!glyphs_) glyphs_ = std::make_shared<GlyphTable>(font);
    return glyphs_->raw;
}

QStringList wrapText(const QString& text, const ObjectStyle& style, double width) {
    QStringList out;
    for (const QString& paragraph : text.split('\n')) {
        if (paragraph.isEmpty() || style.width(paragraph) <= width) {
            out << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, style.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width / kFontScale);
            out << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return out;
}

// ---------------------------------------------------------------- Report

Report::Report(Layout layout) : layout_(std::move(layout)), namesRead_(report::namesRead(layout_)) {
    baseStyle_ = resolveStyle({}, layout_.font);
    for (const BandDef& b : layout_.bands) {
        QVector<ObjectStyle> styles;
        for (const ObjectDef& o : b.objects) styles << resolveStyle(o.font, layout_.font);
        styles_ << styles;
    }
}

Report::~Report() = default;

namespace {

// What tells a layout file from the one read before: the file itself, when it last
// changed (a save writes a new file in its place) and its size.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = -1;
    qint64 changedNs = 0, modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, qint64(st.st_size), qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
                     qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The layouts of a thread read last, the most recent last.
struct LoadedLayouts {
    static constexpr int kKept = 16;
    struct Entry {
        QString path;
        FileStamp stamp;
        std::shared_ptr<const Report> report;
    };
    std::vector<Entry> entries;
};

LoadedLayouts& loadedLayouts() {
    // The engine the layouts' expressions are compiled in goes after them.
    reportEngine();
    thread_local LoadedLayouts layouts;
    return layouts;
}

}  // namespace

std::shared_ptr<const Report> Report::load(const QString& name) {
    const QString path = findLayoutFile(name);
    const std::optional<FileStamp> stamp = path.isEmpty() ? std::nullopt : stampOf(path);
    if (!stamp) return std::make_shared<const Report>(loadLayout(name));  // loadLayout says why
    std::vector<LoadedLayouts::Entry>& kept = loadedLayouts().entries;
    const auto at = std::find_if(kept.begin(), kept.end(), [&](const LoadedLayouts::Entry& e) { return e.path == path; });
    if (at != kept.end()) {
        LoadedLayouts::Entry e = std::move(*at);
        kept.erase(at);
        if (e.stamp == *stamp) {
            kept.push_back(std::move(e));
            return kept.back().report;
        }
    }
    auto report = std::make_shared<const Report>(loadLayout(path));
    // A file that changed while it was read is read again next time.
    if (stampOf(path) == stamp) {
        if (kept.size() >= size_t(LoadedLayouts::kKept)) kept.erase(kept.begin());
        kept.push_back({path, *stamp, report});
    }
    return report;
}

QPageSize Report::paperSize() const {
    const int code = printerValue(layout_, "PAPERSIZE").toInt();
    if (code > 0 && code != 256) {
        const QPageSize::PageSizeId id = QPageSize::id(code);
        if (id != QPageSize::Custom) return QPageSize(id);
    }
    const double w = printerValue(layout_, "PAPERWIDTH").toDouble(), l = printerValue(layout_, "PAPERLENGTH").toDouble();
    if (code > 0 && w > 0 && l > 0) return QPageSize(QSizeF(w / 10.0, l / 10.0), QPageSize::Millimeter);
    const PageDef& p = layout_.page;
    if (!p.paper.isEmpty())
        for (int i = 0; i <= QPageSize::LastPageSize; ++i)
            if (QPageSize::key(QPageSize::PageSizeId(i)) == p.paper) return QPageSize(QPageSize::PageSizeId(i));
    return QPageSize(QSizeF(p.width / kUnitsPerMm, p.height / kUnitsPerMm), QPageSize::Millimeter);
}

bool Report::landscape() const {
    const QString o = printerValue(layout_, "ORIENTATION");
    if (o == "1" || o == "2") return o == "2";
    return layout_.page.landscape;
}

QSizeF Report::pageSize() const {
    const QSizeF mm = paperSize().size(QPageSize::Millimeter) * kUnitsPerMm;
    return landscape() ? QSizeF(mm.height(), mm.width()) : mm;
}

const Program& Report::program(const QVector<db::FieldDef>& fields, const QStringList& names) const {
    // Of the further names only those the layout reads make a difference: a run with
    // other variables about finds the expressions compiled already.
    QStringList read;
    for (const QString& n : names)
        if (namesRead_.contains(n, Qt::CaseInsensitive)) read << n;
    QStringList key;
    for (const db::FieldDef& f : fields) key << f.name.toLower();
    const QString k = key.join(',') + '|' + read.join(',');
    auto it = programs_.find(k);
    if (it == programs_.end()) it = programs_.insert(k, std::make_shared<Program>(reportEngine(), layout_, fields, read));
    return **it;
}

QStringList Report::fieldsRead(const QVector<db::FieldDef>& fields, const QStringList& names) const {
    QVector<int> read = program(fields, names).fieldsRead();
    std::sort(read.begin(), read.end());
    QStringList out;
    for (int i : read) out << fields[i].name;
    return out;
}

namespace {

struct TotalState {
    Decimal sum;
    qint64 count = 0;
    QVariant min, max;
};

QVariant totalValue(const TotalDef& def, const TotalState& s) {
    switch (def.calc) {
    case TotalCalc::Sum: return QVariant::fromValue(s.sum);
    case TotalCalc::Count: return QVariant::fromValue(Decimal(s.count));
    case TotalCalc::Average: return QVariant::fromValue(s.count ? s.sum / Decimal(s.count) : Decimal(0));
    case TotalCalc::Min: return s.min;
    case TotalCalc::Max: return s.max;
    }
    return {};
}

// ---------------------------------------------------------------- the layout pass

class Renderer {
public:
    Renderer(const Report& report, const Program& program, db::Cursor& cursor, PageSink& sink, const RenderOptions& o)
        : report_(report), layout_(report.layout()), program_(program), cursor_(cursor), sink_(sink), options_(o) {
        scope_.totalPages = o.totalPages;
        if (o.expressionTimeLimitMs > 0) scope_.timeLimitMs = o.expressionTimeLimitMs;
        for (const QString& n : program.names()) scope_.names << o.variables.value(n.toLower(), o.variables.value(n));
        totals_.resize(layout_.totals.size());
        scope_.totals.resize(layout_.totals.size());
        for (int t = 0; t < totals_.size(); ++t) scope_.totals[t] = totalValue(layout_.totals[t], totals_[t]);
        size_ = report.pageSize();
        const QMarginsF& m = layout_.page.margins;
        left_ = m.left();
        top_ = m.top();
        contentWidth_ = size_.width() - m.left() - m.right();
        footerTop_ = size_.height() - m.bottom() - bandHeight(BandKind::PageFooter);
        const int cols = std::max(1, layout_.page.columns);
        columnWidth_ = layout_.page.columnWidth > 0 ? layout_.page.columnWidth
                                                    : (contentWidth_ - layout_.page.columnGap * (cols - 1)) / cols;
        byKind_.fill(-1);
        spareItems_.resize(size_t(layout_.bands.size()));
        for (int b = 0; b < layout_.bands.size(); ++b) {
            const BandDef& band = layout_.bands[b];
            switch (band.kind) {
            case BandKind::GroupHeader: groupHeader_[band.group] = b; break;
            case BandKind::GroupFooter: groupFooter_[band.group] = b; break;
            default: byKind_[size_t(band.kind)] = b; break;
            }
        }
        ranged_ = o.firstPage > 0 && o.lastPage > 0;
        first_ = ranged_ ? std::min(o.firstPage, o.lastPage) : 1;
        last_ = ranged_ ? std::max(o.firstPage, o.lastPage) : 0;
    }

    RenderResult run() {
        RenderResult r;
        try {
            layOut();
        } catch (const ReportError& e) {
            r.ok = false;
            r.error = e.message;
        }
        if (r.ok && sinkFailed_) {
            r.ok = false;
            r.error = sink_.error();
        }
        if (r.ok && canceled_) {
            r.ok = false;
            r.canceled = true;
            r.error = zhEn(QStringLiteral("已取消"), QStringLiteral("canceled"));
        }
        cursor_.goTop();
        r.pages = pageNo_;
        r.emitted = emitted_;
        return r;
    }

private:
    struct Prepared {
        int band = -1;
        double height = 0;
        double growth = 0;
        QVector<Item> items;    // rect relative to the band, until placed
        QVector<bool> done;     // the object's value is already in its item (empty: none is)
        QVector<double> extra;  // growth of each stretched text (empty: none grows)
        double extraOf(int k) const { return extra.isEmpty() ? 0 : extra[k]; }
    };

    double bandHeight(BandKind k) const {
        const BandDef* b = layout_.band(k);
        return b ? b->height : 0;
    }
    bool inRange(int page) const { return page >= first_ && (!ranged_ || page <= last_); }
    bool content(int page) const { return sink_.wantsContent() && (inRange(page) || inRange(page + 1)); }

    // The long work the render runs under, stepped at the first row and every eighth
    // after it: a step asks the clock and the thread, more than a list's row costs.
    static bool stepRows(int done, int total) { return (done & 7) != 1 ? true : stepLongWork(done, total); }

    // Whether every band is as high whatever the rows hold: no text grows with what it prints.
    bool fixedHeights() const {
        for (const BandDef& b : layout_.bands)
            for (const ObjectDef& o : b.objects)
                if (o.stretch && (o.kind == ObjectKind::Text || o.kind == ObjectKind::Field)) return false;
        return true;
    }

    // A counting pass over bands of fixed height without groups breaks its pages
    // alike whatever the rows hold: a detail band is placed for each row without the
    // row being read, so a list read a batch at a time is not read again for its total.
    void countFixedRows() {
        static const QVector<QVariant> noRow;
        scope_.row = &noRow;
        const int rows = cursor_.count();
        openPage();
        for (int r = 0; r < rows && !stop_; ++r) {
            if (!stepRows(r + 1, rows)) {
                canceled_ = true;
                stop_ = true;
                break;
            }
            if (has(BandKind::Detail)) place(prepare(bandOf(BandKind::Detail)));
        }
        if (stop_) return;
        if (has(BandKind::Summary)) place(prepare(bandOf(BandKind::Summary)));
        closePage();
    }

    void layOut() {
        const int groups = int(layout_.groups.size());
        if (!sink_.wantsContent() && groups == 0 && fixedHeights()) {
            countFixedRows();
            return;
        }
        QVector<QVariant> current, previous, keys, lastKeys;
        static const QVector<QVariant> noRow;
        bool havePrevious = false;
        cursor_.goTop();
        scope_.row = &noRow;
        const int fieldCount = int(cursor_.fields().size());
        // Only the fields the expressions read are copied out of each row.
        const QVector<int>& read = program_.fieldsRead();
        current.resize(fieldCount);
        keys.resize(groups);
        openPage();
        // Counted once: a cursor counts its rows by walking them, and the rows do not change while they print.
        const int total = cursor_.count();
        for (; !cursor_.eof() && !stop_; cursor_.skip()) {
            // Under a progress window the windows paint between rows, and 取消 stops here.
            if (!stepRows(cursor_.recno(), total)) {
                canceled_ = true;
                stop_ = true;
                break;
            }
            for (int i : read) current[i] = cursor_.value(i);
            scope_.row = &current;
            for (int g = 0; g < groups; ++g) keys[g] = program_.eval(program_.groupExpr[g], scope_);
            int changed = havePrevious ? groups : 0;
            for (int g = 0; havePrevious && g < groups; ++g)
                if (!sameValue(keys[g], lastKeys[g])) {
                    changed = g;
                    break;
                }
            if (havePrevious && changed < groups) {
                scope_.row = &previous;
                for (int g = groups - 1; g >= changed; --g) groupFooter(g);
                scope_.row = &current;
            }
            for (int g = changed; g < groups; ++g) {
                if (layout_.groups[g].newPage && havePrevious && !bodyEmpty_) breakPage();
                if (groupHeader_.contains(g)) place(prepare(groupHeader_[g]), true);
            }
            if (has(BandKind::Detail)) place(prepare(bandOf(BandKind::Detail)));
            accumulate();
            std::swap(previous, current);
            current.resize(fieldCount);
            lastKeys = keys;
            havePrevious = true;
            lastRow_ = &previous;
        }
        if (stop_) return;
        scope_.row = havePrevious ? &previous : &noRow;
        for (int g = groups - 1; g >= 0 && havePrevious; --g) groupFooter(g);
        if (has(BandKind::Summary)) place(prepare(bandOf(BandKind::Summary)));
        closePage();
    }

    void groupFooter(int g) {
        if (groupFooter_.contains(g)) place(prepare(groupFooter_[g]));
        for (int t = 0; t < totals_.size(); ++t)
            if (layout_.totals[t].reset == TotalReset::Group && layout_.totals[t].group <= g) resetTotal(t);
    }

    void resetTotal(int t) {
        totals_[t] = TotalState();
        scope_.totals[t] = totalValue(layout_.totals[t], totals_[t]);
    }

    void accumulate() {
        for (int t = 0; t < totals_.size(); ++t) {
            const TotalDef& def = layout_.totals[t];
            TotalState& s = totals_[t];
            if (def.calc == TotalCalc::Count) {
                ++s.count;
            } else {
                const QVariant v = program_.eval(program_.totalExpr[t], scope_);
                if (def.calc == TotalCalc::Min || def.calc == TotalCalc::Max) {
                    if (v.isValid()) {
                        if (!s.min.isValid() || compareValues(v, s.min) < 0) s.min = v;
                        if (!s.max.isValid() || compareValues(v, s.max) > 0) s.max = v;
                    }
                } else if (const auto d = toDecimal(v)) {
                    s.sum += *d;
                    ++s.count;
                }
            }
            scope_.totals[t] = totalValue(def, s);
        }
    }

    // ---- pages

    void openPage() {
        ++pageNo_;
        scope_.pageNo = pageNo_;
        page_.number = pageNo_;
        page_.size = size_;
        y_ = top_;
        if (pageNo_ == 1 && has(BandKind::Title)) placeAt(prepare(bandOf(BandKind::Title)), left_, y_);
        if (has(BandKind::PageHeader)) placeAt(prepare(bandOf(BandKind::PageHeader)), left_, y_);
        bodyEmpty_ = true;
        column_ = 0;
        rowHeight_ = 0;
    }

    void closePage() {
        endRow();
        if (has(BandKind::PageFooter)) {
            const QVector<QVariant>* row = scope_.row;
            if (lastRow_) scope_.row = lastRow_;
            double at = footerTop_;
            placeAt(prepare(bandOf(BandKind::PageFooter)), left_, at);
            scope_.row = row;
        }
        for (int t = 0; t < totals_.size(); ++t)
            if (layout_.totals[t].reset == TotalReset::Page) resetTotal(t);
        if (inRange(pageNo_)) {
            ++emitted_;
            if (!sink_.page(page_)) {
                sinkFailed_ = true;
                stop_ = true;
            }
        }
        recycle();
        if (ranged_ && pageNo_ >= last_) stop_ = true;
    }

    // The items of a page handed to the sink go back to their bands' spares, so the
    // next page's bands are laid out in them: a page of fixed bands allocates nothing.
    // A sink that kept the page shares the items, and the next page's writes copy them.
    void recycle() {
        for (qsizetype i = 0; i < page_.bands.size(); ++i) spareItems_[pageBands_[i]].push_back(std::move(page_.bands[i].items));
        page_.bands.clear();
        pageBands_.clear();
    }

    QVector<Item> takeItems(int band) {
        std::vector<QVector<Item>>& spare = spareItems_[band];
        if (spare.empty()) return QVector<Item>(layout_.bands[band].objects.size());
        QVector<Item> items = std::move(spare.back());
        spare.pop_back();
        return items;
    }

    void breakPage() {
        closePage();
        if (!stop_) openPage();
    }

    void endRow() {
        if (column_ == 0) return;
        y_ = rowTop_ + rowHeight_;
        column_ = 0;
        rowHeight_ = 0;
    }

    // ---- bands

    // The text an object prints, into `out`. A field that names a column of the row
    // formats the row's value where it is, without evaluating a copy of it.
    void textOf(QString& out, const ObjectDef& o, int band, int object) {
        if (o.kind == ObjectKind::Text) {
            out = o.text;
            return;
        }
        const int expr = program_.objectExpr[band][object];
        const int field = program_.fieldOf(expr);
        if (field >= 0 && scope_.row && field < scope_.row->size())
            formatValueInto(out, scope_.row->at(field), o.format, options_.dateFormat);
        else formatValueInto(out, program_.eval(expr, scope_), o.format, options_.dateFormat);
    }

    Prepared prepare(int b) {
        const BandDef& band = layout_.bands[b];
        Prepared p;
        p.band = b;
        const int n = int(band.objects.size());
        for (int k = 0; k < n; ++k) {
            const ObjectDef& o = band.objects[k];
            if (!o.stretch || (o.kind != ObjectKind::Text && o.kind != ObjectKind::Field)) continue;
            if (p.done.isEmpty()) {
                p.items = takeItems(b);
                p.done.fill(false, n);
                p.extra.fill(0, n);
            }
            Item& it = p.items[k];
            textOf(it.text, o, b, k);
            it.lines = wrapText(it.text, report_.style(b, k), o.w);
            p.extra[k] = std::max(0.0, it.lines.size() * report_.style(b, k).lineHeight - o.h);
            p.done[k] = true;
            p.growth = std::max(p.growth, p.extra[k]);
        }
        p.height = band.height + p.growth;
        return p;
    }

    void fill(Prepared& p) {
        const BandDef& band = layout_.bands[p.band];
        if (p.items.isEmpty()) p.items = takeItems(p.band);
        for (int k = 0; k < band.objects.size(); ++k) {
            if (!p.done.isEmpty() && p.done[k]) continue;
            const ObjectDef& o = band.objects[k];
            Item& it = p.items[k];
            switch (o.kind) {
            case ObjectKind::Text:
            case ObjectKind::Field: textOf(it.text, o, p.band, k); break;
            case ObjectKind::Picture: it.image = pictureOf(o, p.band, k); break;
            case ObjectKind::Barcode: barcodeOf(o, p.band, k, it); break;
            case ObjectKind::Line:
            case ObjectKind::Box: break;
            }
        }
    }

    QImage pictureOf(const ObjectDef& o, int band, int object) {
        QVariant v = o.expr.trimmed().isEmpty() ? QVariant(o.file) : program_.eval(program_.objectExpr[band][object], scope_);
        if (v.metaType().id() == QMetaType::QByteArray) return QImage::fromData(v.toByteArray());
        const QString name = v.toString().trimmed();
        if (name.isEmpty()) return {};
        auto it = pictures_.find(name);
        if (it == pictures_.end()) {
            // A picture that is missing prints nothing, as an empty photo field does.
            const QString path = findOnPath(name);
            it = pictures_.insert(name, path.isEmpty() ? QImage() : QImage(path));
        }
        return *it;
    }

    void barcodeOf(const ObjectDef& o, int band, int object, Item& it) {
        it.barcode.reset();
        it.text = formatValue(program_.eval(program_.objectExpr[band][object], scope_), {}, options_.dateFormat).trimmed();
        if (it.text.isEmpty()) return;
        const int symbology = symbologyOf(o.symbology);
        auto shape = std::make_shared<BarcodeShape>();
        QString error;
        if (!symbology) error = QString("unknown barcode type %1").arg(o.symbology);
        else if (!encodeBarcode(symbology, it.text, o.humanReadable, shape.get(), &error)) error += " (" + it.text + ")";
        if (!error.isEmpty()) throw ReportError(QString("%1: %2: %3").arg(layout_.at(o.line), o.expr.trimmed(), error));
        it.barcode = std::move(shape);
    }

    // Places a body band: a band that does not fit starts a new page, except on a
    // page that holds no body band yet (a band taller than the page is cut there).
    void place(Prepared p, bool keepWithDetail = false) {
        if (stop_) return;
        const BandDef& band = layout_.bands[p.band];
        const bool labelCell = band.kind == BandKind::Detail && layout_.page.columns > 1;
        if (!labelCell) endRow();
        if (labelCell && column_ > 0) {
            placeCell(p);
            return;
        }
        double need = p.height;
        if (keepWithDetail && has(BandKind::Detail)) need += layout_.bands[bandOf(BandKind::Detail)].height;
        if (y_ + need > footerTop_ + 1e-6 && !bodyEmpty_) {
            // Heights were measured on this page; a stretched band measures the same on the next.
            breakPage();
            if (stop_) return;
        }
        bodyEmpty_ = false;
        if (labelCell) {
            rowTop_ = y_;
            placeCell(p);
            return;
        }
        placeAt(std::move(p), left_, y_);
    }

    void placeCell(Prepared& p) {
        const double x = left_ + column_ * (columnWidth_ + layout_.page.columnGap);
        double y = rowTop_;
        rowHeight_ = std::max(rowHeight_, p.height);
        placeAt(std::move(p), x, y);
        if (++column_ >= std::max(1, layout_.page.columns)) endRow();
    }

    // Puts the band at (x, y) and moves y below it.
    void placeAt(Prepared p, double x, double& y) {
        const BandDef& band = layout_.bands[p.band];
        const bool wanted = content(pageNo_);
        if (wanted) {
            fill(p);
            PlacedBand placed;
            placed.kind = band.kind;
            placed.group = band.group;
            placed.rect =
                QRectF(x, y, band.kind == BandKind::Detail && layout_.page.columns > 1 ? columnWidth_ : contentWidth_, p.height);
            // The prepared items are placed where they are, one for each object.
            placed.items = std::move(p.items);
            for (int k = 0; k < band.objects.size(); ++k) {
                const ObjectDef& o = band.objects[k];
                double shift = 0;
                for (int j = 0; p.growth > 0 && j < band.objects.size(); ++j) {
                    const ObjectDef& s = band.objects[j];
                    if (p.extra[j] > 0 && s.y + s.h <= o.y + 1e-6) shift = std::max(shift, p.extra[j]);
                }
                const bool grows = o.stretch && (o.kind == ObjectKind::Box || o.kind == ObjectKind::Line);
                Item& it = placed.items[k];
                it.def = &o;
                it.style = &report_.style(p.band, k);
                it.rect = QRectF(x + o.x, y + o.y + shift, o.w, o.h + p.extraOf(k) + (grows ? p.growth : 0));
            }
            page_.bands << std::move(placed);
            pageBands_ << p.band;
        } else if (!p.items.isEmpty()) {
            spareItems_[p.band].push_back(std::move(p.items));
        }
        y += p.height;
    }

    const Report& report_;
    const Layout& layout_;
    const Program& program_;
    db::Cursor& cursor_;
    PageSink& sink_;
    const RenderOptions& options_;
    Scope scope_;
    QVector<TotalState> totals_;
    std::array<int, 7> byKind_;  // the band of each kind but the groups'; -1: none
    QHash<int, int> groupHeader_, groupFooter_;
    int bandOf(BandKind k) const { return byKind_[size_t(k)]; }
    bool has(BandKind k) const { return byKind_[size_t(k)] >= 0; }
    QHash<QString, QImage> pictures_;
    const QVector<QVariant>* lastRow_ = nullptr;

    QSizeF size_;
    double left_ = 0, top_ = 0, contentWidth_ = 0, footerTop_ = 0, columnWidth_ = 0;
    Page page_;
    int pageNo_ = 0;
    QVector<int> pageBands_;                              // the band of each of page_.bands
    std::vector<std::vector<QVector<Item>>> spareItems_;  // by band: laid-out items to lay out again
    double y_ = 0;
    bool bodyEmpty_ = true;
    int column_ = 0;
    double rowTop_ = 0, rowHeight_ = 0;
    bool ranged_ = false;
    int first_ = 1, last_ = 0;
    bool stop_ = false;
    bool canceled_ = false;
    bool sinkFailed_ = false;
    int emitted_ = 0;
};

}  // namespace

RenderResult Report::render(db::Cursor& cursor, PageSink& sink, const RenderOptions& options) const {
    RenderResult failed;
    failed.ok = false;
    const Program* p = nullptr;
    try {
        QStringList names = options.variables.keys();
        names.sort();
        p = &program(cursor.fields(), names);
    } catch (const ReportError& e) {
        failed.error = e.message;
        return failed;
    }
    const ReportEngine::Run run(reportEngine());
    return Renderer(*this, *p, cursor, sink, options).run();
}

}  // namespace zv::report
