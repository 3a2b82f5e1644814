#include "searchablefont.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QMap>
#include <QRawFont>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

#include <mutex>

#include <malloc.h>

namespace zv::report {

namespace {

// The radical blocks: CJK Radicals Supplement and Kangxi Radicals.
bool isRadical(uint uc) { return uc >= 0x2E80 && uc <= 0x2FDF; }

quint16 u16(const QByteArray& b, qsizetype at) {
    return at + 2 <= b.size() ? qFromBigEndian<quint16>(b.constData() + at) : 0;
}
quint32 u32(const QByteArray& b, qsizetype at) {
    return at + 4 <= b.size() ? qFromBigEndian<quint32>(b.constData() + at) : 0;
}
void put16(QByteArray& b, quint16 v) {
    char c[2];
    qToBigEndian(v, c);
    b.append(c, 2);
}
void put32(QByteArray& b, quint32 v) {
    char c[4];
    qToBigEndian(v, c);
    b.append(c, 4);
}

// The Unicode map of a cmap table, from its format 12 subtable, else its format 4 one.
QMap<uint, quint32> readCmap(const QByteArray& cmap) {
    QMap<uint, quint32> map;
    const int count = u16(cmap, 2);
    qsizetype format4 = -1, format12 = -1;
    for (int i = 0; i < count; ++i) {
        const quint16 platform = u16(cmap, 4 + 8 * i), encoding = u16(cmap, 6 + 8 * i);
        const quint32 offset = u32(cmap, 8 + 8 * i);
        const quint16 format = u16(cmap, offset);
        if (format == 12 && (platform == 0 || (platform == 3 && encoding == 10))) format12 = offset;
        if (format == 4 && (platform == 0 || (platform == 3 && encoding == 1))) format4 = offset;
    }
    if (format12 >= 0) {
        const quint32 groups = u32(cmap, format12 + 12);
        for (quint32 g = 0; g < groups; ++g) {
            const qsizetype at = format12 + 16 + 12 * qsizetype(g);
            const quint32 first = u32(cmap, at), last = u32(cmap, at + 4), glyph = u32(cmap, at + 8);
            if (last < first || last > 0x10FFFF) return {};
            for (quint32 uc = first; uc <= last; ++uc) map.insert(uc, glyph + (uc - first));
        }
        return map;
    }
    if (format4 >= 0) {
        const int segments = u16(cmap, format4 + 6) / 2;
        const qsizetype ends = format4 + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                        ranges = deltas + 2 * segments;
        for (int s = 0; s < segments; ++s) {
            const quint16 end = u16(cmap, ends + 2 * s), start = u16(cmap, starts + 2 * s);
            const quint16 delta = u16(cmap, deltas + 2 * s), range = u16(cmap, ranges + 2 * s);
            for (uint uc = start; uc <= end && uc != 0xFFFF; ++uc) {
                quint16 glyph = 0;
                if (range == 0) glyph = quint16(uc + delta);
                else if (const quint16 g = u16(cmap, ranges + 2 * s + range + 2 * (uc - start)); g != 0) glyph = quint16(g + delta);
                if (glyph != 0) map.insert(uc, glyph);
            }
        }
    }
    return map;
}

// A cmap of one format 12 subtable, named as Unicode full repertoire and as Windows
// full Unicode (without the first, FreeType makes up a map of its own for CFF fonts).
QByteArray writeCmap(const QMap<uint, quint32>& map) {
    struct Group {
        quint32 first, last, glyph;
    };
    QVector<Group> groups;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!groups.isEmpty() && groups.back().last + 1 == it.key() && groups.back().glyph + (it.key() - groups.back().first) == it.value())
            groups.back().last = it.key();
        else
            groups.push_back({it.key(), it.key(), it.value()});
    }
    QByteArray b;
    put16(b, 0);
    put16(b, 2);
    put16(b, 0);
    put16(b, 4);
    put32(b, 20);
    put16(b, 3);
    put16(b, 10);
    put32(b, 20);
    put16(b, 12);
    put16(b, 0);
    put32(b, quint32(16 + 12 * groups.size()));
    put32(b, 0);
    put32(b, quint32(groups.size()));
    for (const Group& g : groups) {
        put32(b, g.first);
        put32(b, g.last);
        put32(b, g.glyph);
    }
    return b;
}

// A name table of the family, style and PostScript names (Windows, UTF-16BE).
QByteArray writeName(const QString& family, const QString& style) {
    const QString postscript = QString(family + "-" + style).remove(' ');
    const QList<std::pair<int, QString>> names{{1, family}, {2, style}, {4, family + " " + style}, {6, postscript}};
    QByteArray strings;
    QByteArray b;
    put16(b, 0);
    put16(b, quint16(names.size()));
    put16(b, quint16(6 + 12 * names.size()));
    for (const auto& [id, text] : names) {
        QByteArray utf16;
        for (const QChar c : text) put16(utf16, c.unicode());
        put16(b, 3);
        put16(b, 1);
        put16(b, 0x409);
        put16(b, quint16(id));
        put16(b, quint16(utf16.size()));
        put16(b, quint16(strings.size()));
        strings += utf16;
    }
    return b + strings;
}

quint32 checksum(const QByteArray& t) {
    quint32 sum = 0;
    QByteArray padded = t;
    while (padded.size() % 4) padded.append('\0');
    for (qsizetype i = 0; i < padded.size(); i += 4) sum += u32(padded, i);
    return sum;
}

// The font file of a set of tables.
QByteArray writeSfnt(const QMap<QByteArray, QByteArray>& tables) {
    const int n = int(tables.size());
    int power = 1, log = 0;
    while (power * 2 <= n) power *= 2, ++log;
    QByteArray b;
    put32(b, tables.contains("CFF ") ? 0x4F54544F : 0x00010000);
    put16(b, quint16(n));
    put16(b, quint16(power * 16));
    put16(b, quint16(log));
    put16(b, quint16(n * 16 - power * 16));
    quint32 offset = quint32(12 + 16 * n);
    QByteArray body;
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        b.append(it.key());
        put32(b, checksum(it.value()));
        put32(b, offset + quint32(body.size()));
        put32(b, quint32(it.value().size()));
        body += it.value();
        while (body.size() % 4) body.append('\0');
    }
    return b + body;
}

// Every table a report font may carry.
const char* const kTables[] = {"BASE", "CFF ", "CFF2", "DSIG", "GDEF", "GPOS", "GSUB", "OS/2", "VORG", "cmap", "cvt ",
                               "fpgm", "gasp", "glyf", "head", "hhea", "hmtx", "kern", "loca", "maxp", "name", "post",
                               "prep", "vhea", "vmtx"};

// The copy's file in the program's cache folder, named after the font it is made
// from: its family, style, header and character map (which the copy changes) and
// the version of the copy's making.
QString cachedCopy(const QRawFont& raw, const QString& family, const QString& style, const QByteArray& cmap) {
    QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty()) cache = QDir::tempPath();
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QByteArrayView("searchable copy 2"));
    h.addData(raw.fontTable("head"));
    h.addData(cmap);
    return cache + "/fonts/" + QString(family + style).remove(' ') + "-" + h.result().toHex().left(16) + ".otf";
}

// The copy's family once the font database knows the file; "" when it cannot.
QString registered(const QString& path, const QString& family) {
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return families.contains(family) ? family : QString();
}

QString makeSearchable(const QFont& font) {
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) return {};
    const QByteArray cmap = raw.fontTable("cmap");
    const QString family = "ZV Searchable " + raw.familyName();
    const QString style = raw.weight() >= QFont::Bold ? "Bold" : "Regular";
    // A copy made by an earlier run is used as it is: making one copies every table
    // of the font (tens of megabytes for a CJK font).
    const QString path = cachedCopy(raw, family, style, cmap);
    if (QFile::exists(path))
        if (const QString f = registered(path, family); !f.isEmpty()) return f;
    QMap<uint, quint32> map = readCmap(cmap);
    if (map.isEmpty()) return {};
    // The radicals that share a glyph with a character above them go.
    QHash<quint32, int> users;
    for (auto it = map.begin(); it != map.end(); ++it)
        if (!isRadical(it.key())) ++users[it.value()];
    bool shared = false;
    for (auto it = map.begin(); it != map.end();) {
        if (isRadical(it.key()) && users.contains(it.value())) {
            it = map.erase(it);
            shared = true;
        } else {
            ++it;
        }
    }
    if (!shared) return {};
    {
        QMap<QByteArray, QByteArray> tables;
        for (const char* tag : kTables)
            if (const QByteArray t = raw.fontTable(tag); !t.isEmpty()) tables.insert(tag, t);
        tables["cmap"] = writeCmap(map);
        tables["name"] = writeName(family, style);
        const QByteArray file = writeSfnt(tables);
        // One file per font and version of this copy, kept between runs.
        QDir().mkpath(QFileInfo(path).path());
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.commit()) return {};
    }
    return registered(path, family);
}

}  // namespace

QString searchableFamily(const QFont& font) {
    static std::mutex lock;
    static QHash<QString, QString> made;   // family and weight -> the copy's family, or ""
    const std::lock_guard guard(lock);
    const QString key = font.family() + "/" + QString::number(font.bold() ? 1 : 0);
    auto it = made.find(key);
    if (it == made.end()) {
        it = made.insert(key, makeSearchable(font));
        // What the making read and wrote is freed: the heap gives it back rather than
        // keep it for later blocks (it keeps up to 128 MB otherwise).
        malloc_trim(0);
    }
    return it->isEmpty() ? font.family() : *it;
}

}  // namespace zv::report
