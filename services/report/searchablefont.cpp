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

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <malloc.h>

namespace zv::report {

namespace {

// The radical blocks: CJK Radicals Supplement and Kangxi Radicals.
bool isRadical(uint uc) { return uc >= 0x2E80 && uc <= 0x2FDF; }

quint16 u16(const QByteArray& b, qsizetype at) { return at + 2 <= b.size() ? qFromBigEndian<quint16>(b.constData() + at) : 0; }
quint32 u32(const QByteArray& b, qsizetype at) { return at + 4 <= b.size() ? qFromBigEndian<quint32>(b.constData() + at) : 0; }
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
                else if (const quint16 g = u16(cmap, ranges + 2 * s + range + 2 * (uc - start)); g != 0)
                    glyph = quint16(g + delta);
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
        if (!groups.isEmpty() && groups.back().last + 1 == it.key() &&
            groups.back().glyph + (it.key() - groups.back().first) == it.value())
            groups.back().last = it.key();
        else groups.push_back({it.key(), it.key(), it.value()});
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

// A table's checksum: its big-endian words summed, the last one padded with zeros;
// the table may come in pieces of any length.
class Checksum {
public:
    void add(QByteArrayView piece) {
        const char* d = piece.data();
        qsizetype n = piece.size();
        while (have_ > 0 && n > 0) takeByte(*d++), --n;
        for (; n >= 4; d += 4, n -= 4) sum_ += qFromBigEndian<quint32>(d);
        while (n > 0) takeByte(*d++), --n;
    }
    quint32 value() const {
        if (have_ == 0) return sum_;
        char last[4] = {};
        std::memcpy(last, word_, size_t(have_));
        return sum_ + qFromBigEndian<quint32>(last);
    }

private:
    void takeByte(char c) {
        word_[have_++] = c;
        if (have_ == 4) sum_ += qFromBigEndian<quint32>(word_), have_ = 0;
    }
    quint32 sum_ = 0;
    char word_[4] = {};
    int have_ = 0;
};

// Hands the bytes of the table `tag` to `take` in pieces (none for a table the font
// lacks); false when reading or `take` fails.
using PieceTaker = std::function<bool(QByteArrayView)>;
using TableReader = std::function<bool(const QByteArray& tag, const PieceTaker& take)>;

// Writes the font file of the tables `tags` names (in that order, absent ones left
// out), each read twice: once for the length and checksum the file's directory
// gives it, once more to write it. Tables pass in pieces, so the font is never held
// whole (a CJK font's outlines are tens of megabytes).
bool writeSfnt(QIODevice& out, const QList<QByteArray>& tags, const TableReader& table) {
    struct Entry {
        QByteArray tag;
        quint32 checksum, length;
    };
    QList<Entry> entries;
    for (const QByteArray& tag : tags) {
        Checksum sum;
        qint64 length = 0;
        if (!table(tag, [&](QByteArrayView piece) {
                sum.add(piece);
                length += piece.size();
                return true;
            }))
            return false;
        if (length > 0) entries.push_back({tag, sum.value(), quint32(length)});
    }
    const int n = int(entries.size());
    int power = 1, log = 0;
    while (power * 2 <= n) power *= 2, ++log;
    const bool cff = std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.tag == "CFF "; });
    QByteArray head;
    put32(head, cff ? 0x4F54544F : 0x00010000);
    put16(head, quint16(n));
    put16(head, quint16(power * 16));
    put16(head, quint16(log));
    put16(head, quint16(n * 16 - power * 16));
    quint32 offset = quint32(12 + 16 * n);
    for (const Entry& e : entries) {
        head.append(e.tag);
        put32(head, e.checksum);
        put32(head, offset);
        put32(head, e.length);
        offset += (e.length + 3) & ~3u;
    }
    if (out.write(head) != head.size()) return false;
    static const char padding[4] = {};
    for (const Entry& e : entries) {
        qint64 length = 0;
        const bool written = table(e.tag, [&](QByteArrayView piece) {
            length += piece.size();
            return out.write(piece.data(), piece.size()) == piece.size();
        });
        if (!written || length != e.length) return false;
        if (const qint64 pad = (4 - e.length % 4) % 4; pad && out.write(padding, pad) != pad) return false;
    }
    return true;
}

// The tables of a font read straight from its file, a piece at a time: reading a
// table through the font engine copies it whole, and the engine's mapping of the
// file keeps every page it read in the program's memory.
class FontFile {
public:
    // The file the font database drew `raw` from: among the files fontconfig lists
    // for its family, the face whose header and character map are the font's own.
    bool open(const QRawFont& raw, const QByteArray& head, const QByteArray& cmap) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(raw.familyName().toUtf8().constData()));
        FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
        FcFontSet* fonts = FcFontList(nullptr, pattern, wanted);
        bool found = false;
        for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
            FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
            found = openFace(QString::fromUtf8(reinterpret_cast<const char*>(file)), index & 0xFFFF) && whole("head") == head &&
                    whole("cmap") == cmap;
        }
        if (fonts) FcFontSetDestroy(fonts);
        FcObjectSetDestroy(wanted);
        FcPatternDestroy(pattern);
        if (!found) tables_.clear();
        return found;
    }

    bool read(const QByteArray& tag, const PieceTaker& take) {
        const auto it = tables_.constFind(tag);
        if (it == tables_.cend()) return true;
        QByteArray piece;
        for (qint64 at = 0; at < it->second;) {
            const qint64 n = std::min<qint64>(kPiece, it->second - at);
            piece.resize(n);
            if (!file_.seek(it->first + at) || file_.read(piece.data(), n) != n || !take(piece)) return false;
            at += n;
        }
        return true;
    }

private:
    static constexpr qint64 kPiece = 256 * 1024;

    QByteArray whole(const QByteArray& tag) {
        QByteArray t;
        read(tag, [&t](QByteArrayView piece) {
            t.append(piece);
            return true;
        });
        return t;
    }
    // The table directory of face `index` of a font file or collection.
    bool openFace(const QString& path, int index) {
        tables_.clear();
        file_.close();
        file_.setFileName(path);
        if (!file_.open(QIODevice::ReadOnly)) return false;
        const QByteArray start = file_.read(12 + 4 * qint64(index + 1));
        qint64 face = 0;
        if (start.startsWith("ttcf")) {
            if (index >= int(u32(start, 8))) return false;
            face = u32(start, 12 + 4 * index);
        } else if (index != 0) {
            return false;
        }
        if (!file_.seek(face)) return false;
        const QByteArray offsets = file_.read(12);
        const int count = u16(offsets, 4);
        const QByteArray records = file_.read(16 * qint64(count));
        if (offsets.size() != 12 || records.size() != 16 * count) return false;
        for (int i = 0; i < count; ++i)
            tables_.insert(records.mid(16 * i, 4), {u32(records, 16 * i + 8), u32(records, 16 * i + 12)});
        return file_.size() > 0;
    }

    QFile file_;
    QHash<QByteArray, std::pair<qint64, qint64>> tables_;  // tag -> offset, length
};

// Every table a report font may carry.
const char* const kTables[] = {"BASE", "CFF ", "CFF2", "DSIG", "GDEF", "GPOS", "GSUB", "OS/2", "VORG",
                               "cmap", "cvt ", "fpgm", "gasp", "glyf", "head", "hhea", "hmtx", "kern",
                               "loca", "maxp", "name", "post", "prep", "vhea", "vmtx"};

// The copy's file in `folder`, named after the font it is made from: its family,
// style, header and character map (which the copy changes) and the version of the
// copy's making.
QString copyPath(const QString& folder, const QRawFont& raw, const QString& family, const QString& style,
                 const QByteArray& cmap) {
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QByteArrayView("searchable copy 2"));
    h.addData(raw.fontTable("head"));
    h.addData(cmap);
    return folder + "/" + QString(family + style).remove(' ') + "-" + h.result().toHex().left(16) + ".otf";
}

QString copyFamily(const QRawFont& raw) { return "ZV Searchable " + raw.familyName(); }

// The copy's family once the font database knows the file; "" when it cannot.
QString registered(const QString& path, const QString& family) {
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return families.contains(family) ? family : QString();
}

}  // namespace

QString searchableCopy(const QFont& font, const QString& folder) {
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) return {};
    const QByteArray cmap = raw.fontTable("cmap");
    const QString family = copyFamily(raw);
    const QString style = raw.weight() >= QFont::Bold ? "Bold" : "Regular";
    // A copy made by an earlier run is used as it is: making one reads every table
    // of the font (tens of megabytes for a CJK font).
    const QString path = copyPath(folder, raw, family, style, cmap);
    if (QFile::exists(path)) return path;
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
    const QByteArray cmapCopy = writeCmap(map);
    const QByteArray nameCopy = writeName(family, style);
    map.clear();
    users.clear();
    QList<QByteArray> tags;
    for (const char* tag : kTables) tags << QByteArray(tag);
    // One file per font and version of this copy, kept between runs.
    QDir().mkpath(folder);
    QSaveFile out(path);
    // The tables come from the font's file where it is found, else whole from the engine.
    FontFile file;
    const bool fromFile = file.open(raw, raw.fontTable("head"), cmap);
    const auto table = [&](const QByteArray& tag, const PieceTaker& take) {
        if (tag == "cmap") return take(cmapCopy);
        if (tag == "name") return take(nameCopy);
        if (fromFile) return file.read(tag, take);
        const QByteArray t = raw.fontTable(tag.constData());
        return t.isEmpty() || take(t);
    };
    if (!out.open(QIODevice::WriteOnly) || !writeSfnt(out, tags, table) || !out.commit()) return {};
    // The pages just written leave the system's file cache: the kernel keeps written
    // pages in large blocks, and every process that maps the font would hold whole
    // blocks of it (the whole font) where reading it back holds only what it reads.
    if (QFile written(path); written.open(QIODevice::ReadOnly)) posix_fadvise(written.handle(), 0, 0, POSIX_FADV_DONTNEED);
    return path;
}

namespace {

QString makeSearchable(const QFont& font) {
    QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty()) cache = QDir::tempPath();
    const QString family = copyFamily(QRawFont::fromFont(font));
    const QString path = searchableCopy(font, cache + "/fonts");
    if (path.isEmpty()) return {};
    if (const QString f = registered(path, family); !f.isEmpty()) return f;
    // A kept copy the font database refuses is made again.
    QFile::remove(path);
    return path == searchableCopy(font, cache + "/fonts") ? registered(path, family) : QString();
}

}  // namespace

QString searchableFamily(const QFont& font) {
    static std::mutex lock;
    static QHash<QString, QString> made;  // family and weight -> the copy's family, or ""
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
