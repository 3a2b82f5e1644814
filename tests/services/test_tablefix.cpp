/*
 * Checks the repair of table and memo file headers on small files built byte by byte. The fixture
 * writes the bytes into the test's own folder, the repair function changes the file in place, and
 * the test reads it back to compare both the return code and the bytes. Negative results mean the
 * file was refused, and those cases also check that its content stayed as it was. The last test
 * covers the byte order helpers alone, without a runtime.
 */
#include "services/tablefix.h"
#include "services/xbase.h"
#include "tests/support/runtimefixture.h"

#include <QFile>

using namespace zv;

namespace {

// A table file laid out by hand: header fields as given, `records` records of
// `recordLength` bytes after a header of `headerLength` bytes, and an end-of-file byte.
QByteArray tableFile(quint8 type, quint32 storedCount, int records, int recordLength = 10, int headerLength = 97,
                     bool eof = true) {
    // Three records of 10 bytes after a 97-byte header give 127 bytes, or 128 with the end-of-file
    // byte. `storedCount` is written as given and need not match `records`, which is how a wrong
    // count is made.
    QByteArray b(headerLength, '\0');
    b[0] = char(type);
    xbase::putLe32(b, 4, storedCount);
    xbase::putLe16(b, 8, quint16(headerLength));
    xbase::putLe16(b, 10, quint16(recordLength));
    b += QByteArray(qsizetype(records) * recordLength, ' ');
    if (eof) b += char(0x1a);
    return b;
}

class TableFix : public test::RuntimeTest {
protected:
    // Opening for writing empties an older file of the same name, so each case starts from its own
    // bytes. The file is closed when `f` goes out of scope, before the caller uses the path. A
    // gtest ASSERT cannot be used here because the function returns a value.
    QString write(const QByteArray& bytes, const QString& name = "t.dbf") {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QByteArray read(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Messages come first and wait texts after them, whatever order they appeared in.
    QStringList texts() const {
        QStringList out;
        for (const auto& m : ui->shown) out << m.text;
        for (const auto& w : ui->waits) out << w.first;
        return out;
    }
};

}  // namespace

TEST_F(TableFix, UfixdbfSetsTheCountOrRefusesTheFile) {
    struct Case {
        const char* what;
        QByteArray file;
        int result;
        quint32 countAfter;  // 0: the file must be unchanged
    };
    // Only the type byte is set, so this file is refused for its size and not for its type.
    QByteArray sixtyFour(64, '\0');
    sixtyFour[0] = 0x03;
    const Case cases[] = {
        {"right count, end-of-file byte not a record", tableFile(0x30, 3, 3), 0, 0},
        {"wrong count", tableFile(0x30, 5, 3), 0x30, 3},
        {"autoincrement table", tableFile(0x31, 1, 4), 0x31, 4},
        {"more than 65535 records", tableFile(0x03, 1, 70000, 2), 0x03, 70000},
        {"64 bytes", sixtyFour, -11, 0},
        {"unknown type", tableFile(0x99, 5, 3), -12, 0},
        {"header past the end", tableFile(0x30, 5, 0, 10, 97, false).left(80), -13, 0},
        {"header of 64 bytes", tableFile(0x30, 5, 3, 10, 64), -13, 0},
        {"record length 0", tableFile(0x30, 5, 3, 0), -14, 0},
    };
    for (const Case& c : cases) {
        const QString path = write(c.file);
        EXPECT_EQ(UFIXDBF(path), c.result) << c.what;
        const QByteArray after = read(path);
        // Zero serves as the mark for "unchanged", so no case here can expect a repaired count of
        // 0.
        if (c.countAfter == 0) EXPECT_EQ(after, c.file) << c.what;
        else EXPECT_EQ(xbase::le32(after, 4), c.countAfter) << c.what;
    }
    // The full count: the low word first, then the high word, each low byte first.
    write(tableFile(0x03, 1, 70000, 2));
    UFIXDBF(dir.filePath("t.dbf"));
    // 70000 is 0x00011170, stored as 70 11 01 00.
    EXPECT_EQ(read(dir.filePath("t.dbf")).mid(4, 4), QByteArray("\x70\x11\x01\x00", 4));
    EXPECT_EQ(UFIXDBF(dir.filePath("none.dbf")), -2);
}

TEST_F(TableFix, FixTableReportsEachStepAndLeavesAValidFileAlone) {
    const QByteArray valid = tableFile(0x31, 4, 4);
    const QString path = write(valid);
    EXPECT_EQ(FixTable(path, 0, 1), 0);
    EXPECT_EQ(read(path), valid);
    EXPECT_EQ(texts(),
              (QStringList{QStringLiteral("檢查無誤,或無法修覆"), QStringLiteral("------開始檢查文件錯誤\n1、檢查文件類型字節"),
                           QStringLiteral("2、檢查表記錄數目     正常")}));

    ui->shown.clear();
    write(tableFile(0x99, 9, 2));
    // Two repairs are counted: type 0x99 becomes 0x30, and the count 9 becomes 2.
    EXPECT_EQ(FixTable(path, 1, 1), 2);
    const QByteArray fixed = read(path);
    EXPECT_EQ(quint8(fixed[0]), 0x30);
    EXPECT_EQ(xbase::le32(fixed, 4), 2u);
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("共修覆    2個錯誤,修覆完成"));
    EXPECT_EQ(read(dir.filePath("t.FIX")), tableFile(0x99, 9, 2));  // the copy is taken before the repair

    // With a record length of 0 the number of records cannot be worked out from the file size.
    const QByteArray noLength = tableFile(0x30, 9, 2, 0);
    write(noLength);
    EXPECT_EQ(FixTable(path), -3);
    EXPECT_EQ(read(path), noLength);

    ui->shown.clear();
    EXPECT_EQ(FixTable(dir.filePath("none.dbf"), 0, 1), -2);
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("表格開啟確誤!"));
}

TEST_F(TableFix, FixTableWithoutANameAsksForTheFile) {
    ui->onDialog("getfile", [](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(FixTable(), -1);
    EXPECT_EQ(FixTable("   "), -1);  // blanks: no dialog
    // One entry for two calls: only the call without an argument opened the dialog.
    EXPECT_EQ(ui->dialogsRun, QStringList{"getfile"});
    EXPECT_TRUE(ui->shown.empty());
}

TEST_F(TableFix, UfixfptPointsAtTheEndOfTheMemoFile) {
    struct Case {
        int size, blockSize;
        quint32 next;
    };
    // The pointer is the file size divided by the block size in whole numbers: 650 / 100 gives 6.
    // A block size of 0 works like 1, so 8 bytes give 8.
    for (const Case c : {Case{640, 64, 10}, Case{650, 100, 6}, Case{8, 0, 8}}) {
        QByteArray memo(c.size, 'x');
        xbase::putBe32(memo, 0, 1);
        memo[4] = memo[5] = 'y';
        memo[6] = char(c.blockSize >> 8);
        memo[7] = char(c.blockSize & 0xff);
        const QString path = write(memo, "t.fpt");
        EXPECT_EQ(UFIXFPT(path), 0);
        const QByteArray after = read(path);
        EXPECT_EQ(xbase::be32(after, 0), c.next) << c.size;
        // The two 'y' bytes must come back as zero while the block size behind them is kept.
        EXPECT_EQ(after.mid(4, 4), QByteArray("\0\0", 2) + memo.mid(6, 2));
    }
    EXPECT_EQ(UFIXFPT(dir.filePath("none.fpt")), -2);
}

TEST(ByteOrder, WordsLowFirstAndNumbersMostSignificantFirst) {
    EXPECT_EQ(Word2Dec(QByteArray("\x34\x12", 2)), 0x1234);
    EXPECT_EQ(Word2Dec(QByteArray("\x05", 1)), 5);
    EXPECT_EQ(Dec2Word(0x1234), QByteArray("\x34\x12", 2));
    EXPECT_EQ(UnMSBLSB(QByteArray("\x01\x02\x03", 3)), 0x010203u);
    EXPECT_EQ(ToMSBLSB(0x010203, 3), QByteArray("\x01\x02\x03", 3));
    // Without a length one byte is made, so 0x0105 keeps only its low byte 05.
    EXPECT_EQ(ToMSBLSB(0x0105), QByteArray("\x05", 1));
    EXPECT_EQ(UnMSBLSB(ToMSBLSB(0x0A000001, 4)), 0x0A000001u);
}
