/*
 * Checks the steps that bring a flat list of roads into st.addr: reading an xBase file, turning
 * the list into a tree of counties, districts and roads, and importing that tree. The input files
 * are built byte by byte and written to the test's own folder; addrtran2() turns one into
 * oaddr.dbf, which is read back with readXbase() or handed to addrtran(). Outcomes are judged by
 * their message and by the rows or files left behind.
 */
#include "modules/settings/address.h"
#include "modules/settings/xbasefile.h"
#include "services/text.h"
#include "tests/schema/st/stfolder.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace zv;
using namespace zv::settings;

namespace {

struct FixtureField {
    const char* name;
    char type;
    int length;
};

// An xBase table of version byte 0x30 laid out by hand (with the 263-byte back link
// after the field list), so the reader is not checked against
// our own writer.
QByteArray xbaseV30File(const QVector<FixtureField>& fields, const QVector<QPair<bool, QStringList>>& rows) {
    // Starts at 1 for the deletion mark before each record. For sourceList() the fields add up to
    // 74 bytes, so a record is 75.
    int recordLength = 1;
    for (const auto& f : fields) recordLength += f.length;
    // Header, 32 bytes a field, the end mark and the back link: seven fields give 32 + 224 + 1 +
    // 263 = 520, stored below low byte first as 0x08 0x02.
    const int headerLength = 32 + 32 * fields.size() + 1 + 263;
    QByteArray b(headerLength, '\0');
    b[0] = char(0x30);
    // One byte of the count is filled in, so a file made here can have at most 255 rows.
    b[4] = char(rows.size());
    b[8] = char(headerLength & 0xff);
    b[9] = char(headerLength >> 8);
    b[10] = char(recordLength & 0xff);
    b[11] = char(recordLength >> 8);
    for (int i = 0; i < fields.size(); ++i) {
        const QByteArray name(fields[i].name);
        b.replace(32 + 32 * i, name.size(), name);
        b[32 + 32 * i + 11] = fields[i].type;
        b[32 + 32 * i + 16] = char(fields[i].length);
    }
    b[32 + 32 * fields.size()] = 0x0d;
    for (const auto& [deleted, values] : rows) {
        b += deleted ? '*' : ' ';
        for (int i = 0; i < fields.size(); ++i) {
            // Padding is worked out on the encoded bytes: 臺北市 takes 6 and fills CITY exactly. A
            // row shorter than the field list gets blanks for the rest. A value longer than its
            // field would push the following ones out of place.
            QByteArray v = text::toCp950(values.value(i));
            const int pad = fields[i].length - v.size();
            b += fields[i].type == 'N' ? QByteArray(pad, ' ') + v : v + QByteArray(pad, ' ');
        }
    }
    b += char(0x1a);
    return b;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed ASSERT here returns from this helper, not from the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Three roads of two cities in the order a source list gives them, one row deleted.
QByteArray sourceList() {
    return xbaseV30File({{"CITY", 'C', 6},
                         {"AREA", 'C', 6},
                         {"ROAD", 'C', 20},
                         {"ZIPCODE", 'C', 5},
                         {"ZIP3A", 'C', 3},
                         {"SCOOP", 'C', 30},
                         {"SEQ", 'N', 4}},
                        {{false, {"臺北市", "中正區", "八德路１段", "10058", "100", "全　　段", "1"}},
                         {false, {"基隆市", "仁愛區", "愛一路", "20041", "200", "", "2"}},
                         {false, {"臺北市", "大同區", "民生西路", "10367", "103", " １９８號以上　", "3"}},
                         {true, {"新竹市", "東區", "光復路", "30041", "300", "", "4"}},
                         {false, {"臺北市", "中正區", "中山北路１段", "10041", "100", "", "5"}}});
}

class Address : public ::testing::Test {
protected:
    QString path(const QString& name) { return st.folder().file(name); }
    test::StFolder st;
};

}  // namespace

TEST_F(Address, ReadsAnXbaseTableFileAndLeavesDeletedRowsOut) {
    writeFile(path("rall1.dbf"), sourceList());
    const auto t = readXbase(path("rall1.dbf"));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->fields.size(), 7);
    // The file has CITY; names are read in lower case.
    EXPECT_EQ(t->fields[0].name, "city");
    EXPECT_EQ(t->fields[6].type, 'N');
    ASSERT_EQ(t->rows.size(), 4);
    EXPECT_EQ(t->rows[0][2], QStringLiteral("八德路１段"));
    // The deleted row with SEQ 4 is skipped, so the fourth row is SEQ 5, its left padding removed.
    EXPECT_EQ(t->rows[3][6], "5");
    writeFile(path("junk.dbf"), "not a table");
    EXPECT_FALSE(readXbase(path("junk.dbf")));
}

TEST_F(Address, ConvertsAFlatListIntoTheThreeLevelTree) {
    writeFile(path("rall1.dbf"), sourceList());
    const AddressOutcome r = addrtran2(path("rall1.dbf"), path("oaddr.dbf"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("S 地址轉檔處理完成。"));

    const auto out = readXbase(path("oaddr.dbf"));
    ASSERT_TRUE(out);
    QStringList names;
    for (const auto& f : out->fields) names << f.name;
    EXPECT_EQ(names, (QStringList{"serno", "fatherno", "name", "areano", "type", "scoop", "city"}));
    // serno, fatherno, name, areano, type, scoop, city
    const QVector<QStringList> want = {
        {"100001", "", "臺北市", "100", "0", "", "臺北市"},  // counties by the zipcode of their first road
        {"100002", "", "基隆市", "200", "0", "", "基隆市"},
        {"200001", "100002", "仁愛區", "200", "0", "", "基隆市"},  // districts by city, then area, in Big5 order
        {"200002", "100001", "大同區", "103", "0", "", "臺北市"},
        {"200003", "100001", "中正區", "100", "0", "", "臺北市"},
        {"300001", "200003", "八德路１段", "10058", "1", "全段", "臺北市"},  // roads in list order
        {"300002", "200001", "愛一路", "20041", "1", "", "基隆市"},
        {"300003", "200002", "民生西路", "10367", "1", "１９８號以上", "臺北市"},
        {"300004", "200003", "中山北路１段", "10041", "1", "", "臺北市"},
    };
    ASSERT_EQ(out->rows.size(), want.size());
    for (int i = 0; i < want.size(); ++i) EXPECT_EQ(out->rows[i], want[i]) << i;

    EXPECT_EQ(addrtran2(path("none.dbf"), path("x.dbf")).message, QStringLiteral("W找不到檔案"));
    writeFile(path("bad.dbf"), xbaseV30File({{"CITY", 'C', 6}}, {{false, {"臺北市"}}}));
    EXPECT_EQ(addrtran2(path("bad.dbf"), path("x.dbf")).message, QStringLiteral("錯誤"));
    EXPECT_FALSE(QFile::exists(path("x.dbf")));
}

TEST_F(Address, ImportReplacesTheTreeOrLeavesItWhole) {
    writeFile(path("rall1.dbf"), sourceList());
    ASSERT_TRUE(addrtran2(path("rall1.dbf"), path("oaddr.dbf")).ok);
    // A row the file does not have; it must be gone afterwards, leaving 2 counties, 3 districts
    // and 4 roads.
    st.db().exec("INSERT INTO st.addr (serno, name) VALUES ('999999', 'old')");

    AddressOutcome r = addrtran(st.db(), path("oaddr.dbf"));
    EXPECT_EQ(r.message, QStringLiteral("S 匯入資料成功。"));
    EXPECT_EQ(st.db().scalar("SELECT count(*) FROM st.addr").toInt(), 9);
    EXPECT_EQ(st.db().scalar("SELECT fatherno FROM st.addr WHERE serno = '300003'").toString(), "200002");

    // A file whose columns are not the tree's, a value too wide for its field, no file.
    writeFile(path("cols.dbf"), xbaseV30File({{"SERNO", 'C', 6}, {"NAME", 'C', 16}}, {}));
    EXPECT_EQ(addrtran(st.db(), path("cols.dbf")).message, QStringLiteral("W所選擇的匯入檔格式不正確，請確認"));
    // The first row fits and the second, with eight characters of serno, does not, so the count at
    // the end also shows that the good row was not left behind.
    writeFile(path("wide.dbf"), xbaseV30File({{"SERNO", 'C', 8},
                                              {"FATHERNO", 'C', 6},
                                              {"NAME", 'C', 16},
                                              {"AREANO", 'C', 5},
                                              {"TYPE", 'C', 4},
                                              {"SCOOP", 'C', 10}},
                                             {{false, {"1", "", "a"}}, {false, {"12345678", "", "b"}}}));
    r = addrtran(st.db(), path("wide.dbf"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith('W'));
    EXPECT_EQ(addrtran(st.db(), path("none.dbf")).message, QStringLiteral("W找不到檔案"));
    EXPECT_EQ(st.db().scalar("SELECT count(*) FROM st.addr").toInt(), 9);
}
