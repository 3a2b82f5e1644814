#include "services/report/searchablefont.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRawFont>
#include <QTemporaryDir>
#include <QtEndian>

using namespace zv::report;

namespace {

// Ideographs whose glyphs the CJK fonts share with a radical, and those radicals.
const QString kIdeographs = QStringLiteral("一人入力長門頁金車戶");
const QString kRadicals = QStringLiteral("⼀⼈⼊⼒⾧⾨⾴⾦⾞⼾");

quint32 glyphOf(const QRawFont& font, QChar c) {
    quint32 g = 0;
    int n = 1;
    font.glyphIndexesForChars(&c, 1, &g, &n);
    return g;
}

quint32 be32(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint32>(b.constData() + at); }

}  // namespace

// The copy written into an empty folder: the font's own outlines and metrics table
// for table, its ideographs on their glyphs and the shared radicals gone from its
// map, and a table directory whose offsets and checksums are those of the bytes.
TEST(SearchableFont, TheCopyKeepsEveryTableAndGlyphAndDropsTheSharedRadicals) {
    QFont font(QStringLiteral("Noto Sans CJK TC"));
    font.setPixelSize(100);
    const QRawFont original = QRawFont::fromFont(font);
    ASSERT_TRUE(original.isValid());
    QTemporaryDir dir;
    const QString path = searchableCopy(font, dir.filePath("fonts"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFileInfo(path).absolutePath().startsWith(dir.path()));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    const QRawFont copy(file, 100);
    ASSERT_TRUE(copy.isValid());
    EXPECT_EQ(copy.familyName(), "ZV Searchable " + original.familyName());
    for (const char* tag : {"CFF ", "GSUB", "GPOS", "GDEF", "OS/2", "head", "hhea", "hmtx", "maxp", "post", "vmtx"})
        EXPECT_EQ(copy.fontTable(tag), original.fontTable(tag)) << tag;
    for (const QChar c : kIdeographs) {
        EXPECT_NE(glyphOf(original, c), 0u);
        EXPECT_EQ(glyphOf(copy, c), glyphOf(original, c)) << int(c.unicode());
    }
    for (const QChar c : kRadicals) {
        EXPECT_NE(glyphOf(original, c), 0u) << int(c.unicode());
        EXPECT_EQ(glyphOf(copy, c), 0u) << int(c.unicode());
    }
    EXPECT_EQ(glyphOf(copy, QChar('A')), glyphOf(original, QChar('A')));

    const int tables = qFromBigEndian<quint16>(file.constData() + 4);
    ASSERT_GT(tables, 5);
    qint64 end = 12 + 16 * tables;
    for (int i = 0; i < tables; ++i) {
        const qsizetype record = 12 + 16 * i;
        const QByteArray tag = file.mid(record, 4);
        const quint32 offset = be32(file, record + 8), length = be32(file, record + 12);
        EXPECT_EQ(offset, quint32(end)) << tag.constData();  // in order, each padded to four bytes
        ASSERT_LE(qint64(offset) + length, file.size()) << tag.constData();
        quint32 sum = 0;
        QByteArray bytes = file.mid(offset, length);
        bytes.append(QByteArray((4 - length % 4) % 4, '\0'));
        for (qsizetype at = 0; at < bytes.size(); at += 4) sum += be32(bytes, at);
        EXPECT_EQ(be32(file, record + 4), sum) << tag.constData();
        if (i > 0) {
            EXPECT_LT(file.mid(record - 16, 4), tag);
        }
        end = offset + ((length + 3) & ~3u);
    }
    EXPECT_EQ(end, file.size());

    // A later run finds the copy there and uses it as it is.
    const auto written = QFileInfo(path).lastModified();
    EXPECT_EQ(searchableCopy(font, dir.filePath("fonts")), path);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
}

// A font whose map shares no glyph with a radical needs no copy.
TEST(SearchableFont, ALatinFontNeedsNoCopy) {
    const QFont font(QStringLiteral("DejaVu Sans"));
    if (QRawFont::fromFont(font).familyName() != font.family()) GTEST_SKIP() << "no DejaVu Sans here";
    QTemporaryDir dir;
    EXPECT_TRUE(searchableCopy(font, dir.filePath("fonts")).isEmpty());
}
