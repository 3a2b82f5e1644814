#include "reportfixture.h"

#include "services/env.h"
#include "services/filesave.h"
#include "services/report/barcode.h"
#include "services/report/layout.h"
#include "ui/report/pagelist.h"
#include "tests/support/runtimefixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCborArray>
#include <QCborValue>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <zlib.h>

#include <csignal>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

using namespace zv;
using namespace zv::report;

namespace {

class SpilledPages : public test::RuntimeTest {
protected:
    using Writer = bool (PageDocument::*)(const QString&, QString*, int, int) const;
    // Every writer of a document, by the extension of the file it writes.
    static constexpr std::pair<const char*, Writer> kWriters[] = {{"rpk", &PageDocument::saveRpk},
                                                                  {"xml", &PageDocument::saveXml},
                                                                  {"pdf", &PageDocument::writePdf},
                                                                  {"xlsx", &PageDocument::writeXlsx},
                                                                  {"odt", &PageDocument::writeOdt}};

    void TearDown() override {
        PageDocument::setSpillThreshold(PageDocument::kSpillThreshold);
        test::RuntimeTest::TearDown();
    }

    // The customer report over 600 customers (with bar codes, group totals and a page
    // count), its packed pages kept in memory up to `threshold` bytes.
    static PageDocument rendered(qint64 threshold) {
        PageDocument::setSpillThreshold(threshold);
        auto report = std::make_shared<const Report>(loadLayout(test::fixture("customers.rpt")));
        auto cursor = test::customers({"甲類", "乙類", "丙類"}, 200);
        RenderResult r;
        PageDocument d = PageDocument::render(report, *cursor, {}, &r);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return d;
    }

    QString written(const QString& name) const { return out.filePath(name); }
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // The PDF writer stamps the time it wrote the file.
        static const QRegularExpression stamp(QStringLiteral("/CreationDate \\([^)]*\\)"));
        return QString::fromLatin1(f.readAll()).remove(stamp).toLatin1();
    }

    // Every page, every writer and the pictures of a document equal to those of `kept`.
    void expectSameOutput(const PageDocument& kept, const PageDocument& d) {
        ASSERT_GT(kept.pageCount(), 20);
        ASSERT_EQ(d.pageCount(), kept.pageCount());
        // Paged out of order, so the last unpacked page is not always the one asked for.
        for (int i : {0, kept.pageCount() - 1, 5, 5, 1}) EXPECT_EQ(d.texts(i), kept.texts(i)) << i;
        for (int i = 0; i < kept.pageCount(); ++i) ASSERT_EQ(d.texts(i), kept.texts(i)) << i;
        EXPECT_EQ(d.image(3, 72), kept.image(3, 72));
        QString error;
        for (const auto& [ext, write] : kWriters) {
            ASSERT_TRUE((kept.*write)(written(QStringLiteral("kept.") + ext), &error, 0, 0)) << error.toStdString();
            ASSERT_TRUE((d.*write)(written(QStringLiteral("d.") + ext), &error, 0, 0)) << error.toStdString();
            if (QString(ext) == "xlsx" || QString(ext) == "odt") continue;  // zip entries carry their times
            EXPECT_EQ(bytes(written(QStringLiteral("d.") + ext)), bytes(written(QStringLiteral("kept.") + ext))) << ext;
        }
        EXPECT_EQ(test::pdfText(written("d.pdf")), test::pdfText(written("kept.pdf")));
        ASSERT_TRUE(d.saveRpk(written("range.rpk"), &error, 3, 7));
        ASSERT_TRUE(kept.saveRpk(written("keptrange.rpk"), &error, 3, 7));
        EXPECT_EQ(bytes(written("range.rpk")), bytes(written("keptrange.rpk")));
    }

    QTemporaryDir temp, out;
};

TEST_F(SpilledPages, ALongDocumentInItsSpillFileShowsConvertsAndSavesAsOneInMemory) {
    env().set("_xtemppath", temp.path() + "/");
    const PageDocument kept = rendered(qint64(1) << 40);
    std::optional<PageDocument> copy;
    {
        // A few pages' bytes at a time go to the file; the last ones stay in memory.
        const PageDocument d = rendered(8 * 1024);
        EXPECT_EQ(d.spillError(), QString());
        expectSameOutput(kept, d);
        copy = d;
    }
    // The copy still reads the pages of the file the two shared; the file has no name
    // in the temp folder, so nothing is left behind there.
    expectSameOutput(kept, *copy);
    EXPECT_TRUE(QDir(temp.path()).isEmpty());

    // A saved file read back spills its pages as well.
    QString error;
    ASSERT_TRUE(kept.saveRpk(written("whole.rpk"), &error));
    const auto reopened = PageDocument::loadRpk(written("whole.rpk"), &error);
    ASSERT_TRUE(reopened) << error.toStdString();
    EXPECT_EQ(reopened->spillError(), QString());
    expectSameOutput(kept, *reopened);
}

TEST_F(SpilledPages, ASpillFileThatCannotBeMadeKeepsThePagesInMemoryAndSaysWhy) {
    const PageDocument kept = rendered(qint64(1) << 40);
    env().set("_xtemppath", temp.path() + "/missing/");
    const PageDocument d = rendered(8 * 1024);
    EXPECT_TRUE(d.spillError().contains(QDir::toNativeSeparators(temp.path() + "/missing"))) << d.spillError().toStdString();
    expectSameOutput(kept, d);
}

// A spill file that fills up part-way keeps the pages it holds there and the rest in
// memory, each page where it went.
TEST_F(SpilledPages, ASpillFileThatFillsUpPartWayKeepsTheRestInMemoryAndSaysWhy) {
    const PageDocument kept = rendered(qint64(1) << 40);
    env().set("_xtemppath", temp.path());
    // Writes past 16 KB (the second batch of pages) fail (EFBIG) instead of ending
    // the process.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = 16 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const PageDocument d = rendered(8 * 1024);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_NE(d.spillError(), QString());
    expectSameOutput(kept, d);
}

// A spill file that loses its pages (here cut short under the document) shows them
// empty and lets no writer report a file it wrote without them.
TEST_F(SpilledPages, APageThatCannotBeReadBackFailsEveryWriter) {
    env().set("_xtemppath", temp.path());
    const PageDocument d = rendered(8 * 1024);
    ASSERT_EQ(d.spillError(), QString());
    bool cut = false;  // the one file the document holds open in the temp folder
    for (int fd = 0; fd < 1024; ++fd) {
        char target[4096];
        const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), target, sizeof target);
        if (n > 0 && QByteArray(target, int(n)).startsWith(QFile::encodeName(temp.path() + "/"))) cut = ::ftruncate(fd, 0) == 0;
    }
    ASSERT_TRUE(cut);
    EXPECT_EQ(d.texts(2), QStringList());
    EXPECT_TRUE(d.readError().contains("3")) << d.readError().toStdString();
    for (const auto& [ext, write] : kWriters) {
        QString error;
        EXPECT_FALSE((d.*write)(written(QStringLiteral("d.") + ext), &error, 0, 0)) << ext;
        EXPECT_EQ(error, d.readError()) << ext;
        EXPECT_FALSE(QFile::exists(written(QStringLiteral("d.") + ext))) << ext;
    }
}

// ---------------------------------------------------------------- saved files

// The files as the writers made them when they built the whole document as one tree
// of values first (its maps in key order) and wrote that tree at once: what older
// builds write and read.
QVariantList rectList(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// `linesAsText` writes a list of lines as the XML form once did (as one text, which
// kept a single line only).
QVariant wholeTree(const PageDocument& d, int first, int last, bool linesAsText = false) {
    QHash<const ObjectStyle*, int> styleIndex;
    QVariantList styles, pages;
    for (int i = 0; i < d.pageCount(); ++i) {
        const Page p = d.page(i);
        if (first > 0 && last > 0 && (p.number < first || p.number > last)) continue;
        QVariantList bands;
        for (const PlacedBand& b : p.bands) {
            QVariantList items;
            for (const Item& it : b.items) {
                const ObjectDef& o = *it.def;
                int s = styleIndex.value(it.style, -1);
                if (s < 0) {
                    s = int(styles.size());
                    styleIndex.insert(it.style, s);
                    styles << QVariantMap{{"font", it.style->font.toString()}, {"hint", int(it.style->font.hintingPreference())}};
                }
                QVariantMap m{{"o", int(o.kind)},
                              {"a", int(o.align)},
                              {"v", int(o.valign)},
                              {"c", qulonglong(o.color.rgba())},
                              {"p", o.pen},
                              {"rad", o.radius},
                              {"sc", int(o.scale)},
                              {"s", s},
                              {"r", rectList(it.rect)}};
                if (o.fill.isValid()) m["f"] = qulonglong(o.fill.rgba());
                if (!it.text.isEmpty()) m["t"] = it.text;
                // (A list of lines was once written to XML as one text, empty for
                // two lines or more; it is a list of texts in both forms now.)
                if (!it.lines.isEmpty())
                    m["l"] = linesAsText ? QVariant(it.lines) : QVariant(QVariantList(it.lines.begin(), it.lines.end()));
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
                    for (const QRectF& r : bc.bars) bars << QVariant(rectList(r));
                    for (const BarcodeShape::Dot& dot : bc.dots)
                        dots << QVariant(QVariantList{dot.centre.x(), dot.centre.y(), dot.diameter, dot.hexagon});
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
    }
    return QVariantMap{{"format", "zvrpk"}, {"version", 1}, {"name", d.name()}, {"styles", styles}, {"pages", pages}};
}

QByteArray rpkOf(const QVariant& tree) { return QByteArray("ZVRPK1\n") + qCompress(QCborValue::fromVariant(tree).toCbor(), 9); }

QByteArray wholeRpk(const PageDocument& d, int first, int last) { return rpkOf(wholeTree(d, first, last)); }

void writeXmlValue(QXmlStreamWriter& x, const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::QVariantMap: {
        x.writeStartElement("m");
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) {
            x.writeStartElement("e");
            x.writeAttribute("k", it.key());
            writeXmlValue(x, it.value());
            x.writeEndElement();
        }
        x.writeEndElement();
        break;
    }
    case QMetaType::QVariantList:
        x.writeStartElement("a");
        for (const QVariant& e : v.toList()) writeXmlValue(x, e);
        x.writeEndElement();
        break;
    case QMetaType::Bool: x.writeEmptyElement(v.toBool() ? "t" : "f"); break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: x.writeTextElement("i", QString::number(v.toLongLong())); break;
    case QMetaType::Double: x.writeTextElement("d", QString::number(v.toDouble(), 'g', 17)); break;
    case QMetaType::QByteArray: x.writeTextElement("b", QString::fromLatin1(v.toByteArray().toBase64())); break;
    case QMetaType::UnknownType: x.writeEmptyElement("n"); break;
    default: x.writeTextElement("s", v.toString()); break;
    }
}

QByteArray wholeXml(const PageDocument& d, int first, int last, bool linesAsText = false) {
    QByteArray xml;
    QXmlStreamWriter x(&xml);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement("zvreport");
    writeXmlValue(x, wholeTree(d, first, last, linesAsText));
    x.writeEndElement();
    x.writeEndDocument();
    return xml;
}

// Everything a page can hold: a wrapped text, a picture, a filled box with round
// corners, a line, bar codes with and without their text, over a few pages.
const char* kEveryObject = R"(zvreport 1
page paper=A6 margins=5,5,5,5
font family="Noto Sans CJK TC" size=10
band detail height=40
  field x=0 y=0 w=30 h=5 expr=name stretch
  picture x=32 y=0 w=20 h=10 expr=photo
  box x=54 y=0 w=20 h=10 fill=#ffe0a0 radius=2 pen=0.3
  line x=0 y=12 w=80 h=0
  barcode x=0 y=14 w=40 h=12 expr=code type=code128
  barcode x=42 y=14 w=30 h=20 expr=code type=qrcode text=no
)";

class SavedReports : public SpilledPages {
protected:
    void TearDown() override {
        filefault::clear();
        PageDocument::setLargestRpkTree(0xffffffffu);
        SpilledPages::TearDown();
    }
    static PageDocument everyObject(qint64 threshold) {
        PageDocument::setSpillThreshold(threshold);
        auto c = std::make_unique<db::Cursor>("rptcur", QVector<db::FieldDef>{db::C("name", 80), db::C("code", 10)});
        for (int i = 0; i < 12; ++i) {
            c->append();
            c->setValue("name", i % 3 ? QString("客戶%1號").arg(i) : QString("很長的客戶名稱會折成好幾行文字第%1號").arg(i));
            c->setValue("code", QString("C%1").arg(i, 4, 10, QChar('0')));
        }
        c->goTop();
        QImage photo(8, 6, QImage::Format_RGB32);
        photo.fill(QColor(30, 120, 200));
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        photo.save(&buf, "PNG");
        RenderOptions options;
        options.variables = {{"photo", png}};
        RenderResult r;
        PageDocument d =
            PageDocument::render(std::make_shared<const Report>(parseLayout(kEveryObject, "every.rpt")), *c, options, &r);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return d;
    }
    static void put(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Written page by page, the files are byte for byte those of the whole tree, for every
// page or a range, from pages in memory, in the spill file, or read from a file.
TEST_F(SavedReports, AreTheBytesOfTheWholeTreeWrittenAtOnce) {
    env().set("_xtemppath", temp.path());
    const PageDocument objects = everyObject(qint64(1) << 40);
    ASSERT_GE(objects.pageCount(), 3);
    const PageDocument spilled = rendered(8 * 1024);
    QString error;
    ASSERT_TRUE(spilled.saveRpk(written("spilled.rpk"), &error));
    const auto reopened = PageDocument::loadRpk(written("spilled.rpk"), &error);
    ASSERT_TRUE(reopened) << error.toStdString();
    const std::pair<const char*, const PageDocument*> documents[] = {
        {"objects", &objects}, {"spilled", &spilled}, {"reopened", &*reopened}};
    for (const auto& [name, d] : documents)
        for (const auto& [first, last] : {std::pair{0, 0}, std::pair{2, 3}, std::pair{40, 50}}) {
            const QString at = QStringLiteral("%1 %2-%3").arg(name).arg(first).arg(last);
            ASSERT_TRUE(d->saveRpk(written("d.rpk"), &error, first, last)) << error.toStdString();
            EXPECT_EQ(read(written("d.rpk")), wholeRpk(*d, first, last)) << at.toStdString();
            ASSERT_TRUE(d->saveXml(written("d.xml"), &error, first, last)) << error.toStdString();
            EXPECT_EQ(read(written("d.xml")), wholeXml(*d, first, last)) << at.toStdString();
        }
}

// Files written the old way, and long ones written now, open as the document that
// wrote them, their pages spilled as they are read.
TEST_F(SavedReports, OpenAsTheDocumentThatWroteThem) {
    env().set("_xtemppath", temp.path());
    const PageDocument objects = everyObject(qint64(1) << 40);
    const PageDocument spilled = rendered(8 * 1024);
    QString error;
    put(written("old.rpk"), wholeRpk(objects, 0, 0));
    put(written("old.xml"), wholeXml(objects, 0, 0));
    // Every customer's name fits one line.
    put(written("oldlines.xml"), wholeXml(spilled, 0, 0, true));
    ASSERT_NE(read(written("oldlines.xml")), wholeXml(spilled, 0, 0));
    ASSERT_TRUE(spilled.saveRpk(written("new.rpk"), &error)) << error.toStdString();
    ASSERT_TRUE(spilled.saveXml(written("new.xml"), &error)) << error.toStdString();
    const std::pair<const char*, const PageDocument*> files[] = {
        {"old.rpk", &objects}, {"old.xml", &objects}, {"oldlines.xml", &spilled}, {"new.rpk", &spilled}, {"new.xml", &spilled}};
    for (const auto& [name, source] : files) {
        const QString path = written(name);
        const auto d = path.endsWith("xml") ? PageDocument::loadXml(path, &error) : PageDocument::loadRpk(path, &error);
        ASSERT_TRUE(d) << name << ": " << error.toStdString();
        ASSERT_EQ(d->pageCount(), source->pageCount()) << name;
        for (int i = 0; i < source->pageCount(); ++i) ASSERT_EQ(d->texts(i), source->texts(i)) << name << " " << i;
        for (int i : {0, 2, source->pageCount() - 1}) EXPECT_EQ(d->image(i, 72), source->image(i, 72)) << name << " " << i;
        EXPECT_EQ(wholeRpk(*d, 0, 0), wholeRpk(*source, 0, 0)) << name;
    }

    // Pages of another size among the others keep each its own.
    QVariantMap tree = wholeTree(spilled, 0, 0).toMap();
    QVariantList pages = tree["pages"].toList();
    for (int i = 0; i < pages.size(); i += 3) {
        QVariantMap p = pages[i].toMap();
        std::swap(p["w"], p["h"]);
        pages[i] = p;
    }
    tree["pages"] = pages;
    put(written("sizes.rpk"), rpkOf(tree));
    const auto sized = PageDocument::loadRpk(written("sizes.rpk"), &error);
    ASSERT_TRUE(sized) << error.toStdString();
    for (int i = 0; i < pages.size(); ++i) {
        const QVariantMap p = pages[i].toMap();
        ASSERT_EQ(sized->pageSize(i), QSizeF(p["w"].toDouble(), p["h"].toDouble())) << i;
    }
    EXPECT_EQ(wholeRpk(*sized, 0, 0), rpkOf(tree));
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
}

// A file cut short or damaged anywhere is refused with what it is, and nothing else
// is made of it.
TEST_F(SavedReports, CutOrDamagedFilesAreRefused) {
    const PageDocument d = rendered(qint64(1) << 40);
    QString error;
    ASSERT_TRUE(d.saveRpk(written("whole.rpk"), &error));
    ASSERT_TRUE(d.saveXml(written("whole.xml"), &error));
    const QByteArray rpk = read(written("whole.rpk")), xml = read(written("whole.xml"));
    QByteArray flipped = rpk;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x5a);
    // The first item of the first page naming a style far past any the pages made.
    QVariantMap tree = wholeTree(d, 1, 1).toMap(), page = tree["pages"].toList()[0].toMap();
    QVariantList bands = page["bands"].toList();
    QVariantMap band = bands[0].toMap();
    QVariantList items = band["items"].toList();
    QVariantMap item = items[0].toMap();
    item["s"] = 1000000000;
    items[0] = item;
    band["items"] = items;
    bands[0] = band;
    page["bands"] = bands;
    tree["pages"] = QVariantList{page};
    QByteArray styleXml;
    QXmlStreamWriter x(&styleXml);
    x.writeStartElement("zvreport");
    writeXmlValue(x, tree);
    x.writeEndElement();
    const QString damaged = QStringLiteral("the file is damaged"),
                  notReport = QStringLiteral("not a report file of this program");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString says;
    };
    const Case cases[] = {
        {"empty.rpk", {}, notReport},
        {"other.rpk", xml, notReport},
        {"mark.rpk", rpk.left(7), damaged},
        {"length.rpk", rpk.left(11), damaged},
        {"half.rpk", rpk.left(rpk.size() / 2), damaged},
        {"checksum.rpk", rpk.left(rpk.size() - 1), damaged},
        {"flipped.rpk", flipped, damaged},
        {"tree.rpk", QByteArray("ZVRPK1\n") + qCompress(QCborValue(QCborArray{1, 2}).toCbor(), 9), notReport},
        {"style.rpk", QByteArray("ZVRPK1\n") + qCompress(QCborValue::fromVariant(tree).toCbor(), 9), damaged},
        {"empty.xml", {}, notReport},
        {"style.xml", styleXml, damaged},
        {"half.xml", xml.left(xml.size() / 2), notReport},
        {"other.xml", rpk, notReport},
        {"tree.xml", "<?xml version=\"1.0\"?><zvreport><a><i>1</i></a></zvreport>", notReport},
    };
    for (const Case& c : cases) {
        const QString path = written(c.name);
        put(path, c.bytes);
        const auto opened = path.endsWith("xml") ? PageDocument::loadXml(path, &error) : PageDocument::loadRpk(path, &error);
        EXPECT_FALSE(opened) << c.name;
        EXPECT_TRUE(error.startsWith(path + ": " + c.says)) << c.name << ": " << error.toStdString();
    }
}

// ---------------------------------------------------------------- the text document

// The entries of a zip in the order they stand, each inflated; `stored` the names of
// those kept uncompressed. Empty when the file is not a whole zip.
QVector<std::pair<QString, QByteArray>> unzipped(const QByteArray& zip, QStringList* stored) {
    auto le = [&zip](qsizetype at, int bytes) {
        quint32 v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | quint8(zip[at + i]);
        return v;
    };
    QVector<std::pair<QString, QByteArray>> entries;
    qsizetype at = 0;
    while (at + 30 <= zip.size() && le(at, 4) == 0x04034b50) {
        const quint32 method = le(at + 8, 2), crc = le(at + 14, 4), packed = le(at + 18, 4), size = le(at + 22, 4);
        const quint32 nameLength = le(at + 26, 2), extra = le(at + 28, 2);
        const QString name = QString::fromUtf8(zip.mid(at + 30, nameLength));
        const QByteArray data = zip.mid(at + 30 + nameLength + extra, packed);
        QByteArray plain(qsizetype(size), '\0');
        if (method == 0) {
            plain = data;
            *stored << name;
        } else {
            z_stream z{};
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
            z.avail_in = uInt(data.size());
            z.next_out = reinterpret_cast<Bytef*>(plain.data());
            z.avail_out = uInt(plain.size());
            const int rc = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            if (rc != Z_STREAM_END || z.avail_out != 0) return {};
        }
        if (crc32(0, reinterpret_cast<const Bytef*>(plain.constData()), uInt(plain.size())) != crc) return {};
        entries << std::pair{name, plain};
        at += 30 + nameLength + extra + packed;
    }
    if (at + 4 > zip.size() || le(at, 4) != 0x02014b50) return {};  // the directory follows the entries
    return entries;
}

// A table of the document as a reader sees it: its rows' cells (text, bold).
struct ReadTable {
    bool newPage = false;
    int columns = 0;
    QVector<QVector<std::pair<QString, bool>>> rows;
};

QVector<ReadTable> tablesOf(const QByteArray& content) {
    QXmlStreamReader x(content);
    QSet<QString> bold, newPage;
    QVector<ReadTable> tables;
    QString style, cell;
    bool inCell = false, boldCell = false, firstLine = true;
    while (!x.atEnd()) {
        x.readNext();
        const QStringView name = x.qualifiedName();
        const QXmlStreamAttributes a = x.attributes();
        if (x.isStartElement()) {
            if (name == u"style:style") style = a.value("style:name").toString();
            else if (name == u"style:text-properties" && a.value("fo:font-weight") == u"bold") bold << style;
            else if (name == u"style:table-properties" && a.value("fo:break-before") == u"page") newPage << style;
            else if (name == u"table:table") tables << ReadTable{newPage.contains(a.value("table:style-name").toString()), 0, {}};
            else if (name == u"table:table-column")
                tables.last().columns += std::max(1, a.value("table:number-columns-repeated").toInt());
            else if (name == u"table:table-row") tables.last().rows << QVector<std::pair<QString, bool>>();
            else if (name == u"table:table-cell") {
                inCell = true;
                cell.clear();
                boldCell = false;
                firstLine = true;
            } else if (name == u"text:p" && inCell) {
                if (!firstLine) cell += '\n';
                firstLine = false;
                boldCell = boldCell || bold.contains(a.value("text:style-name").toString());
            } else if (name == u"text:s") cell += QString(std::max(1, a.value("text:c").toInt()), ' ');
            else if (name == u"text:tab") cell += '\t';
        } else if (x.isCharacters() && inCell) {
            cell += x.text();
        } else if (x.isEndElement() && name == u"table:table-cell") {
            tables.last().rows.last() << std::pair{cell, boldCell};
            inCell = false;
        }
    }
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return tables;
}

// A page's texts as rows (those within 1.5 mm of a row's top) of cells (text, bold)
// from the left.
QVector<QVector<std::pair<QString, bool>>> pageRows(const Page& p) {
    struct Text {
        double top, left;
        QString text;
        bool bold;
    };
    QVector<Text> texts;
    for (const PlacedBand& b : p.bands)
        for (const Item& it : b.items) {
            const QString t = (it.lines.isEmpty() ? it.text : it.lines.join('\n')).trimmed();
            if ((it.def->kind == ObjectKind::Text || it.def->kind == ObjectKind::Field) && !t.isEmpty())
                texts << Text{it.rect.top(), it.rect.left(), t, it.style->font.bold()};
        }
    std::stable_sort(texts.begin(), texts.end(), [](const Text& a, const Text& b) { return a.top < b.top; });
    QVector<QVector<Text>> rows;
    for (const Text& t : texts) {
        if (rows.isEmpty() || t.top - rows.last().first().top > 150) rows << QVector<Text>();
        rows.last() << t;
    }
    QVector<QVector<std::pair<QString, bool>>> cells;
    for (QVector<Text>& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const Text& a, const Text& b) { return a.left < b.left; });
        cells << QVector<std::pair<QString, bool>>();
        for (const Text& t : row) cells.last() << std::pair{t.text, t.bold};
    }
    return cells;
}

// The document reads back as one table a page, every page's texts in their rows and
// columns with their bold marks, every table after the first on a page of its own;
// the zip's first entry is its kind, uncompressed.
TEST_F(SavedReports, ATextDocumentHoldsEveryPagesCellsAsItsTables) {
    env().set("_xtemppath", temp.path());
    // One text of the customer list made to hold what a document's text must mark
    // (the spaces a reader would fold, a tab, the characters of markup).
    const PageDocument customers = rendered(8 * 1024);
    QVariantMap tree = wholeTree(customers, 0, 0).toMap();
    QVariantList pages = tree["pages"].toList();
    QVariantMap page = pages[1].toMap();
    QVariantList bands = page["bands"].toList();
    QVariantMap band = bands.last().toMap();
    QVariantList items = band["items"].toList();
    QVariantMap item = items[0].toMap();
    ASSERT_TRUE(item.contains("t"));
    item["t"] = QStringLiteral("  A  B & <c> \"d\"\te  f ");
    items[0] = item;
    band["items"] = items;
    bands.last() = band;
    page["bands"] = bands;
    pages[1] = page;
    tree["pages"] = pages;
    QByteArray xml;
    {
        QXmlStreamWriter x(&xml);
        x.writeStartElement("zvreport");
        writeXmlValue(x, tree);
        x.writeEndElement();
    }
    put(written("marked.xml"), xml);
    QString error;
    const auto marked = PageDocument::loadXml(written("marked.xml"), &error);
    ASSERT_TRUE(marked) << error.toStdString();
    ASSERT_TRUE(marked->texts(1).contains(QStringLiteral("  A  B & <c> \"d\"\te  f ")))
        << marked->texts(1).join('|').toStdString();

    // Wrapped names (a cell of several lines) over a few pages, and the customer list
    // spilled, whole and in a range.
    const PageDocument objects = everyObject(qint64(1) << 40);
    const struct {
        const char* name;
        const PageDocument* d;
        int first, last;
    } cases[] = {{"objects", &objects, 0, 0}, {"marked", &*marked, 0, 0}, {"range", &*marked, 2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = written(QStringLiteral("%1.odt").arg(c.name));
        ASSERT_TRUE(c.d->writeOdt(path, &error, c.first, c.last)) << error.toStdString();
        QStringList stored;
        const auto entries = unzipped(read(path), &stored);
        ASSERT_EQ(entries.size(), 4);
        EXPECT_EQ(entries[0], std::pair(QStringLiteral("mimetype"), QByteArray("application/vnd.oasis.opendocument.text")));
        EXPECT_EQ(stored, (QStringList{"mimetype", "META-INF/manifest.xml"}));
        EXPECT_EQ(entries[3].first, QStringLiteral("content.xml"));
        const QVector<ReadTable> tables = tablesOf(entries[3].second);
        int t = 0;
        for (int i = 0; i < c.d->pageCount(); ++i) {
            const Page p = c.d->page(i);
            if (c.first > 0 && (p.number < c.first || p.number > c.last)) continue;
            const auto rows = pageRows(p);
            if (rows.isEmpty()) continue;
            ASSERT_LT(t, tables.size()) << i;
            const ReadTable& table = tables[t];
            EXPECT_EQ(table.newPage, t > 0) << i;
            QVector<QVector<std::pair<QString, bool>>> filled;
            for (const auto& row : table.rows) {
                EXPECT_EQ(row.size(), table.columns) << i;
                filled << QVector<std::pair<QString, bool>>();
                for (const auto& cell : row)
                    if (!cell.first.isEmpty()) filled.last() << cell;
            }
            EXPECT_EQ(filled, rows) << "page " << i;
            ++t;
        }
        EXPECT_EQ(t, tables.size());
        EXPECT_GT(t, c.first > 0 ? 2 : 3);
    }
    if (QFile::exists("/usr/bin/unzip")) {
        EXPECT_EQ(QProcess::execute("/usr/bin/unzip", {"-tqq", written("marked.odt")}), 0);
    }

    // A disk that fills in the middle of the body or at its very last byte (the zip's
    // directory) fails the conversion and keeps the old file of the name.
    const qint64 whole = QFileInfo(written("marked.odt")).size();
    QDir(out.path()).removeRecursively();
    QDir().mkpath(out.path());
    for (const qint64 allowed : {whole / 2, whole - 1}) {
        const QString path = written("full.odt");
        put(path, "before");
        filefault::fillDisk(out.path(), allowed);
        EXPECT_FALSE(marked->writeOdt(path, &error)) << allowed;
        filefault::clear();
        EXPECT_EQ(error, path + ": " + diskFullText()) << allowed;
        EXPECT_EQ(read(path), QByteArray("before")) << allowed;
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"full.odt"}) << allowed;
    }
}

// 取消 during a save or a conversion, however far it came, leaves the file of that
// name as it was and nothing beside it; every writer of the preview's 轉檔 shows the
// progress window to be canceled from.
TEST_F(SavedReports, ACanceledSaveOrConversionKeepsTheOldFile) {
    const PageDocument d = rendered(qint64(1) << 40);
    for (const auto& [ext, write] : kWriters) {
        const QString name = QStringLiteral("canceled.") + ext;
        const QString path = written(name);
        put(path, "before");
        test::CancelWhenShown cancel;
        QString error;
        bool saved = true;
        // The clerk's 取消 on the window the work showed; the writer then gives up at
        // its next look, whatever part of the file it has made.
        EXPECT_EQ(runSliced("save",
                            [&, write = write](LongWork& w) {
                                QElapsedTimer limit;
                                limit.start();
                                while (!w.canceled() && limit.elapsed() < 5000) w.step();
                                saved = (d.*write)(path, &error, 0, 0);
                            }),
                  WorkEnd::Canceled)
            << ext;
        EXPECT_EQ(cancel.caption, QStringLiteral("取消")) << ext;
        EXPECT_FALSE(saved) << ext;
        EXPECT_EQ(error, path + ": 已取消") << ext;
        EXPECT_EQ(read(path), QByteArray("before")) << ext;
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name}) << ext;
        QFile::remove(path);
    }
}

// Opening a long file stops at the clerk's 取消 with no document made of it, and its
// pages read so far leave nothing in the temp folder.
TEST_F(SavedReports, ACanceledOpenMakesNoDocument) {
    env().set("_xtemppath", temp.path());
    const PageDocument d = rendered(8 * 1024);
    QString error;
    ASSERT_TRUE(d.saveRpk(written("long.rpk"), &error)) << error.toStdString();
    ASSERT_TRUE(d.saveXml(written("long.xml"), &error)) << error.toStdString();
    for (const char* name : {"long.rpk", "long.xml"}) {
        const QString path = written(name);
        test::CancelWhenShown cancel;
        std::optional<PageDocument> opened;
        EXPECT_EQ(runSliced("open",
                            [&](LongWork&) {
                                opened = QString(name).endsWith("xml") ? PageDocument::loadXml(path, &error)
                                                                       : PageDocument::loadRpk(path, &error);
                            }),
                  WorkEnd::Canceled);
        EXPECT_FALSE(opened) << name;
        EXPECT_EQ(error, path + ": 已取消") << name;
    }
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
}

// A report whose tree would not fit the length in front of a portable file is
// refused, not written with a wrong length; one that just fits is written.
TEST_F(SavedReports, AnRpkTreeLongerThanItsLengthCanSayIsRefused) {
    const PageDocument d = rendered(qint64(1) << 40);
    const quint64 tree = quint64(QCborValue::fromVariant(wholeTree(d, 0, 0)).toCbor().size());
    const QString path = written("large.rpk");
    QString error;
    PageDocument::setLargestRpkTree(tree - 1);
    EXPECT_FALSE(d.saveRpk(path, &error));
    EXPECT_EQ(error, path + ": 報表超過4GB，無法存成RPK檔");
    EXPECT_FALSE(QFile::exists(path));
    PageDocument::setLargestRpkTree(tree);
    EXPECT_TRUE(d.saveRpk(path, &error)) << error.toStdString();
    PageDocument::setLargestRpkTree(0xffffffffu);
    EXPECT_EQ(read(path), wholeRpk(d, 0, 0));
}

// A file that cannot be written whole fails with its cause and leaves the file of that
// name as it was, or none.
TEST_F(SavedReports, AFailedWriteLeavesNoFile) {
    const PageDocument d = rendered(qint64(1) << 40);
    QString error;
    // The writers whose bytes go through the program's own file writes (the PDF and
    // the workbook are written by their libraries).
    for (const auto& [ext, write] : kWriters) {
        if (QString(ext) == "pdf" || QString(ext) == "xlsx") continue;
        const QString name = QStringLiteral("full.") + ext;
        const QString path = written(name);
        put(path, "before");
        filefault::fillDisk(out.path(), 2048);
        EXPECT_FALSE((d.*write)(path, &error, 0, 0)) << ext;
        filefault::clear();
        EXPECT_EQ(error, path + ": " + diskFullText()) << ext;
        EXPECT_EQ(read(path), QByteArray("before")) << ext;
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{name}) << ext;
        QFile::remove(path);
    }
    const QString nowhere = written("missing/report.rpk");
    EXPECT_FALSE(d.saveRpk(nowhere, &error));
    EXPECT_TRUE(error.startsWith(nowhere + ": ")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(nowhere));
}

}  // namespace
