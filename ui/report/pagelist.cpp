#include "pagelist.h"

#include "services/report/barcode.h"
#include "odtwriter.h"
#include "output.h"

#include "services/decimal.h"
#include "services/env.h"
#include "services/export/eprint.h"
#include "services/filesave.h"
#include "services/progress.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborStreamWriter>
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
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <tuple>

namespace zv::report {

namespace {

constexpr char kRpkMagic[] = "ZVRPK1\n";
constexpr int kFormatVersion = 1;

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

// A saved tree's values are read as CBOR values, from either form.
QCborValue valueAt(const QCborMap& m, const char* key) { return m.value(QLatin1StringView(key)); }

QRectF rectOf(const QCborValue& v) {
    const QCborArray l = v.toArray();
    return QRectF(l.at(0).toDouble(), l.at(1).toDouble(), l.at(2).toDouble(), l.at(3).toDouble());
}

// ---------------------------------------------------------------- XML form of a tree

// Values of the tree as elements: m (map of e entries with a key), a (list),
// s (text), i (whole number), d (number), b (bytes, base64), t and f (truth), n.
QCborValue readValue(QXmlStreamReader& x) {
    const QStringView n = x.name();
    if (n == u"m") {
        QCborMap m;
        while (x.readNextStartElement()) {
            const QString key = x.attributes().value("k").toString();
            QCborValue value;
            if (x.readNextStartElement()) {
                value = readValue(x);
                x.skipCurrentElement();  // the end of the entry
            }
            m.insert(key, value);
        }
        return m;
    }
    if (n == u"a") {
        QCborArray l;
        while (x.readNextStartElement()) l.append(readValue(x));
        return l;
    }
    if (n == u"t" || n == u"f" || n == u"n") {
        const bool truth = n == u"t", none = n == u"n";
        x.skipCurrentElement();
        return none ? QCborValue() : QCborValue(truth);
    }
    const bool whole = n == u"i", number = n == u"d", bytes = n == u"b";
    const QString text = x.readElementText();
    if (whole) return text.toLongLong();
    if (number) return text.toDouble();
    if (bytes) return QByteArray::fromBase64(text.toLatin1());
    return text;
}

// ---------------------------------------------------------------- the text grid

// The texts of the pages placed on rows (per page, by their tops) and columns (for
// all pages, by their left edges), as spreadsheets and word processors lay them.
struct Grid {
    struct Row {
        int page = 0;
        std::map<int, QString> cells;
        std::map<int, bool> bold;
    };
    QVector<double> lefts;
    QVector<Row> rows;
};

constexpr double kSameRow = 150;     // 1.5 mm
constexpr double kSameColumn = 300;  // 3 mm

// A text of a page where it stands.
struct Placed {
    double top, left;
    QString text;
    bool bold;
};

QVector<Placed> placedOf(const Page& page) {
    QVector<Placed> placed;
    for (const PlacedBand& b : page.bands)
        for (const Item& it : b.items) {
            if (it.def->kind != ObjectKind::Text && it.def->kind != ObjectKind::Field) continue;
            const QString text = (it.lines.isEmpty() ? it.text : it.lines.join('\n')).trimmed();
            if (!text.isEmpty()) placed << Placed{it.rect.top(), it.rect.left(), text, it.style->font.bold()};
        }
    return placed;
}

// The left edges of the columns of texts whose left edges are `lefts`, in order.
QVector<double> columnsOf(const QVector<double>& lefts) {
    QVector<double> columns;
    for (double l : lefts)
        if (columns.isEmpty() || l - columns.last() > kSameColumn) columns << l;
    return columns;
}

int columnOf(const QVector<double>& columns, double left) {
    int c = 0;
    while (c + 1 < columns.size() && left - columns[c + 1] >= -kSameColumn / 2) ++c;
    return c;
}

// The rows of one page's texts, placed in `columns`.
QVector<Grid::Row> rowsOf(QVector<Placed> placed, int page, const QVector<double>& columns) {
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.top < b.top; });
    QVector<Grid::Row> rows;
    double rowTop = 0;
    for (const Placed& x : placed) {
        if (rows.isEmpty() || x.top - rowTop > kSameRow) {
            rows << Grid::Row{page, {}, {}};
            rowTop = x.top;
        }
        Grid::Row& row = rows.last();
        const int c = columnOf(columns, x.left);
        QString& cell = row.cells[c];
        cell = cell.isEmpty() ? x.text : cell + " " + x.text;
        row.bold[c] = row.bold[c] || x.bold;
    }
    return rows;
}

// `pages` calls its argument with each page in turn.
Grid gridOf(const std::function<void(const std::function<void(const Page&)>&)>& pages) {
    QVector<QVector<Placed>> placed;
    QVector<double> lefts;
    pages([&](const Page& page) {
        placed << placedOf(page);
        for (const Placed& x : placed.last()) lefts << x.left;
    });
    std::sort(lefts.begin(), lefts.end());
    Grid g;
    g.lefts = columnsOf(lefts);
    for (int p = 0; p < placed.size(); ++p) g.rows << rowsOf(placed[p], p, g.lefts);
    return g;
}

// Hands `f` the pages one by one under the progress window, the windows painting
// between them; after the clerk's 取消 it hands no more and sets `canceled`.
std::function<void(const Page&)> stepping(const std::function<void(const Page&)>& f, int total, bool& canceled) {
    return [&f, total, &canceled, done = 0](const Page& p) mutable {
        if (canceled) return;
        if (!stepLongWork(done++, total)) {
            canceled = true;
            return;
        }
        f(p);
    };
}

// A text that is plainly a number ("1,234.50", "-3", "0.5"; not "007") and its format.
std::optional<std::pair<Decimal, QString>> numberOf(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^-?(\\d{1,3}(,\\d{3})+|0|[1-9]\\d*)(\\.\\d+)?$"));
    if (!re.match(text).hasMatch()) return std::nullopt;
    QString plain = text;
    plain.remove(',');
    const auto d = Decimal::parse(plain);
    if (!d) return std::nullopt;
    const qsizetype dot = plain.indexOf('.');
    QString format = text.contains(',') ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (dot >= 0) format += "." + QString(plain.size() - dot - 1, '0');
    return std::make_pair(*d, format);
}

}  // namespace

struct PageDocument::Store {
    std::deque<ObjectDef> defs;
    std::deque<ObjectStyle> styles;
};

// ---------------------------------------------------------------- the spill file

namespace {
qint64 spillThreshold = PageDocument::kSpillThreshold;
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
        auto s = std::shared_ptr<Spill>(new Spill(QDir(folder).filePath(QStringLiteral("zvpages-XXXXXX"))));
        if (!s->file_.open()) {
            *error = QDir::toNativeSeparators(folder) + ": " + s->file_.errorString();
            return nullptr;
        }
        if (QFile::remove(s->file_.fileName())) s->file_.setAutoRemove(false);
        return s;
    }
    // Where `bytes` now are, or -1 with `error` set when they could not be written
    // whole (what was written of them is not used).
    qint64 write(const QByteArray& bytes, QString* error) {
        const qint64 at = end_;
        if (!file_.seek(at) || file_.write(bytes) != bytes.size() || !file_.flush()) {
            *error = file_.errorString();
            return -1;
        }
        end_ += bytes.size();
        return at;
    }
    QByteArray read(qint64 offset, int length) {
        if (!file_.seek(offset)) return {};
        return file_.read(length);
    }

private:
    explicit Spill(const QString& nameTemplate) : file_(nameTemplate) {}
    QTemporaryFile file_;
    qint64 end_ = 0;
};

void PageDocument::spillPages() {
    if (!spillError_.isEmpty()) return;  // told once; the pages stay in memory
    QString error;
    if (!spill_) spill_ = Spill::open(&error);
    const int first = firstInMemory();
    int moved = 0;
    for (; spill_ && moved < memory_.size(); ++moved) {
        const QByteArray& bytes = memory_[moved];
        const qint64 at = spill_->write(bytes, &error);
        if (at < 0) break;
        bytesInMemory_ -= bytes.size();
        pages_[first + moved].offset = at;
        pages_[first + moved].length = int(bytes.size());
    }
    memory_.remove(0, moved);
    if (!error.isEmpty())
        spillError_ = zhEn(QStringLiteral("報表頁面無法寫入暫存檔，留在記憶體中(%1)"),
                           QStringLiteral("The report's pages cannot be written to a temporary file and stay in memory (%1)"))
                          .arg(error);
}

PageDocument PageDocument::render(std::shared_ptr<const Report> report, db::Cursor& cursor, const RenderOptions& options,
                                  RenderResult* result) {
    PageDocument d;
    d.name_ = report->layout().name;
    KeepingSink sink([&d](const Page& p) { d.append(p); });
    const RenderResult r = report->render(cursor, sink, options);
    if (result) *result = r;
    d.owner_ = std::move(report);
    return d;
}

// ---------------------------------------------------------------- packed pages

// Definitions and styles are kept as their addresses: they live in the report or
// the store that `owner_` keeps alive for as long as the document.
void PageDocument::append(const Page& page) {
    QByteArray raw;
    QDataStream out(&raw, QIODevice::WriteOnly);
    QVector<const ObjectStyle*> styles;
    out << qint32(page.bands.size());
    for (const PlacedBand& b : page.bands) {
        out << qint32(b.kind) << qint32(b.group) << b.rect << qint32(b.items.size());
        for (const Item& it : b.items) {
            qint32 image = -1, barcode = -1;
            if (!it.image.isNull()) {
                image = qint32(shared_->images.size());
                shared_->images << it.image;
            }
            if (it.barcode) {
                barcode = qint32(shared_->barcodes.size());
                shared_->barcodes << it.barcode;
            }
            if (!styles.contains(it.style)) styles << it.style;
            out << quintptr(it.def) << quintptr(it.style) << it.rect << it.text << it.lines << image << barcode;
        }
    }
    // qCompress leaves its buffer at the size of the uncompressed page; the document
    // keeps only the bytes of each page (a seventh of that for a list).
    QByteArray packed = qCompress(raw, 1);
    packed.squeeze();
    bytesInMemory_ += packed.size();
    pages_.push_back(Packed{-1, 0, page.number, shapeOf(page.size, std::move(styles))});
    memory_ << std::move(packed);
    if (bytesInMemory_ > spillThreshold) spillPages();
}

int PageDocument::shapeOf(QSizeF size, QVector<const ObjectStyle*>&& styles) {
    auto [at, made] = shapeIndex_.try_emplace({size.width(), size.height(), styles}, int(shapes_.size()));
    if (made) shapes_ << Shape{size, std::move(styles)};
    return at->second;
}

Page PageDocument::page(int index) const {
    if (index == unpackedIndex_) return unpacked_;
    const Packed& packed = pages_[index];
    Page page;
    page.number = packed.number;
    page.size = shapes_[packed.shape].size;
    QByteArray raw;
    if (packed.offset < 0) {
        raw = qUncompress(memory_[index - firstInMemory()]);
    } else {
        const QByteArray bytes = spill_->read(packed.offset, packed.length);
        if (bytes.size() == packed.length) raw = qUncompress(bytes);
        if (raw.isEmpty()) {
            readError_ = zhEn(QStringLiteral("報表第%1頁無法從暫存檔讀回"),
                              QStringLiteral("Page %1 of the report cannot be read back from its temporary file"))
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

bool PageDocument::pagesReadWhole(QString* error) const {
    if (readError_.isEmpty()) return true;
    if (error) *error = readError_;
    return false;
}

bool PageDocument::inRange(int index, int first, int last) const {
    return first <= 0 || last <= 0 || (pages_[index].number >= first && pages_[index].number <= last);
}

void PageDocument::forEachPage(int first, int last, const std::function<void(const Page&)>& f) const {
    for (int i = 0; i < pageCount(); ++i)
        if (inRange(i, first, last)) f(page(i));
}

QStringList PageDocument::texts(int index) const {
    QStringList out;
    if (index < 0 || index >= pageCount()) return out;
    for (const PlacedBand& b : page(index).bands)
        for (const Item& it : b.items)
            if (!it.text.isEmpty()) out << it.text;
    return out;
}

// ---------------------------------------------------------------- saving and reading

// The saved files hold the document as one tree of values: a map of its format,
// name, pages, styles and version, each page a map of its bands and each band a
// map of its items. Maps are written with their keys in sorted order. The writers
// go page by page straight into the file and the readers pack each page as it is
// read, so neither holds the whole report.
class TreeWriter {
public:
    virtual ~TreeWriter() = default;
    virtual void startMap(qsizetype entries) = 0;
    virtual void key(const QString& key) = 0;  // its value follows
    virtual void endMap() = 0;
    virtual void startList(qsizetype elements) = 0;
    virtual void endList() = 0;
    virtual void integer(qint64 v) = 0;
    virtual void number(double v) = 0;
    virtual void truth(bool v) = 0;
    virtual void text(const QString& v) = 0;
    virtual void bytes(const QByteArray& v) = 0;
    // After the root's value.
    virtual void end() {}
};

namespace {

constexpr qint64 kPiece = 256 * 1024;
quint64 largestRpkTree = 0xffffffffu;

// What a saver writes goes to the file being saved in pieces through writeAll (a full
// disk or a failed write stops it, the cause in `result`), deflated first in zlib's
// format when a level is given. Past `limit` bytes it fails with `overLimit`.
class SavedFileSink : public QIODevice {
public:
    SavedFileSink(QSaveFile& file, FileSaveResult& result, int level, quint64 limit, QString overLimit)
        : file_(file), result_(result), limit_(limit), overLimit_(std::move(overLimit)) {
        if (level >= 0) {
            deflating_ = true;
            if (deflateInit(&z_, level) != Z_OK)
                fail(zhEn(QStringLiteral("無法開始壓縮"), QStringLiteral("the compressor cannot start")));
        }
        open(QIODevice::WriteOnly);
    }
    ~SavedFileSink() override {
        if (deflating_) deflateEnd(&z_);
    }
    bool isSequential() const override { return true; }
    // The bytes written to the sink (before they were deflated).
    quint64 bytesIn() const { return in_; }
    // Writes what is held, and the deflated stream's end; false after any failure.
    bool finish() {
        pass(true);
        return result_.ok;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 n) override {
        if (!result_.ok) return -1;
        in_ += quint64(n);
        if (in_ > limit_) {
            fail(overLimit_);
            return -1;
        }
        held_.append(data, n);
        if (held_.size() >= kPiece) pass(false);
        return result_.ok ? n : -1;
    }

private:
    void fail(const QString& why) {
        if (!result_.ok) return;
        result_.ok = false;
        result_.error = file_.fileName() + ": " + why;
    }
    void pass(bool last) {
        if (!result_.ok) return;
        if (!deflating_) {
            writeAll(file_, held_, result_);
            held_.clear();
            return;
        }
        z_.next_in = reinterpret_cast<Bytef*>(held_.data());
        z_.avail_in = uInt(held_.size());
        for (;;) {
            out_.resize(kPiece);
            z_.next_out = reinterpret_cast<Bytef*>(out_.data());
            z_.avail_out = uInt(kPiece);
            const int rc = deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR) {
                fail(zhEn(QStringLiteral("壓縮失敗"), QStringLiteral("the compressor failed")));
                break;
            }
            out_.resize(kPiece - z_.avail_out);
            if (!out_.isEmpty() && !writeAll(file_, out_, result_)) break;
            if (last ? rc == Z_STREAM_END : z_.avail_out != 0) break;
        }
        held_.clear();
    }

    QSaveFile& file_;
    FileSaveResult& result_;
    quint64 limit_;
    QString overLimit_;
    bool deflating_ = false;
    z_stream z_{};
    quint64 in_ = 0;
    QByteArray held_, out_;
};

// The inflated bytes of the zlib stream that `file` holds from where it stands, made
// as they are read. A stream that is cut short or damaged ends early with failed().
class InflatingSource : public QIODevice {
public:
    explicit InflatingSource(QIODevice& file) : file_(file) {
        ok_ = inflateInit(&z_) == Z_OK;
        open(QIODevice::ReadOnly);
    }
    ~InflatingSource() override { inflateEnd(&z_); }
    bool isSequential() const override { return true; }
    // Whether the stream came to its end whole, its checksum right.
    bool endedWhole() {
        while (fill()) outAt_ = out_.size();  // what a reader left unread after its value
        return ok_ && ended_;
    }
    // A CBOR reader asks what is available before it reads.
    qint64 bytesAvailable() const override {
        fill();
        return QIODevice::bytesAvailable() + (out_.size() - outAt_);
    }

protected:
    qint64 readData(char* data, qint64 max) override {
        qint64 n = 0;
        while (n < max && fill()) {
            const qint64 k = std::min<qint64>(max - n, out_.size() - outAt_);
            std::memcpy(data + n, out_.constData() + outAt_, size_t(k));
            outAt_ += k;
            n += k;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Inflates the next piece once the last is used up; false at the stream's end.
    bool fill() const {
        while (outAt_ == out_.size() && ok_ && !ended_) {
            if (z_.avail_in == 0) {
                in_ = file_.read(kPiece);
                if (in_.isEmpty()) {  // the file ends before the stream
                    ok_ = false;
                    break;
                }
                z_.next_in = reinterpret_cast<Bytef*>(in_.data());
                z_.avail_in = uInt(in_.size());
            }
            out_.resize(kPiece);
            z_.next_out = reinterpret_cast<Bytef*>(out_.data());
            z_.avail_out = uInt(kPiece);
            const int rc = inflate(&z_, Z_NO_FLUSH);
            out_.resize(kPiece - z_.avail_out);
            outAt_ = 0;
            if (rc == Z_STREAM_END) ended_ = true;
            else if (rc != Z_OK) ok_ = false;
        }
        return outAt_ < out_.size();
    }

    QIODevice& file_;
    mutable z_stream z_{};
    mutable QByteArray in_, out_;
    mutable qint64 outAt_ = 0;
    mutable bool ok_ = false, ended_ = false;
};

class CborTreeWriter : public TreeWriter {
public:
    explicit CborTreeWriter(QIODevice* device) : w_(device) {}
    void startMap(qsizetype entries) override { w_.startMap(quint64(entries)); }
    void key(const QString& key) override { w_.append(key); }
    void endMap() override { w_.endMap(); }
    void startList(qsizetype elements) override { w_.startArray(quint64(elements)); }
    void endList() override { w_.endArray(); }
    void integer(qint64 v) override { w_.append(v); }
    void number(double v) override { w_.append(v); }
    void truth(bool v) override { w_.append(v); }
    void text(const QString& v) override { w_.append(v); }
    void bytes(const QByteArray& v) override { w_.append(v); }

private:
    QCborStreamWriter w_;
};

class XmlTreeWriter : public TreeWriter {
public:
    explicit XmlTreeWriter(QIODevice* device) : x_(device) {
        x_.setAutoFormatting(true);
        x_.writeStartDocument();
        x_.writeStartElement("zvreport");
    }
    void startMap(qsizetype) override {
        x_.writeStartElement("m");
        inMap_.push_back(true);
    }
    void key(const QString& key) override {
        x_.writeStartElement("e");
        x_.writeAttribute("k", key);
    }
    void endMap() override { endContainer(); }
    void startList(qsizetype) override {
        x_.writeStartElement("a");
        inMap_.push_back(false);
    }
    void endList() override { endContainer(); }
    void integer(qint64 v) override { element("i", QString::number(v)); }
    void number(double v) override { element("d", QString::number(v, 'g', 17)); }
    void truth(bool v) override {
        x_.writeEmptyElement(v ? "t" : "f");
        valueDone();
    }
    void text(const QString& v) override { element("s", v); }
    void bytes(const QByteArray& v) override { element("b", QString::fromLatin1(v.toBase64())); }
    void end() override {
        x_.writeEndElement();
        x_.writeEndDocument();
    }

private:
    void element(const char* name, const QString& text) {
        x_.writeTextElement(name, text);
        valueDone();
    }
    void endContainer() {
        x_.writeEndElement();
        inMap_.pop_back();
        valueDone();
    }
    // A value in a map closes its entry.
    void valueDone() {
        if (!inMap_.isEmpty() && inMap_.back()) x_.writeEndElement();
    }
    QXmlStreamWriter x_;
    QVector<bool> inMap_;
};

void writeRect(TreeWriter& w, const QRectF& r) {
    w.startList(4);
    for (double v : {r.x(), r.y(), r.width(), r.height()}) w.number(v);
    w.endList();
}

void writeBarcode(TreeWriter& w, const BarcodeShape& bc) {
    w.startMap(6);
    w.key("bars");
    w.startList(bc.bars.size());
    for (const QRectF& r : bc.bars) writeRect(w, r);
    w.endList();
    w.key("dots");
    w.startList(bc.dots.size());
    for (const BarcodeShape::Dot& d : bc.dots) {
        w.startList(4);
        w.number(d.centre.x());
        w.number(d.centre.y());
        w.number(d.diameter);
        w.truth(d.hexagon);
        w.endList();
    }
    w.endList();
    w.key("fixed");
    w.truth(bc.fixedRatio);
    w.key("h");
    w.number(bc.size.height());
    w.key("texts");
    w.startList(bc.texts.size());
    for (const BarcodeShape::Text& t : bc.texts) {
        w.startList(5);
        w.number(t.at.x());
        w.number(t.at.y());
        w.number(t.size);
        w.integer(t.halign);
        w.text(t.text);
        w.endList();
    }
    w.endList();
    w.key("w");
    w.number(bc.size.width());
    w.endMap();
}

void writeItem(TreeWriter& w, const Item& it, int style) {
    const ObjectDef& o = *it.def;
    w.startMap(9 + o.fill.isValid() + !it.text.isEmpty() + !it.lines.isEmpty() + !it.image.isNull() + bool(it.barcode));
    w.key("a");
    w.integer(int(o.align));
    if (it.barcode) {
        w.key("bc");
        writeBarcode(w, *it.barcode);
    }
    w.key("c");
    w.integer(o.color.rgba());
    if (o.fill.isValid()) {
        w.key("f");
        w.integer(o.fill.rgba());
    }
    if (!it.image.isNull()) {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        it.image.save(&buf, "PNG");
        w.key("img");
        w.bytes(png);
    }
    if (!it.lines.isEmpty()) {
        w.key("l");
        w.startList(it.lines.size());
        for (const QString& line : it.lines) w.text(line);
        w.endList();
    }
    w.key("o");
    w.integer(int(o.kind));
    w.key("p");
    w.number(o.pen);
    w.key("r");
    writeRect(w, it.rect);
    w.key("rad");
    w.number(o.radius);
    w.key("s");
    w.integer(style);
    w.key("sc");
    w.integer(int(o.scale));
    if (!it.text.isEmpty()) {
        w.key("t");
        w.text(it.text);
    }
    w.key("v");
    w.integer(int(o.valign));
    w.endMap();
}

void writePage(TreeWriter& w, const Page& p, const QHash<const ObjectStyle*, int>& styleIndex) {
    w.startMap(4);
    w.key("bands");
    w.startList(p.bands.size());
    for (const PlacedBand& b : p.bands) {
        w.startMap(4);
        w.key("g");
        w.integer(b.group);
        w.key("items");
        w.startList(b.items.size());
        for (const Item& it : b.items) writeItem(w, it, styleIndex.value(it.style));
        w.endList();
        w.key("k");
        w.integer(int(b.kind));
        w.key("r");
        writeRect(w, b.rect);
        w.endMap();
    }
    w.endList();
    w.key("h");
    w.number(p.size.height());
    w.key("n");
    w.integer(p.number);
    w.key("w");
    w.number(p.size.width());
    w.endMap();
}

QString canceledText(const QString& path) { return path + ": " + zhEn(QStringLiteral("已取消"), QStringLiteral("canceled")); }

}  // namespace

void PageDocument::setLargestRpkTree(quint64 bytes) { largestRpkTree = bytes; }

bool PageDocument::writeTree(TreeWriter& w, int first, int last, const std::function<bool()>& writing, bool* canceled) const {
    // The styles are numbered in the order the pages first use them.
    QVector<int> pages;
    QHash<const ObjectStyle*, int> styleIndex;
    QVector<const ObjectStyle*> styles;
    for (int i = 0; i < pageCount(); ++i) {
        if (!inRange(i, first, last)) continue;
        pages << i;
        for (const ObjectStyle* s : shapes_[pages_[i].shape].styles)
            if (!styleIndex.contains(s)) {
                styleIndex.insert(s, int(styles.size()));
                styles << s;
            }
    }
    w.startMap(5);
    w.key("format");
    w.text(QStringLiteral("zvrpk"));
    w.key("name");
    w.text(name_);
    w.key("pages");
    w.startList(pages.size());
    for (int k = 0; k < pages.size(); ++k) {
        if (!stepLongWork(k, pages.size())) {
            *canceled = true;
            return false;
        }
        const Page p = page(pages[k]);
        if (!readError_.isEmpty() || !writing()) return false;
        writePage(w, p, styleIndex);
    }
    w.endList();
    w.key("styles");
    w.startList(styles.size());
    for (const ObjectStyle* s : styles) {
        w.startMap(2);
        w.key("font");
        w.text(s->font.toString());
        w.key("hint");
        w.integer(int(s->font.hintingPreference()));
        w.endMap();
    }
    w.endList();
    w.key("version");
    w.integer(kFormatVersion);
    w.endMap();
    w.end();
    return true;
}

bool PageDocument::saveTree(const QString& path, QString* error, int first, int last, bool rpk) const {
    // Written beside the asked name and renamed over it when whole: a failure or a
    // cancel leaves no part of a file under that name.
    QSaveFile file(path);
    FileSaveResult result = openForSave(file);
    bool canceled = false, whole = false;
    // A portable file is its mark, the tree's length (big-endian, set when known) and
    // the tree deflated.
    const QByteArray head = rpk ? QByteArray(kRpkMagic) + QByteArray(4, '\0') : QByteArray();
    if (result.ok && writeAll(file, head, result)) {
        SavedFileSink sink(file, result, rpk ? 9 : -1, rpk ? largestRpkTree : std::numeric_limits<quint64>::max(),
                           zhEn(QStringLiteral("報表超過4GB，無法存成RPK檔"),
                                QStringLiteral("the report is over 4 GB and cannot be saved as an RPK file")));
        {
            std::unique_ptr<TreeWriter> w;
            if (rpk) w = std::make_unique<CborTreeWriter>(&sink);
            else w = std::make_unique<XmlTreeWriter>(&sink);
            whole = writeTree(
                *w, first, last, [&result] { return result.ok; }, &canceled);
        }
        whole = whole && sink.finish();
        if (whole && rpk) {
            const quint32 n = quint32(sink.bytesIn());
            const char length[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
            if (!file.seek(head.size() - 4)) {
                result.ok = false;
                result.error = path + ": " + file.errorString();
            }
            writeAll(file, QByteArray(length, 4), result);
        }
    }
    if (!pagesReadWhole(error) || canceled) {
        file.cancelWriting();
        if (canceled && error) *error = canceledText(path);
        return false;
    }
    result = finishSave(file, result);
    if (result.ok) return true;
    if (error) *error = result.error;
    return false;
}

bool PageDocument::saveRpk(const QString& path, QString* error, int first, int last) const {
    return saveTree(path, error, first, last, true);
}

bool PageDocument::saveXml(const QString& path, QString* error, int first, int last) const {
    return saveTree(path, error, first, last, false);
}

// Makes the document of a saved tree as it is read: the root's entries one by one,
// each page packed (and spilled) as soon as it is whole. The styles come after the
// pages in the tree, so a page's items point at styles that are filled in later.
class PageDocument::Loader {
public:
    // `file` is what the tree is read from: how far in it the reading is shows on the
    // progress window of the work it runs under.
    Loader(QString path, const QFile& file) : path_(std::move(path)), file_(file) {}

    // Whether reading on is of use: the file is not plainly of another kind, nor
    // damaged, and the clerk has not canceled the reading.
    bool wanted() const { return !notReport_ && !damaged_ && !itemDamaged_ && !canceled_; }
    void damaged() { damaged_ = true; }
    void notAReport() { notReport_ = true; }

    void entry(const QString& key, const QCborValue& value) {
        if (key == u"format") {
            format_ = value.toString();
            if (format_ != u"zvrpk") notReport_ = true;
        } else if (key == u"version") {
            version_ = value.toInteger();
        } else if (key == u"name") {
            d_.name_ = value.toString();
        } else if (key == u"styles") {
            const QCborArray styles = value.toArray();
            for (int i = 0; i < styles.size(); ++i) {
                const QCborMap m = styles[i].toMap();
                QFont f;
                f.fromString(valueAt(m, "font").toString());
                f.setHintingPreference(QFont::HintingPreference(valueAt(m, "hint").toInteger()));
                ObjectStyle& st = style(i);
                st.font = f;
                st.metrics = QFontMetricsF(f);
                st.lineHeight = st.metrics.lineSpacing() * kFontScale;
                st.ascent = st.metrics.ascent() * kFontScale;
            }
            styles_ = int(styles.size());
        }
    }

    void page(const QCborValue& tree) {
        const QCborMap pm = tree.toMap();
        Page page;
        page.number = int(valueAt(pm, "n").toInteger());
        page.size = QSizeF(valueAt(pm, "w").toDouble(), valueAt(pm, "h").toDouble());
        for (const QCborValue bv : valueAt(pm, "bands").toArray()) {
            const QCborMap bm = bv.toMap();
            PlacedBand band;
            band.kind = BandKind(valueAt(bm, "k").toInteger());
            band.group = int(valueAt(bm, "g").toInteger());
            band.rect = rectOf(valueAt(bm, "r"));
            for (const QCborValue iv : valueAt(bm, "items").toArray()) {
                const QCborMap m = iv.toMap();
                // Styles are numbered as the pages first use them, so a page can use
                // at most the next one (a damaged number makes no styles for it).
                const qint64 s = valueAt(m, "s").toInteger();
                if (s < 0 || (s > usedStyles_ && s >= styles_)) {
                    itemDamaged_ = true;
                    return;
                }
                usedStyles_ = std::max(usedStyles_, int(s) + 1);
                Item it;
                it.def = def(m);
                it.style = &style(int(s));
                it.rect = rectOf(valueAt(m, "r"));
                it.text = valueAt(m, "t").toString();
                // A list of texts (once written to XML as one text when it had one line).
                const QCborValue lines = valueAt(m, "l");
                if (lines.isString()) it.lines << lines.toString();
                for (const QCborValue line : lines.toArray()) it.lines << line.toString();
                const QCborValue image = valueAt(m, "img");
                if (image.isByteArray()) it.image.loadFromData(image.toByteArray(), "PNG");
                const QCborValue barcode = valueAt(m, "bc");
                if (barcode.isMap()) it.barcode = barcodeOf(barcode.toMap());
                band.items << it;
            }
            page.bands << band;
        }
        d_.append(page);
        if (!stepLongWork(file_.pos(), file_.size())) canceled_ = true;
    }

    std::optional<PageDocument> finish(QString* error) {
        if (canceled_) {
            if (error) *error = canceledText(path_);
            return std::nullopt;
        }
        QString why;
        // A damaged item stops the reading before the version.
        const bool report = !notReport_ && format_ == u"zvrpk";
        if (damaged_ || (report && itemDamaged_)) why = QStringLiteral("the file is damaged");
        else if (!report || version_ < 1 || version_ > kFormatVersion) why = QStringLiteral("not a report file of this program");
        else if (usedStyles_ > styles_) why = QStringLiteral("the file is damaged");
        if (!why.isEmpty()) {
            if (error) *error = path_ + ": " + why;
            return std::nullopt;
        }
        d_.owner_ = store_;
        return std::move(d_);
    }

private:
    ObjectStyle& style(int index) {
        while (int(store_->styles.size()) <= index) store_->styles.emplace_back();
        return store_->styles[size_t(index)];
    }
    // Items drawn alike share one definition.
    const ObjectDef* def(const QCborMap& m) {
        ObjectDef o;
        o.kind = ObjectKind(valueAt(m, "o").toInteger());
        o.align = HAlign(valueAt(m, "a").toInteger());
        o.valign = VAlign(valueAt(m, "v").toInteger());
        o.color = QColor::fromRgba(QRgb(valueAt(m, "c").toInteger()));
        o.pen = valueAt(m, "p").toDouble();
        o.radius = valueAt(m, "rad").toDouble();
        o.scale = PictureScale(valueAt(m, "sc").toInteger());
        const QCborValue fill = valueAt(m, "f");
        if (!fill.isUndefined()) o.fill = QColor::fromRgba(QRgb(fill.toInteger()));
        const auto key = std::make_tuple(int(o.kind), int(o.align), int(o.valign), o.color.rgba(), o.fill.isValid(),
                                         o.fill.rgba(), o.pen, o.radius, int(o.scale));
        auto it = defs_.find(key);
        if (it == defs_.end()) {
            store_->defs.push_back(o);
            it = defs_.emplace(key, &store_->defs.back()).first;
        }
        return it->second;
    }
    static std::shared_ptr<const BarcodeShape> barcodeOf(const QCborMap& m) {
        auto bc = std::make_shared<BarcodeShape>();
        bc->size = QSizeF(valueAt(m, "w").toDouble(), valueAt(m, "h").toDouble());
        bc->fixedRatio = valueAt(m, "fixed").toBool();
        for (const QCborValue r : valueAt(m, "bars").toArray()) bc->bars << rectOf(r);
        for (const QCborValue dv : valueAt(m, "dots").toArray()) {
            const QCborArray l = dv.toArray();
            bc->dots << BarcodeShape::Dot{QPointF(l.at(0).toDouble(), l.at(1).toDouble()), l.at(2).toDouble(), l.at(3).toBool()};
        }
        for (const QCborValue tv : valueAt(m, "texts").toArray()) {
            const QCborArray l = tv.toArray();
            bc->texts << BarcodeShape::Text{QPointF(l.at(0).toDouble(), l.at(1).toDouble()), l.at(2).toDouble(),
                                            int(l.at(3).toInteger()), l.at(4).toString()};
        }
        return bc;
    }

    QString path_;
    const QFile& file_;
    PageDocument d_;
    std::shared_ptr<Store> store_ = std::make_shared<Store>();
    std::map<std::tuple<int, int, int, QRgb, bool, QRgb, double, double, int>, const ObjectDef*> defs_;
    QString format_;
    qint64 version_ = 0;
    int styles_ = 0, usedStyles_ = 0;
    bool notReport_ = false, damaged_ = false, itemDamaged_ = false, canceled_ = false;
};

namespace {

bool openToRead(QFile& f, const QString& path, QString* error) {
    if (f.open(QIODevice::ReadOnly)) return true;
    if (error) *error = path + ": " + f.errorString();
    return false;
}

}  // namespace

std::optional<PageDocument> PageDocument::loadRpk(const QString& path, QString* error) {
    QFile f(path);
    if (!openToRead(f, path, error)) return std::nullopt;
    Loader loader(path, f);
    if (f.read(sizeof(kRpkMagic) - 1) != kRpkMagic) {
        loader.notAReport();
        return loader.finish(error);
    }
    // The tree's length before it is not needed: the stream says where it ends.
    if (f.read(4).size() < 4) {
        loader.damaged();
        return loader.finish(error);
    }
    InflatingSource tree(f);
    QCborStreamReader r(&tree);
    auto fine = [&] { return r.lastError() == QCborError::NoError; };
    if (!r.isMap()) {
        if (fine()) loader.notAReport();
    } else if (r.enterContainer()) {
        while (fine() && r.hasNext() && loader.wanted()) {
            const QString key = QCborValue::fromCbor(r).toString();
            if (key == u"pages" && r.isArray() && r.enterContainer()) {
                while (fine() && r.hasNext() && loader.wanted()) {
                    const QCborValue page = QCborValue::fromCbor(r);
                    if (fine()) loader.page(page);
                }
                if (fine() && loader.wanted()) r.leaveContainer();
            } else {
                const QCborValue value = QCborValue::fromCbor(r);
                if (fine()) loader.entry(key, value);
            }
        }
        if (fine() && loader.wanted()) r.leaveContainer();
    }
    if (!fine() || (loader.wanted() && !tree.endedWhole())) loader.damaged();
    return loader.finish(error);
}

std::optional<PageDocument> PageDocument::loadXml(const QString& path, QString* error) {
    QFile f(path);
    if (!openToRead(f, path, error)) return std::nullopt;
    Loader loader(path, f);
    QXmlStreamReader x(&f);
    if (!x.readNextStartElement() || x.name() != u"zvreport" || !x.readNextStartElement() || x.name() != u"m") {
        loader.notAReport();
    } else {
        while (loader.wanted() && x.readNextStartElement()) {  // an entry
            const QString key = x.attributes().value("k").toString();
            if (!x.readNextStartElement()) {  // without a value
                loader.entry(key, QCborValue());
                continue;
            }
            if (key == u"pages" && x.name() == u"a") {
                while (loader.wanted() && x.readNextStartElement()) loader.page(readValue(x));
            } else {
                loader.entry(key, readValue(x));
            }
            if (loader.wanted()) x.skipCurrentElement();  // the end of the entry
        }
    }
    if (x.hasError()) {
        if (error) *error = path + ": not a report file of this program (" + x.errorString() + ")";
        return std::nullopt;
    }
    return loader.finish(error);
}

// ---------------------------------------------------------------- devices

QPageLayout PageDocument::pageLayout() const {
    const QSizeF s = pages_.empty() ? QSizeF(21000, 29700) : pageSize(0);
    const QSizeF mm(s.width() / kUnitsPerMm, s.height() / kUnitsPerMm);
    if (mm.width() > mm.height())
        return QPageLayout(QPageSize(mm.transposed(), QPageSize::Millimeter), QPageLayout::Landscape, QMarginsF());
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
}

void PageDocument::paint(QPrinter& printer) const {
    QPainter painter;
    GlyphRuns runs;
    for (int i = 0; i < pageCount(); ++i) {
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
        QPdfWriter writer(&file);
        writer.setPageLayout(pageLayout());
        writer.setTitle(name_);
        writer.setCreator(QStringLiteral("zvrental"));
        QPainter painter;
        GlyphRuns runs;
        forEachPage(first, last, [&](const Page& p) {
            if (failed || canceled) return;
            if (!stepLongWork(written, pageCount())) {
                canceled = true;
                return;
            }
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
        *error = canceled ? canceledText(path)
                          : path + (written == 0 ? QStringLiteral(": there is no page to write")
                                                 : QStringLiteral(": the file could not be written"));
    return false;
}

QImage PageDocument::image(int index, int dpi) const { return pageImage(page(index), dpi, QImage::Format_RGB888); }

bool PageDocument::writeXlsx(const QString& path, QString* error, int first, int last) const {
    bool canceled = false;
    const Grid g = gridOf([&](const auto& f) { forEachPage(first, last, stepping(f, pageCount(), canceled)); });
    if (!pagesReadWhole(error)) return false;
    auto canceledHere = [&] {
        if (error) *error = canceledText(path);
        return false;
    };
    if (canceled) return canceledHere();
    // A book dropped unclosed leaves no file: the old one of the name stays.
    XlsxBook book(path);
    for (int c = 0; c < g.lefts.size(); ++c) {
        const double span = c + 1 < g.lefts.size() ? g.lefts[c + 1] - g.lefts[c] : 2400;
        book.setColumnWidth(c + 1, std::clamp(span / 200.0, 4.0, 60.0));  // about 2 mm a character
    }
    int page = -1;
    for (int r = 0; r < g.rows.size(); ++r) {
        if (!stepLongWork(r, g.rows.size())) return canceledHere();
        const Grid::Row& row = g.rows[r];
        if (row.page != page && page >= 0) book.pageBreakBefore(r + 1);
        page = row.page;
        for (const auto& [c, text] : row.cells) {
            CellStyle s;
            s.bold = row.bold.at(c);
            s.wrap = text.contains('\n');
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
    // The pages are read twice, one at a time: first for the left edges of their
    // texts (the columns are those of the whole range, as in the workbook), then for
    // each page's table, written into the file as it is made.
    QVector<int> pages;
    for (int i = 0; i < pageCount(); ++i)
        if (inRange(i, first, last)) pages << i;
    const qint64 steps = 2 * qint64(pages.size());
    bool canceled = false;
    std::set<double> lefts;
    for (int k = 0; k < pages.size() && !canceled && readError_.isEmpty(); ++k) {
        canceled = !stepLongWork(k, steps);
        if (!canceled)
            for (const Placed& x : placedOf(page(pages[k]))) lefts.insert(x.left);
    }
    const QVector<double> columns = columnsOf(QVector<double>(lefts.begin(), lefts.end()));
    // Written beside the asked name and renamed over it when whole: a failure or a
    // cancel leaves the old file of the name as it was.
    QSaveFile file(path);
    FileSaveResult result = canceled || !readError_.isEmpty() ? FileSaveResult{} : openForSave(file);
    if (!canceled && readError_.isEmpty() && result.ok) {
        OdtWriter odt(file, result);
        for (int k = 0; k < pages.size() && result.ok; ++k) {
            if (!stepLongWork(pages.size() + k, steps)) {
                canceled = true;
                break;
            }
            const QVector<Grid::Row> rows = rowsOf(placedOf(page(pages[k])), k, columns);
            if (!readError_.isEmpty()) break;
            if (rows.isEmpty()) continue;
            // One table a page, of the columns the page uses, in order.
            std::map<int, int> used;
            for (const Grid::Row& row : rows)
                for (const auto& cell : row.cells) used[cell.first] = 0;
            odt.beginTable(int(used.size()));
            for (const Grid::Row& row : rows) {
                odt.beginRow();
                for (const auto& column : used) {
                    const auto at = row.cells.find(column.first);
                    if (at == row.cells.end()) odt.cell(QString(), false);
                    else odt.cell(at->second, row.bold.at(column.first));
                }
                odt.endRow();
            }
            odt.endTable();
        }
        if (!canceled && readError_.isEmpty()) odt.finish();
    }
    if (!pagesReadWhole(error) || canceled) {
        file.cancelWriting();
        if (canceled && error) *error = canceledText(path);
        return false;
    }
    result = finishSave(file, result);
    if (result.ok) return true;
    if (error) *error = result.error;
    return false;
}

}  // namespace zv::report
