/*
 * Keeps the finished pages of a report in packed form and hands them to files, printers and
 * images. Pages come in through append, from a rendering or from a saved tree, are compressed one
 * by one and move to a temporary file once too many bytes are in memory. page() unpacks a page
 * again and remembers the last one. The packed form holds addresses of definitions and styles, so
 * owner_ has to keep their source alive. A page that cannot be read back comes out without bands
 * and leaves an error, which is why the file writers ask pagesReadWhole after walking the pages
 * and before finishing.
 */
#include "pagelist.h"

#include "barcode.h"
#include "output.h"

#include "../decimal.h"
#include "../env.h"
#include "../export/eprint.h"
#include "../filesave.h"
#include "../progress.h"

#include <QBuffer>
#include <QCborValue>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextTable>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <deque>
#include <map>

namespace zv::report {

namespace {

constexpr char kRpkMagic[] = "ZVRPK1\n";
constexpr int kFormatVersion = 1;

// Passes each page to a function, so that render can collect pages with a lambda.
class KeepingSink : public PageSink {
public:
    explicit KeepingSink(std::function<void(const Page&)> keep) : keep_(std::move(keep)) {}
    bool page(const Page& p) override {
        keep_(p);
        return true;
    }

private:
    std::function<void(const Page&)> keep_;
};

QVariantList rectList(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
// value() returns an invalid variant for a missing entry, so a short or absent list gives zeros
// and not an access out of range.
QRectF rectOf(const QVariant& v) {
    const QVariantList l = v.toList();
    return QRectF(l.value(0).toDouble(), l.value(1).toDouble(), l.value(2).toDouble(), l.value(3).toDouble());
}

// The old file stays in place until commit(). A short write counts as a failure, and QSaveFile
// then drops what it has.
bool writeBytes(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()) return true;
    if (error) *error = path + ": " + f.errorString();
    return false;
}

std::optional<QByteArray> readBytes(const QString& path, QString* error) {
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) return f.readAll();
    if (error) *error = path + ": " + f.errorString();
    return std::nullopt;
}

// ---------------------------------------------------------------- XML form of a tree

// Values of the tree as elements: m (map of e entries with a key), a (list),
// s (text), i (whole number), d (number), b (bytes, base64), t and f (truth), n.
void writeValue(QXmlStreamWriter& x, const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::QVariantMap: {
        x.writeStartElement("m");
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) {
            x.writeStartElement("e");
            x.writeAttribute("k", it.key());
            writeValue(x, it.value());
            x.writeEndElement();
        }
        x.writeEndElement();
        break;
    }
    case QMetaType::QVariantList:
        x.writeStartElement("a");
        for (const QVariant& e : v.toList()) writeValue(x, e);
        x.writeEndElement();
        break;
    case QMetaType::Bool: x.writeEmptyElement(v.toBool() ? "t" : "f"); break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: x.writeTextElement("i", QString::number(v.toLongLong())); break;
    // Seventeen significant digits are enough to read the same double back.
    case QMetaType::Double: x.writeTextElement("d", QString::number(v.toDouble(), 'g', 17)); break;
    case QMetaType::QByteArray: x.writeTextElement("b", QString::fromLatin1(v.toByteArray().toBase64())); break;
    case QMetaType::UnknownType: x.writeEmptyElement("n"); break;
    default: x.writeTextElement("s", v.toString()); break;
    }
}

// Expects the reader on the start element of a value and leaves it on that element's end. The
// loops over lists and map entries rely on this.
QVariant readValue(QXmlStreamReader& x) {
    const QString n = x.name().toString();
    if (n == "m") {
        QVariantMap m;
        while (x.readNextStartElement()) {
            // Taken before moving on, since attributes() belongs to the element the reader stands
            // on.
            const QString key = x.attributes().value("k").toString();
            QVariant value;
            // For an entry without a child this call has already reached the entry's end, so only
            // a value that was read needs the skip. The key then maps to an invalid variant.
            if (x.readNextStartElement()) {
                value = readValue(x);
                x.skipCurrentElement();   // the end of the entry
            }
            m.insert(key, value);
        }
        return m;
    }
    if (n == "a") {
        QVariantList l;
        while (x.readNextStartElement()) l << readValue(x);
        return l;
    }
    if (n == "t" || n == "f" || n == "n") {
        x.skipCurrentElement();
        return n == "n" ? QVariant() : QVariant(n == "t");
    }
    // Element names not tested below are returned as text. A child element in here sets the
    // reader's error, which loadXml checks.
    const QString text = x.readElementText();
    if (n == "i") return text.toLongLong();
    if (n == "d") return text.toDouble();
    if (n == "b") return QByteArray::fromBase64(text.toLatin1());
    return text;
}

// ---------------------------------------------------------------- the text grid

// The texts of the pages placed on rows (per page, by their tops) and columns (for
// all pages, by their left edges), as spreadsheets and word processors lay them.
struct Grid {
    // Sparse: both maps are keyed by the index of a column in `lefts`, and gridOf fills them for
    // the same keys.
    struct Row {
        int page = 0;
        std::map<int, QString> cells;
        std::map<int, bool> bold;
    };
    QVector<double> lefts;
    QVector<Row> rows;
};

constexpr double kSameRow = 150;      // 1.5 mm
constexpr double kSameColumn = 300;   // 3 mm

// `pages` calls its argument with each page in turn.
Grid gridOf(const std::function<void(const std::function<void(const Page&)>&)>& pages) {
    struct Placed {
        int page;
        double top, left;
        QString text;
        bool bold;
    };
    QVector<Placed> placed;
    // Counts the pages visited and is not the printed number: a range that starts at page 5 still
    // begins with 0 here.
    int p = 0;
    pages([&](const Page& page) {
        for (const PlacedBand& b : page.bands)
            for (const Item& it : b.items) {
                if (it.def->kind != ObjectKind::Text && it.def->kind != ObjectKind::Field) continue;
                // The broken lines are preferred where there are some, so the cell keeps the line
                // breaks of the page.
                const QString text = (it.lines.isEmpty() ? it.text : it.lines.join('\n')).trimmed();
                if (!text.isEmpty()) placed << Placed{p, it.rect.top(), it.rect.left(), text, it.style->font.bold()};
            }
        ++p;
    });
    Grid g;
    QVector<double> lefts;
    for (const Placed& x : placed) lefts << x.left;
    // Sorted edges are gathered into columns. A new column starts when an edge lies more than 300
    // units to the right of the last start: edges 1000, 1200 and 1350 give the starts 1000 and
    // 1350.
    std::sort(lefts.begin(), lefts.end());
    for (double l : lefts)
        if (g.lefts.isEmpty() || l - g.lefts.last() > kSameColumn) g.lefts << l;
    // Moves on to the next column once the edge is within 150 units of its start. With starts 1000
    // and 1350, an edge at 1200 goes to the second column and one at 1199 to the first.
    auto columnOf = [&g](double left) {
        int c = 0;
        while (c + 1 < g.lefts.size() && left - g.lefts[c + 1] >= -kSameColumn / 2) ++c;
        return c;
    };
    // The row loop below needs the texts by page and from top to bottom. The sort is stable, so
    // texts at the same height keep the order of the page's items.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.page != b.page ? a.page < b.page : a.top < b.top;
    });
    double rowTop = 0;
    for (const Placed& x : placed) {
        // Compared with the top of the row's first text, which stays fixed while the row fills;
        // otherwise a series of slightly lower texts could stretch one row down the page. With
        // rowTop 500, a top of 650 joins the row and 651 starts a new one.
        if (g.rows.isEmpty() || g.rows.last().page != x.page || x.top - rowTop > kSameRow) {
            g.rows << Grid::Row{x.page, {}, {}};
            rowTop = x.top;
        }
        Grid::Row& row = g.rows.last();
        const int c = columnOf(x.left);
        QString& cell = row.cells[c];
        cell = cell.isEmpty() ? x.text : cell + " " + x.text;
        // One bold text makes the whole cell bold. This also creates the entry for plain cells,
        // which the at(c) calls in writeXlsx and writeOdt depend on.
        row.bold[c] = row.bold[c] || x.bold;
    }
    return g;
}

// A text that is plainly a number ("1,234.50", "-3", "0.5"; not "007") and its format.
std::optional<std::pair<Decimal, QString>> numberOf(const QString& text) {
    // Leading zeros as in 007 and commas out of place as in 12,34 do not match, so such texts stay
    // texts.
    static const QRegularExpression re(QStringLiteral("^-?(\\d{1,3}(,\\d{3})+|0|[1-9]\\d*)(\\.\\d+)?$"));
    if (!re.match(text).hasMatch()) return std::nullopt;
    QString plain = text;
    plain.remove(',');
    const auto d = Decimal::parse(plain);
    if (!d) return std::nullopt;
    // The format repeats the look of the text. 1,234.50 becomes 1234.50, 7 characters with the
    // point at index 4, so two decimals follow and the format is #,##0.00.
    const qsizetype dot = plain.indexOf('.');
    QString format = text.contains(',') ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (dot >= 0) format += "." + QString(plain.size() - dot - 1, '0');
    return std::make_pair(*d, format);
}

}  // namespace

// Owns the definitions and styles of a document read from a file, where no report holds them.
// Items keep addresses into it, hence the deques: push_back leaves existing elements in place,
// while a growing vector would move them.
struct PageDocument::Store {
    std::deque<ObjectDef> defs;
    std::deque<ObjectStyle> styles;
};

// ---------------------------------------------------------------- the spill file

namespace {
// Packed bytes a document may hold before append moves its pages out, 4194304 at the start. The
// value is shared by all documents of the process.
qint64 spillThreshold = 4 * 1024 * 1024;
}

void PageDocument::setSpillThreshold(qint64 bytes) { spillThreshold = bytes; }

// The packed pages of a long document, one after the other in a file of the temp
// folder. Its name is removed as soon as it is open, so the file goes with the last
// document that holds it, and with the process however that ends.
class PageDocument::Spill {
public:
    // Null with `error` set when no file can be made there.
    static std::shared_ptr<Spill> open(QString* error) {
        QString folder = env().text("_xtemppath").trimmed();
        if (folder.isEmpty()) folder = QDir::tempPath();
        // The constructor is private, so make_shared cannot reach it. QTemporaryFile replaces the
        // XXXXXX to make the name unique.
        auto s = std::shared_ptr<Spill>(new Spill(QDir(folder).filePath(QStringLiteral("zvpages-XXXXXX"))));
        if (!s->file_.open()) {
            *error = QDir::toNativeSeparators(folder) + ": " + s->file_.errorString();
            return nullptr;
        }
        // Where an open file cannot be removed, auto-removal stays on and the file is deleted
        // along with this object.
        if (QFile::remove(s->file_.fileName())) s->file_.setAutoRemove(false);
        return s;
    }
    // Where `bytes` now are, or -1 with `error` set when they could not be written
    // whole (what was written of them is not used).
    qint64 write(const QByteArray& bytes, QString* error) {
        const qint64 at = end_;
        // The seek is needed because read() moves the position. Flushing brings a write error,
        // such as a full disk, to light now, while the caller still has the bytes.
        if (!file_.seek(at) || file_.write(bytes) != bytes.size() || !file_.flush()) {
            *error = file_.errorString();
            return -1;
        }
        // Advances only after a whole write, so the next page overwrites the remains of a failed
        // one.
        end_ += bytes.size();
        return at;
    }
    // Gives nothing or fewer bytes than asked on failure; page() notices by comparing the length.
    QByteArray read(qint64 offset, int length) {
        if (!file_.seek(offset)) return {};
        return file_.read(length);
    }

private:
    explicit Spill(const QString& nameTemplate) : file_(nameTemplate) {}
    QTemporaryFile file_;
    qint64 end_ = 0;
};

// Moves the pages still in memory to the file, oldest first. If a write fails halfway, the pages
// already moved stay in the file and the rest in memory; page() copes with the mix by looking at
// each page's offset.
void PageDocument::spillPages() {
    if (!spillError_.isEmpty()) return;   // told once; the pages stay in memory
    QString error;
    // Created at the first spill, so a document below the threshold makes no file.
    if (!spill_) spill_ = Spill::open(&error);
    for (Packed& p : pages_) {
        if (!spill_) break;
        // An offset of 0 or more marks a page that is in the file already.
        if (p.offset >= 0) continue;
        const qint64 at = spill_->write(p.bytes, &error);
        if (at < 0) break;
        // Only after the write has succeeded, and before the bytes are released, as their size is
        // still needed here and for the length.
        bytesInMemory_ -= p.bytes.size();
        p.offset = at;
        p.length = int(p.bytes.size());
        p.bytes = QByteArray();
    }
    if (!error.isEmpty())
        spillError_ = zhEn(QStringLiteral("報表頁面無法寫入暫存檔，留在記憶體中(%1)"),
                           QStringLiteral("The report's pages cannot be written to a temporary file and stay in memory (%1)"))
                          .arg(error);
}

// Runs the report with a sink that appends to the new document. Pages that reached the sink are
// returned whatever the outcome, so a caller that cares has to look at `result`.
PageDocument PageDocument::render(std::shared_ptr<const Report> report, db::Cursor& cursor, const RenderOptions& options,
                                  RenderResult* result) {
    PageDocument d;
    d.name_ = report->layout().name;
    KeepingSink sink([&d](const Page& p) { d.append(p); });
    const RenderResult r = report->render(cursor, sink, options);
    if (result) *result = r;
    // The packed pages point into the report, so the document takes a share of it. This comes last
    // because `report` is still needed for the rendering.
    d.owner_ = std::move(report);
    return d;
}

// ---------------------------------------------------------------- packed pages

// Definitions and styles are kept as their addresses: they live in the report or
// the store that `owner_` keeps alive for as long as the document.
void PageDocument::append(const Page& page) {
    // page() reads the fields back in exactly this order, so a change here needs the same change
    // there. The addresses mean something in this process only; saved files are built by toTree
    // and not from these bytes.
    QByteArray raw;
    QDataStream out(&raw, QIODevice::WriteOnly);
    out << qint32(page.bands.size());
    for (const PlacedBand& b : page.bands) {
        out << qint32(b.kind) << qint32(b.group) << b.rect << qint32(b.items.size());
        for (const Item& it : b.items) {
            // Images and barcodes are not packed. They go to lists in shared_ and the page keeps
            // their index, or -1 for none. They are not counted in bytesInMemory_ and do not move
            // to the file.
            qint32 image = -1, barcode = -1;
            if (!it.image.isNull()) {
                image = qint32(shared_->images.size());
                shared_->images << it.image;
            }
            if (it.barcode) {
                barcode = qint32(shared_->barcodes.size());
                shared_->barcodes << it.barcode;
            }
            out << quintptr(it.def) << quintptr(it.style) << it.rect << it.text << it.lines << image << barcode;
        }
    }
    // qCompress leaves its buffer at the size of the uncompressed page; the document
    // keeps only the bytes of each page (a seventh of that for a list).
    QByteArray packed = qCompress(raw, 1);
    packed.squeeze();
    bytesInMemory_ += packed.size();
    pages_ << Packed{page.number, page.size, std::move(packed)};
    // Checked after adding, so the new page is among those moved out.
    if (bytesInMemory_ > spillThreshold) spillPages();
}

Page PageDocument::page(int index) const {
    // Repeated calls for one page are answered without reading or unpacking. `index` is a position
    // in pages_, not a printed number, and must be in range.
    if (index == unpackedIndex_) return unpacked_;
    const Packed& packed = pages_[index];
    Page page;
    page.number = packed.number;
    page.size = packed.size;
    QByteArray raw;
    if (packed.offset < 0) {
        raw = qUncompress(packed.bytes);
    } else {
        const QByteArray bytes = spill_->read(packed.offset, packed.length);
        // A short read leaves raw empty, and qUncompress returns an empty array for damaged data,
        // so one test covers both.
        if (bytes.size() == packed.length) raw = qUncompress(bytes);
        if (raw.isEmpty()) {
            // The error stays for pagesReadWhole, and the caller gets a page with number and size
            // but no bands. It is not remembered as unpacked, so the next call tries the file
            // again.
            readError_ = zhEn(QStringLiteral("報表第%1頁無法從暫存檔讀回"), QStringLiteral("Page %1 of the report cannot be read back from its temporary file"))
                             .arg(index + 1);
            return page;
        }
    }
    QDataStream in(raw);
    qint32 bands = 0;
    in >> bands;
    page.bands.reserve(bands);
    for (qint32 i = 0; i < bands; ++i) {
        PlacedBand b;
        qint32 kind = 0, items = 0;
        in >> kind >> b.group >> b.rect >> items;
        b.kind = BandKind(kind);
        b.items.reserve(items);
        for (qint32 j = 0; j < items; ++j) {
            Item it;
            quintptr def = 0, style = 0;
            qint32 image = -1, barcode = -1;
            in >> def >> style >> it.rect >> it.text >> it.lines >> image >> barcode;
            it.def = reinterpret_cast<const ObjectDef*>(def);
            it.style = reinterpret_cast<const ObjectStyle*>(style);
            if (image >= 0) it.image = shared_->images[image];
            if (barcode >= 0) it.barcode = shared_->barcodes[barcode];
            b.items << std::move(it);
        }
        page.bands << std::move(b);
    }
    unpackedIndex_ = index;
    unpacked_ = page;
    return page;
}

// Pages are read on demand, so the answer covers only those already asked for. A writer that
// called this before walking the pages could save one without its bands.
bool PageDocument::pagesReadWhole(QString* error) const {
    if (readError_.isEmpty()) return true;
    if (error) *error = readError_;
    return false;
}

// Compares the range with the stored page numbers, both ends included. A 0 or negative value on
// either side selects all pages, so 3 and 0 does not mean "from page 3 on".
void PageDocument::forEachPage(int first, int last, const std::function<void(const Page&)>& f) const {
    const bool all = first <= 0 || last <= 0;
    for (int i = 0; i < pages_.size(); ++i)
        if (all || (pages_[i].number >= first && pages_[i].number <= last)) f(page(i));
}

QStringList PageDocument::texts(int index) const {
    QStringList out;
    // page() does not check its index, so that is done here.
    if (index < 0 || index >= pages_.size()) return out;
    for (const PlacedBand& b : page(index).bands)
        for (const Item& it : b.items)
            if (!it.text.isEmpty()) out << it.text;
    return out;
}

// ---------------------------------------------------------------- saving and reading

QVariant PageDocument::toTree(int first, int last) const {
    // Items refer to styles by position, found through the style's address: ten items that share a
    // style store its font once and its index ten times.
    QHash<const ObjectStyle*, int> styleIndex;
    QVariantList styles, pages;
    forEachPage(first, last, [&](const Page& p) {
        QVariantList bands;
        for (const PlacedBand& b : p.bands) {
            QVariantList items;
            for (const Item& it : b.items) {
                // Only the fields that fromTree restores are taken from the definition;
                // expressions, formats and file names stay behind.
                const ObjectDef& o = *it.def;
                int s = styleIndex.value(it.style, -1);
                if (s < 0) {
                    s = int(styles.size());
                    styleIndex.insert(it.style, s);
                    // The hinting preference travels beside the font string, and fromTree sets it
                    // again after fromString.
                    styles << QVariantMap{{"font", it.style->font.toString()}, {"hint", int(it.style->font.hintingPreference())}};
                }
                QVariantMap m{{"o", int(o.kind)},      {"a", int(o.align)},   {"v", int(o.valign)}, {"c", qulonglong(o.color.rgba())},
                              {"p", o.pen},           {"rad", o.radius},     {"sc", int(o.scale)}, {"s", s},
                              {"r", rectList(it.rect)}};
                // A missing f stands for no fill, as fromTree sets one only when the key is there.
                if (o.fill.isValid()) m["f"] = qulonglong(o.fill.rgba());
                if (!it.text.isEmpty()) m["t"] = it.text;
                if (!it.lines.isEmpty()) m["l"] = it.lines;
                if (!it.image.isNull()) {
                    QByteArray png;
                    QBuffer buf(&png);
                    buf.open(QIODevice::WriteOnly);
                    it.image.save(&buf, "PNG");
                    m["img"] = png;
                }
                if (it.barcode) {
                    const BarcodeShape& bc = *it.barcode;
                    QVariantList bars, dots, texts;
                    // The QVariant keeps each rectangle together as one nested list; appending the
                    // bare list would add its four numbers one by one.
                    for (const QRectF& r : bc.bars) bars << QVariant(rectList(r));
                    for (const BarcodeShape::Dot& d : bc.dots) dots << QVariant(QVariantList{d.centre.x(), d.centre.y(), d.diameter, d.hexagon});
                    for (const BarcodeShape::Text& t : bc.texts)
                        texts << QVariant(QVariantList{t.at.x(), t.at.y(), t.size, t.halign, t.text});
                    m["bc"] = QVariantMap{{"w", bc.size.width()}, {"h", bc.size.height()}, {"bars", bars},
                                          {"dots", dots},         {"texts", texts},        {"fixed", bc.fixedRatio}};
                }
                items << m;
            }
            bands << QVariantMap{{"k", int(b.kind)}, {"g", b.group}, {"r", rectList(b.rect)}, {"items", items}};
        }
        pages << QVariantMap{{"n", p.number}, {"w", p.size.width()}, {"h", p.size.height()}, {"bands", bands}};
    });
    return QVariantMap{{"format", "zvrpk"}, {"version", kFormatVersion}, {"name", name_}, {"styles", styles}, {"pages", pages}};
}

std::optional<PageDocument> PageDocument::fromTree(const QVariant& tree, const QString& path, QString* error) {
    const QVariantMap root = tree.toMap();
    // A missing version converts to 0 and is refused, just like one above kFormatVersion.
    if (root.value("format").toString() != "zvrpk" || root.value("version").toInt() < 1 ||
        root.value("version").toInt() > kFormatVersion) {
        if (error) *error = path + ": not a report file of this program";
        return std::nullopt;
    }
    // Items will point into this store, so it goes to owner_ before the document is returned.
    auto store = std::make_shared<Store>();
    QVector<const ObjectStyle*> styles;
    for (const QVariant& s : root.value("styles").toList()) {
        QFont f;
        f.fromString(s.toMap().value("font").toString());
        f.setHintingPreference(QFont::HintingPreference(s.toMap().value("hint").toInt()));
        ObjectStyle st;
        st.font = f;
        // Metrics are not saved but computed again from the font on this machine, once its hinting
        // is set.
        st.metrics = QFontMetricsF(f);
        st.lineHeight = st.metrics.lineSpacing() * kFontScale;
        st.ascent = st.metrics.ascent() * kFontScale;
        store->styles.push_back(st);
        styles << &store->styles.back();
    }
    PageDocument d;
    d.name_ = root.value("name").toString();
    for (const QVariant& pv : root.value("pages").toList()) {
        const QVariantMap pm = pv.toMap();
        Page page;
        page.number = pm.value("n").toInt();
        page.size = QSizeF(pm.value("w").toDouble(), pm.value("h").toDouble());
        for (const QVariant& bv : pm.value("bands").toList()) {
            const QVariantMap bm = bv.toMap();
            PlacedBand band;
            band.kind = BandKind(bm.value("k").toInt());
            band.group = bm.value("g").toInt();
            band.rect = rectOf(bm.value("r"));
            for (const QVariant& iv : bm.value("items").toList()) {
                const QVariantMap m = iv.toMap();
                const int s = m.value("s").toInt();
                // Checked because the index comes from the file and is used to reach into
                // `styles`. One bad item refuses the whole file, and the pages built so far are
                // dropped.
                if (s < 0 || s >= styles.size()) {
                    if (error) *error = path + ": the file is damaged";
                    return std::nullopt;
                }
                // Each item gets a definition of its own, even where items shared one in the
                // report.
                ObjectDef o;
                o.kind = ObjectKind(m.value("o").toInt());
                o.align = HAlign(m.value("a").toInt());
                o.valign = VAlign(m.value("v").toInt());
                o.color = QColor::fromRgba(QRgb(m.value("c").toULongLong()));
                o.pen = m.value("p").toDouble();
                o.radius = m.value("rad").toDouble();
                o.scale = PictureScale(m.value("sc").toInt());
                if (m.contains("f")) o.fill = QColor::fromRgba(QRgb(m.value("f").toULongLong()));
                store->defs.push_back(o);
                Item it;
                it.def = &store->defs.back();
                it.style = styles[s];
                it.rect = rectOf(m.value("r"));
                it.text = m.value("t").toString();
                it.lines = m.value("l").toStringList();
                if (m.contains("img")) it.image.loadFromData(m.value("img").toByteArray(), "PNG");
                if (m.contains("bc")) {
                    const QVariantMap bm2 = m.value("bc").toMap();
                    auto bc = std::make_shared<BarcodeShape>();
                    bc->size = QSizeF(bm2.value("w").toDouble(), bm2.value("h").toDouble());
                    bc->fixedRatio = bm2.value("fixed").toBool();
                    for (const QVariant& r : bm2.value("bars").toList()) bc->bars << rectOf(r);
                    for (const QVariant& dv : bm2.value("dots").toList()) {
                        const QVariantList l = dv.toList();
                        bc->dots << BarcodeShape::Dot{QPointF(l.value(0).toDouble(), l.value(1).toDouble()), l.value(2).toDouble(),
                                                      l.value(3).toBool()};
                    }
                    for (const QVariant& tv : bm2.value("texts").toList()) {
                        const QVariantList l = tv.toList();
                        bc->texts << BarcodeShape::Text{QPointF(l.value(0).toDouble(), l.value(1).toDouble()), l.value(2).toDouble(),
                                                        l.value(3).toInt(), l.value(4).toString()};
                    }
                    it.barcode = bc;
                }
                band.items << it;
            }
            page.bands << band;
        }
        // Loaded pages are packed like rendered ones, so a long file can spill to disk as well.
        d.append(page);
    }
    d.owner_ = store;
    return d;
}

bool PageDocument::saveRpk(const QString& path, QString* error, int first, int last) const {
    // Building the tree is what reads the pages, so it has to come before pagesReadWhole.
    const QByteArray cbor = QCborValue::fromVariant(toTree(first, last)).toCbor();
    if (!pagesReadWhole(error)) return false;
    return writeBytes(path, QByteArray(kRpkMagic) + qCompress(cbor, 9), error);
}

std::optional<PageDocument> PageDocument::loadRpk(const QString& path, QString* error) {
    const std::optional<QByteArray> bytes = readBytes(path, error);
    if (!bytes) return std::nullopt;
    if (!bytes->startsWith(kRpkMagic)) {
        if (error) *error = path + ": not a report file of this program";
        return std::nullopt;
    }
    // sizeof counts the closing zero, which is not in the file: 8 - 1 skips the 7 bytes of the
    // header. Damaged data unpacks to an empty array, which is tested below.
    const QByteArray cbor = qUncompress(bytes->mid(int(sizeof(kRpkMagic) - 1)));
    QCborParserError parse;
    const QCborValue v = QCborValue::fromCbor(cbor, &parse);
    if (cbor.isEmpty() || parse.error != QCborError::NoError) {
        if (error) *error = path + ": the file is damaged";
        return std::nullopt;
    }
    return fromTree(v.toVariant(), path, error);
}

bool PageDocument::saveXml(const QString& path, QString* error, int first, int last) const {
    QByteArray xml;
    QXmlStreamWriter x(&xml);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement("zvreport");
    // The same tree that saveRpk packs, below a root element that loadXml asks for.
    writeValue(x, toTree(first, last));
    x.writeEndElement();
    x.writeEndDocument();
    if (!pagesReadWhole(error)) return false;
    return writeBytes(path, xml, error);
}

std::optional<PageDocument> PageDocument::loadXml(const QString& path, QString* error) {
    const std::optional<QByteArray> bytes = readBytes(path, error);
    if (!bytes) return std::nullopt;
    QXmlStreamReader x(*bytes);
    QVariant tree;
    // Steps into the root and then into its first child, where the tree begins. If a step fails,
    // `tree` stays invalid and the test below refuses the file.
    if (x.readNextStartElement() && x.name() == u"zvreport" && x.readNextStartElement()) tree = readValue(x);
    if (x.hasError() || !tree.isValid()) {
        if (error) *error = path + ": not a report file of this program" + (x.hasError() ? " (" + x.errorString() + ")" : QString());
        return std::nullopt;
    }
    return fromTree(tree, path, error);
}

// ---------------------------------------------------------------- devices

QPageLayout PageDocument::pageLayout() const {
    // The first page decides for the whole document. Without pages the size is that of A4, 210 by
    // 297 mm.
    const QSizeF s = pages_.isEmpty() ? QSizeF(21000, 29700) : pages_.first().size;
    const QSizeF mm(s.width() / kUnitsPerMm, s.height() / kUnitsPerMm);
    // The sheet is described upright and the turn left to the orientation: a page of 297 by 210 mm
    // becomes a 210 by 297 sheet in landscape.
    if (mm.width() > mm.height())
        return QPageLayout(QPageSize(mm.transposed(), QPageSize::Millimeter), QPageLayout::Landscape, QMarginsF());
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
}

void PageDocument::paint(QPrinter& printer) const {
    QPainter painter;
    GlyphRuns runs;
    for (int i = 0; i < pages_.size(); ++i) {
        // begin() opens the first page itself, so newPage() is called from the second one on. The
        // scale stays with the painter across pages. A document without pages starts nothing on
        // the printer.
        if (i == 0) {
            if (!painter.begin(&printer)) return;
            scaleToUnits(painter, printer.logicalDpiX(), printer.logicalDpiY());
        } else {
            printer.newPage();
        }
        paintPage(painter, page(i), runs);
    }
}

bool PageDocument::writePdf(const QString& path, QString* error, int first, int last) const {
    // Renamed over the old file when whole; a cancel or a failure leaves no part of a PDF.
    QSaveFile file(path);
    const FileSaveResult opened = openForSave(file);
    if (!opened.ok) {
        if (error) *error = opened.error;
        return false;
    }
    int written = 0;
    bool failed = false, canceled = false;
    {
        // The block around these objects ends painter and writer before the file is finished
        // below, so the PDF is complete by then. The painter is declared after the writer and is
        // therefore destroyed first.
        QPdfWriter writer(&file);
        writer.setPageLayout(pageLayout());
        writer.setTitle(name_);
        writer.setCreator(QStringLiteral("zvrental"));
        QPainter painter;
        GlyphRuns runs;
        forEachPage(first, last, [&](const Page& p) {
            // forEachPage cannot be stopped from here, so after a cancel or a failure the
            // remaining calls do nothing.
            if (failed || canceled) return;
            if (!stepLongWork(written, pageCount())) {
                canceled = true;
                return;
            }
            // Painting begins with the first page that falls in the range. If none does, the
            // painter stays inactive and the test after the loop makes that a failure.
            if (written == 0) {
                failed = !painter.begin(&writer);
                if (!failed) scaleToUnits(painter, writer.logicalDpiX(), writer.logicalDpiY());
            } else {
                failed = !writer.newPage();
            }
            if (failed) return;
            paintPage(painter, p, runs);
            ++written;
        });
        failed = failed || canceled || !painter.isActive() || !painter.end();
    }
    // A page that could not be read back was painted without its bands and raised no failure here,
    // so this is asked before the file replaces the old one.
    if (!failed && !pagesReadWhole(error)) {
        file.cancelWriting();
        return false;
    }
    if (!failed) {
        const FileSaveResult saved = finishSave(file, opened);
        if (saved.ok) return true;
        if (error) *error = saved.error;
        return false;
    }
    file.cancelWriting();
    if (error)
        *error = canceled ? path + ": " + zhEn(QStringLiteral("已取消"), QStringLiteral("canceled"))
                          : path + (written == 0 ? QStringLiteral(": there is no page to write") : QStringLiteral(": the file could not be written"));
    return false;
}

QImage PageDocument::image(int index, int dpi) const {
    const Page page = this->page(index);
    // Pixels per unit of 0.01 mm: 254 dpi gives 0.1, so a page of 21000 by 29700 units becomes
    // 2100 by 2970 pixels. Adding 0.5 rounds to the nearest pixel.
    const double perUnit = dpi / (25.4 * kUnitsPerMm);
    QImage image(QSize(int(page.size.width() * perUnit + 0.5), int(page.size.height() * perUnit + 0.5)), QImage::Format_RGB888);
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    // The pixels of a new QImage are undefined, so the background has to be filled before
    // painting.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    scaleToUnits(p, dpi, dpi);
    paintPage(p, page);
    return image;
}

bool PageDocument::writeXlsx(const QString& path, QString* error, int first, int last) const {
    // gridOf expects a function that feeds it pages, and the lambda binds the range to it. The
    // pages are read during this call, hence the check after it.
    const Grid g = gridOf([&](const auto& f) { forEachPage(first, last, f); });
    if (!pagesReadWhole(error)) return false;
    XlsxBook book(path);
    for (int c = 0; c < g.lefts.size(); ++c) {
        // A column reaches to the start of the next. The last one has no neighbour and takes 2400
        // units, which gives 12 characters; a span of 3000 gives 15. The clamp keeps the width
        // between 4 and 60.
        const double span = c + 1 < g.lefts.size() ? g.lefts[c + 1] - g.lefts[c] : 2400;
        book.setColumnWidth(c + 1, std::clamp(span / 200.0, 4.0, 60.0));   // about 2 mm a character
    }
    int page = -1;
    for (int r = 0; r < g.rows.size(); ++r) {
        const Grid::Row& row = g.rows[r];
        // No break before the first row, where `page` is still -1. The grid counts from 0 and the
        // book from 1, hence the + 1.
        if (row.page != page && page >= 0) book.pageBreakBefore(r + 1);
        page = row.page;
        for (const auto& [c, text] : row.cells) {
            CellStyle s;
            s.bold = row.bold.at(c);
            s.wrap = text.contains('\n');
            // A plain number is written as a decimal with a format that keeps its look, so the
            // sheet can calculate with it.
            if (const auto n = numberOf(text)) {
                s.numberFormat = n->second;
                book.write(r + 1, c + 1, QVariant::fromValue(n->first), s);
            } else {
                book.write(r + 1, c + 1, text, s);
            }
        }
    }
    if (book.close()) return true;
    if (error) *error = book.error();
    return false;
}

bool PageDocument::writeOdt(const QString& path, QString* error, int first, int last) const {
    const Grid g = gridOf([&](const auto& f) { forEachPage(first, last, f); });
    if (!pagesReadWhole(error)) return false;
    QTextDocument doc;
    QTextCursor cursor(&doc);
    // Makes one table per page. gridOf sorts the rows by page, so those of a page lie together and
    // r jumps from one page's first row to the next. A page without texts has no rows and gets no
    // table.
    for (int r = 0; r < g.rows.size();) {
        const int page = g.rows[r].page;
        int end = r;
        std::map<int, int> columns;   // the grid's columns this page uses, in order
        for (; end < g.rows.size() && g.rows[end].page == page; ++end)
            for (const auto& cell : g.rows[end].cells) columns[cell.first] = 0;
        // Numbers the columns in use without gaps: grid columns 0, 3 and 5 become table columns 0,
        // 1 and 2. The map is sorted, so they stay in order from left to right.
        int n = 0;
        for (auto& c : columns) c.second = n++;
        QTextTableFormat format;
        format.setBorder(0);
        format.setCellPadding(2);
        if (r > 0) format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextTable* table = cursor.insertTable(end - r, std::max(1, n), format);
        for (int i = r; i < end; ++i)
            for (const auto& [c, text] : g.rows[i].cells) {
                QTextCursor cell = table->cellAt(i - r, columns[c]).firstCursorPosition();
                QTextCharFormat f;
                if (g.rows[i].bold.at(c)) f.setFontWeight(QFont::Bold);
                cell.insertText(text, f);
            }
        // insertTable leaves the cursor in the first cell of the new table; without this step the
        // next page's table would be nested there.
        cursor.movePosition(QTextCursor::End);
        r = end;
    }
    QTextDocumentWriter writer(path, "odf");
    if (writer.write(&doc)) return true;
    // device() may be null, and then there is no error text to ask for.
    if (error) *error = path + ": " + (writer.device() ? writer.device()->errorString() : QStringLiteral("the file could not be written"));
    return false;
}

}  // namespace zv::report
