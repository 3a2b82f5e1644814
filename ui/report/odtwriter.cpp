/*
 * Builds an ODF text document, a zip of XML entries, straight into the caller's file. The
 * constructor writes the entries of fixed content and opens the deflated body; the table, row and
 * cell calls gather XML in `pending_`, which endTable passes through zlib and then empties. finish
 * closes the body, writes its sizes back over its header and adds the zip's directory, without
 * which the file cannot be read as a zip. Calls must nest as the XML does, with finish once and
 * last, since nothing here checks the order. One `result` is shared by all steps.
 */
#include "odtwriter.h"

#include "services/env.h"

#include <QDateTime>
#include <QFileDevice>
#include <QVector>

#include <zlib.h>

namespace zv::report {

namespace {

// Zip numbers are little-endian on every host, so the bytes are split by hand. Bits above the low
// 16 are dropped.
void zipLe16(QByteArray& b, quint32 v) {
    b += char(v & 0xff);
    b += char((v >> 8) & 0xff);
}

// Low half first: 0x04034b50 goes out as the bytes 50 4b 03 04.
void zipLe32(QByteArray& b, quint32 v) {
    zipLe16(b, v & 0xffff);
    zipLe16(b, v >> 16);
}

// No line end may follow: the entry's bytes must be exactly the type that the manifest repeats for
// "/".
constexpr char kOdtMimetype[] = "application/vnd.oasis.opendocument.text";

// Names the XML entries that the constructor writes; an entry added there needs its line here too.
constexpr char kOdtManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
    "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>\n";

// Starts with a space because it is pasted right behind a tag name, and carries the version
// attribute that both root elements need.
#define ZV_ODF_NAMESPACES                                                       \
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""        \
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""          \
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""            \
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""          \
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"" \
    " office:version=\"1.2\""

constexpr char kOdtStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-styles" ZV_ODF_NAMESPACES
    "><office:styles>"
    "<style:default-style style:family=\"paragraph\">"
    "<style:paragraph-properties fo:margin-top=\"0cm\" fo:margin-bottom=\"0cm\"/>"
    "</style:default-style></office:styles></office:document-styles>\n";

// Two table styles (the second starts a new page), the cell without borders and
// with its padding (2 pixels), the bold paragraph.
constexpr char kOdtContentHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-content" ZV_ODF_NAMESPACES
    "><office:automatic-styles>"
    "<style:style style:name=\"Table\" style:family=\"table\"><style:table-properties table:align=\"margins\"/></style:style>"
    "<style:style style:name=\"TableOnNewPage\" style:family=\"table\">"
    "<style:table-properties table:align=\"margins\" fo:break-before=\"page\"/></style:style>"
    "<style:style style:name=\"Cell\" style:family=\"table-cell\">"
    "<style:table-cell-properties fo:padding=\"1.5pt\" fo:border=\"none\"/></style:style>"
    "<style:style style:name=\"Bold\" style:family=\"paragraph\"><style:text-properties fo:font-weight=\"bold\" "
    "style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\"/></style:style>"
    "</office:automatic-styles><office:body><office:text>";

// Closes, innermost first, the elements that `kOdtContentHead` leaves open.
constexpr char kOdtContentTail[] = "</office:text></office:body></office:document-content>\n";

#undef ZV_ODF_NAMESPACES

constexpr quint64 kZip32Largest = 0xffffffffu;  // sizes and offsets of a zip without its 64-bit extension

}  // namespace

// The zip: entries written in order, each stored or deflated, and the directory at
// the end. A deflated entry's sizes and check sum go into its header once it ends.
struct OdtWriter::Zip {
    // Packs one moment into the zip's date and time words, used for all entries. 2024-03-15 gives
    // 44 << 9 | 3 << 5 | 15 = 22639, and 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 28079, as
    // seconds count in twos. The year field starts at 1980, so an earlier clock is raised to that
    // year.
    Zip(QFileDevice& f, FileSaveResult& r) : file(f), result(r) {
        const QDateTime now = QDateTime::currentDateTime();
        const QDate d = now.date();
        const QTime t = now.time();
        dosDate = quint16(((std::max(d.year(), 1980) - 1980) << 9) | (d.month() << 5) | d.day());
        dosTime = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    }
    // The body's stream stays open from the constructor to finish, so a document dropped halfway
    // still has zlib memory to give back.
    ~Zip() {
        if (deflating) deflateEnd(&z);
    }

    // Outlives the writing of its data, because the directory repeats these values at the end.
    // `size` counts bytes before deflating, `packed` after, and `offset` is where the entry's
    // header starts. The counts are 64 bits wide so that passing 4 GB is noticed before they are
    // cut to 32.
    struct Entry {
        QByteArray name;
        quint16 method = 0;
        quint32 crc = 0;
        quint64 packed = 0, size = 0, offset = 0;
    };

    // Both belong to the caller and must outlive the writer.
    QFileDevice& file;
    FileSaveResult& result;
    quint16 dosDate = 0, dosTime = 0;
    QVector<Entry> entries;
    z_stream z{};
    // True only while `z` holds a stream that needs deflateEnd.
    bool deflating = false;
    QByteArray out;

    // Keeps the first reason: a later failure is mostly a result of it and would hide the cause.
    void fail(const QString& why) {
        if (!result.ok) return;
        result.ok = false;
        result.error = file.fileName() + ": " + why;
    }
    void tooLarge() {
        fail(zhEn(QStringLiteral("文件超過4GB，無法寫出"), QStringLiteral("the document is over 4 GB and cannot be written")));
    }

    // The length depends on the name alone (30 bytes and the name), so endDeflated can write a
    // second header over the first without touching the data behind it.
    QByteArray header(const Entry& e) const {
        QByteArray h;
        zipLe32(h, 0x04034b50);
        zipLe16(h, 20);  // version needed: deflate
        zipLe16(h, 0);   // flags
        zipLe16(h, e.method);
        zipLe16(h, dosTime);
        zipLe16(h, dosDate);
        zipLe32(h, e.crc);
        zipLe32(h, quint32(e.packed));
        zipLe32(h, quint32(e.size));
        zipLe16(h, quint32(e.name.size()));
        zipLe16(h, 0);
        return h + e.name;
    }

    // A stored entry's sizes and check sum are known at once; a deflated one's are
    // written over its header when it ends.
    void begin(const char* name, quint16 method, const QByteArray& stored = {}) {
        Entry e;
        e.name = name;
        e.method = method;
        e.offset = quint64(file.pos());
        if (e.offset > kZip32Largest) tooLarge();
        if (method == 0) {
            e.crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(stored.constData()), uInt(stored.size())));
            e.packed = e.size = quint64(stored.size());
        }
        // Listed before any data comes, since feed and endDeflated work on the last entry.
        entries << e;
        writeAll(file, header(e), result);
    }

    void stored(const char* name, const QByteArray& data) {
        begin(name, 0, data);
        writeAll(file, data, result);
    }

    void beginDeflated(const char* name) {
        begin(name, 8);
        // Negative window bits ask zlib for a bare deflate stream. A zip entry must not have
        // zlib's own header and trailer, as the zip keeps its own check sum.
        if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            fail(QStringLiteral("the document could not be compressed"));
        else deflating = true;
        out.resize(64 * 1024);
    }

    // Deflates `data` into the entry begun last; `last` ends the entry's stream.
    void feed(const QByteArray& data, bool last) {
        if (!result.ok || !deflating) return;
        Entry& e = entries.last();
        // The check sum runs on from one feed to the next and covers the bytes before deflating.
        e.crc = quint32(crc32(uLong(e.crc), reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        e.size += quint64(data.size());
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        z.avail_in = uInt(data.size());
        int rc = Z_OK;
        // A full buffer means zlib may hold more, so the loop goes round again. If nothing was
        // left, that turn yields no bytes and ends the loop, and its Z_BUF_ERROR is no failure.
        // With `last` it runs on until zlib reports the end of the stream.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            // Without Z_FINISH zlib may hold its output back, so a feed can write nothing at all.
            rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR) {
                fail(QStringLiteral("the document could not be compressed"));
                return;
            }
            const qsizetype n = out.size() - qsizetype(z.avail_out);
            e.packed += quint64(n);
            if (n > 0 && !writeAll(file, QByteArray::fromRawData(out.constData(), n), result)) return;
        } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
        if (e.size > kZip32Largest || e.packed > kZip32Largest) tooLarge();
    }

    // The empty last feed drives out what zlib still holds, which makes the sizes final. Only then
    // can the header be written again at the entry's offset, which needs a file that can seek.
    void endDeflated() {
        feed({}, true);
        if (deflating) deflateEnd(&z);
        deflating = false;
        if (!result.ok) return;
        const qint64 end = file.pos();
        if (!file.seek(qint64(entries.last().offset))) fail(file.errorString());
        writeAll(file, header(entries.last()), result);
        // Back behind the data, because the next entry or the directory takes its place from the
        // file's position.
        if (result.ok && !file.seek(end)) fail(file.errorString());
    }

    // Repeats each entry's header values with its offset, so it may run only after the last
    // deflated entry has ended and its counts are final.
    void directory() {
        QByteArray d;
        for (const Entry& e : entries) {
            zipLe32(d, 0x02014b50);
            zipLe16(d, 20);  // made by: version 2.0
            zipLe16(d, 20);
            zipLe16(d, 0);
            zipLe16(d, e.method);
            zipLe16(d, dosTime);
            zipLe16(d, dosDate);
            zipLe32(d, e.crc);
            zipLe32(d, quint32(e.packed));
            zipLe32(d, quint32(e.size));
            zipLe16(d, quint32(e.name.size()));
            zipLe16(d, 0);  // extra field
            zipLe16(d, 0);  // comment
            zipLe16(d, 0);  // disk
            zipLe16(d, 0);  // internal attributes
            zipLe32(d, 0);  // external attributes
            zipLe32(d, quint32(e.offset));
            d += e.name;
        }
        const quint64 at = quint64(file.pos());
        // Taken before the end record is added to `d`, as that record states the directory's
        // length without itself.
        const auto length = quint32(d.size());
        if (at > kZip32Largest) tooLarge();
        zipLe32(d, 0x06054b50);
        zipLe16(d, 0);
        zipLe16(d, 0);
        // Entries on this disk, then entries in all: the same number in a zip of one part.
        zipLe16(d, quint32(entries.size()));
        zipLe16(d, quint32(entries.size()));
        zipLe32(d, length);
        zipLe32(d, quint32(at));
        zipLe16(d, 0);
        writeAll(file, d, result);
    }
};

OdtWriter::OdtWriter(QFileDevice& file, FileSaveResult& result) : zip_(std::make_unique<Zip>(file, result)) {
    // The kind of document first and uncompressed, as readers look for it.
    zip_->stored("mimetype", QByteArray(kOdtMimetype));
    zip_->stored("META-INF/manifest.xml", QByteArray(kOdtManifest));
    zip_->beginDeflated("styles.xml");
    zip_->feed(QByteArray(kOdtStyles), false);
    zip_->endDeflated();
    // Left open until finish. The zip has a single deflate stream, so no other entry can begin in
    // between.
    zip_->beginDeflated("content.xml");
    pending_ = kOdtContentHead;
}

// Defined here because the unique_ptr needs the full `Zip` to delete it. It does not complete the
// document; only finish does.
OdtWriter::~OdtWriter() = default;

// The count goes up first, so the names run from Table1 and the page break starts with the second
// table. A column count below 1 becomes 1, as a repeat count must be positive.
void OdtWriter::beginTable(int columns) {
    ++tables_;
    pending_ += "<table:table table:name=\"Table" + QByteArray::number(tables_) + "\" table:style-name=\"" +
                (tables_ > 1 ? "TableOnNewPage" : "Table") + "\"><table:table-column table:number-columns-repeated=\"" +
                QByteArray::number(std::max(columns, 1)) + "\"/>";
}

void OdtWriter::beginRow() { pending_ += "<table:table-row>"; }

// Copies the stretches between marked characters whole and puts the mark in place of each. For
// "a<b", plain(1) adds "a" and moves `from` to 2, the mark follows, and the closing plain(3) adds
// "b". Cuts fall only at ASCII characters, so a surrogate pair is never split.
void OdtWriter::put(QStringView text) {
    qsizetype from = 0;
    auto plain = [&](qsizetype to) {
        if (to > from) pending_ += text.mid(from, to - from).toUtf8();
        from = to + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char* marked = "";  // a control character cannot stand in an XML document
        switch (c) {
        case u'&': marked = "&amp;"; break;
        case u'<': marked = "&lt;"; break;
        case u'>': marked = "&gt;"; break;
        case u'"': marked = "&quot;"; break;
        case u'\t': marked = "<text:tab/>"; break;
        // The `continue` goes on with the loop, leaving the character to its stretch. Control
        // characters fall through with an empty mark and vanish, among them the carriage return of
        // a CR LF line end.
        default:
            if (c >= 0x20) continue;
        }
        plain(i);
        pending_ += marked;
    }
    plain(text.size());
}

void OdtWriter::cell(const QString& text, bool bold) {
    pending_ += "<table:table-cell table:style-name=\"Cell\" office:value-type=\"string\">";
    for (const QStringView line : QStringView(text).split(u'\n')) {
        pending_ += bold ? "<text:p text:style-name=\"Bold\">" : "<text:p>";
        // A reader folds runs of spaces into one and drops them at a line's ends: a
        // space between two words stays as it is, every other one is counted out.
        qsizetype i = 0;
        while (i < line.size()) {
            qsizetype j = i;
            while (j < line.size() && line[j] == u' ') ++j;
            if (j == i) {
                while (j < line.size() && line[j] != u' ') ++j;
                put(line.mid(i, j - i));
            } else {
                qsizetype n = j - i;
                // "a   b" gives one plain space and a counted 2; two spaces at the start of a line
                // give a counted 2 and no plain one.
                if (i > 0 && j < line.size()) {
                    pending_ += ' ';
                    --n;
                }
                if (n == 1) pending_ += "<text:s/>";
                else if (n > 1) pending_ += "<text:s text:c=\"" + QByteArray::number(n) + "\"/>";
            }
            i = j;
        }
        pending_ += "</text:p>";
    }
    pending_ += "</table:table-cell>";
}

void OdtWriter::endRow() { pending_ += "</table:table-row>"; }

// Hands the table to zlib and empties the text, which keeps memory at one table.
void OdtWriter::endTable() {
    pending_ += "</table:table>";
    zip_->feed(pending_, false);
    pending_.clear();
}

// The tail must be in before the entry ends, and the entry must end before the directory copies
// its sizes. The answer covers the constructor's writes too.
bool OdtWriter::finish() {
    pending_ += kOdtContentTail;
    zip_->feed(pending_, false);
    pending_.clear();
    zip_->endDeflated();
    zip_->directory();
    return zip_->result.ok;
}

}  // namespace zv::report
