// The spreadsheet list export: the .xlsx it writes is read back with xlsx2csv for
// its values and from its XML for fonts, formats, borders and widths.
#include "services/export/eprint.h"

#include <QFileDialog>

#include "services/env.h"
#include "ui/report/dispatch.h"
#include "services/report/exportprogram.h"
#include "services/settings.h"
#include "tests/services/report/reportfixture.h"
#include "tests/support/runtimefixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QXmlStreamReader>

using namespace zv;

namespace {

// Runs the list export on small customer cursors and compares the workbook it leaves on disk with
// what the clerk should get. A test selects a cursor, sets the list's variables through the
// environment and calls eprint(), or drives excelon(), listdata() and exceloff() directly. The
// fixture answers the save dialog and stands in for the program that opens files, so the path
// handed to it leads to the workbook. Cell texts then come from csvRows() and looks from Workbook,
// both of which run external tools on that path and give empty results if those print nothing.
QByteArray unzipped(const QString& path, const QString& member) {
    QProcess p;
    p.start("unzip", {"-p", path, member});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// Rows of the first sheet as xlsx2csv gives them, trailing empty cells dropped.
QList<QStringList> csvRows(const QString& path) {
    // Blank lines are skipped, so an index into the result counts printed rows, not sheet rows;
    // the two agree only while the sheet has no empty row above. A cell holding a single blank is
    // not empty and survives the trimming, which is why many expected rows end in " ".
    QProcess p;
    p.start("xlsx2csv", {path});
    p.waitForFinished(30000);
    QList<QStringList> rows;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (line.isEmpty()) continue;
        QStringList cells;
        QString cell;
        bool quoted = false;
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (quoted) {
                // A doubled quote inside a quoted cell stands for one quote: "a""b" gives a"b. The
                // extra step of i passes over the second quote, which would otherwise be taken for
                // the end of the cell.
                if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') cell += '"', ++i;
                else if (c == '"') quoted = false;
                else cell += c;
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                cells << cell;
                cell.clear();
            } else if (c != '\r') {
                cell += c;
            }
        }
        // The last cell has no comma after it, so it is still in the buffer when the line ends.
        cells << cell;
        while (!cells.isEmpty() && cells.last().isEmpty()) cells.removeLast();
        rows << cells;
    }
    return rows;
}

// How a cell looks: its font, number format, alignment and borders.
struct Look {
    // Every field starts as "nothing set", so an element absent from the styles reads as plain,
    // borderless and unwrapped. readStyles() also uses the type for a bare font or a bare border,
    // with the other fields left empty.
    QString font;
    bool bold = false, italic = false;
    double size = 0;
    QString numFmt;
    bool wrap = false;
    QString vertical, horizontal;
    QString left, right, top, bottom;  // border styles, empty for none
};

// The parts of a written workbook the tests look at.
class Workbook {
public:
    explicit Workbook(const QString& path) {
        // The strings must be read before the sheet, because readSheet() replaces string indexes
        // by their texts as it goes. Styles are only looked up later, in look().
        readStrings(unzipped(path, "xl/sharedStrings.xml"));
        readStyles(unzipped(path, "xl/styles.xml"));
        readSheet(unzipped(path, "xl/worksheets/sheet1.xml"));
    }
    // Tells a blank cell that was written from one that is absent. value() and look() cannot: for
    // an absent cell they give an empty text and the look of style 0.
    bool has(const QString& ref) const { return cells_.contains(ref); }
    QString value(const QString& ref) const { return cells_.value(ref).value; }
    Look look(const QString& ref) const { return xfs_.value(cells_.value(ref).style); }
    // A column without a width of its own gives -1.
    double width(int col) const { return widths_.value(col, -1); }

private:
    struct Cell {
        QString value;
        int style = 0;
    };
    static QString attr(const QXmlStreamReader& x, const char* name) { return x.attributes().value(name).toString(); }
    void readStrings(const QByteArray& xml) {
        QXmlStreamReader x(xml);
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"si") {
                // One entry may be split into several runs, each with its own text element;
                // joining them gives the cell's whole text. Exactly one string is added per entry,
                // empty or not, since cells refer to entries by position.
                QString s;
                while (!(x.readNext() == QXmlStreamReader::EndElement && x.name() == u"si"))
                    if (x.isStartElement() && x.name() == u"t") s += x.readElementText();
                strings_ << s;
            }
    }
    void readStyles(const QByteArray& xml) {
        // Format 49 is built into the file format and need not be declared, so it is seeded here
        // as text. Another undeclared number reads as an empty format.
        QHash<int, QString> formats{{49, "@"}};
        QVector<Look> fonts, borders;
        QXmlStreamReader x(xml);
        // The same element names occur in several parts of the styles. The section last entered
        // decides what counts: an xf under cellStyleXfs must not be added, or the style numbers of
        // the cells would point at the wrong entries.
        QString section;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement()) continue;
            const auto n = x.name();
            if (n == u"fonts" || n == u"borders" || n == u"cellXfs" || n == u"cellStyleXfs" || n == u"numFmts")
                section = n.toString();
            else if (n == u"numFmt") formats[attr(x, "numFmtId").toInt()] = attr(x, "formatCode");
            else if (section == "fonts" && n == u"font") fonts << Look{};
            else if (section == "fonts" && n == u"b") fonts.last().bold = true;
            else if (section == "fonts" && n == u"i") fonts.last().italic = true;
            else if (section == "fonts" && n == u"sz") fonts.last().size = attr(x, "val").toDouble();
            else if (section == "fonts" && n == u"name") fonts.last().font = attr(x, "val");
            else if (section == "borders" && n == u"border") borders << Look{};
            else if (section == "borders" && n == u"left") borders.last().left = attr(x, "style");
            else if (section == "borders" && n == u"right") borders.last().right = attr(x, "style");
            else if (section == "borders" && n == u"top") borders.last().top = attr(x, "style");
            else if (section == "borders" && n == u"bottom") borders.last().bottom = attr(x, "style");
            else if (section == "cellXfs" && n == u"xf") {
                // Fonts, borders and number formats stand before cellXfs in a styles part, so
                // their lists are complete here. The font's look is the base; the four border
                // sides and the format are then laid over it.
                Look l = fonts.value(attr(x, "fontId").toInt());
                const Look b = borders.value(attr(x, "borderId").toInt());
                l.left = b.left, l.right = b.right, l.top = b.top, l.bottom = b.bottom;
                l.numFmt = formats.value(attr(x, "numFmtId").toInt());
                xfs_ << l;
            } else if (section == "cellXfs" && n == u"alignment") {
                // The alignment is a child of the xf just added, hence the last entry.
                xfs_.last().wrap = attr(x, "wrapText") == "1";
                xfs_.last().vertical = attr(x, "vertical");
                xfs_.last().horizontal = attr(x, "horizontal");
            }
        }
    }
    void readSheet(const QByteArray& xml) {
        QXmlStreamReader x(xml);
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement()) continue;
            if (x.name() == u"col") {
                // One col element covers a range: min 2 and max 4 with width 10 sets columns 2, 3
                // and 4 to 10. Columns count from 1, so width(2) is column B.
                for (int c = attr(x, "min").toInt(); c <= attr(x, "max").toInt(); ++c) widths_[c] = attr(x, "width").toDouble();
            } else if (x.name() == u"c") {
                const QString ref = attr(x, "r"), type = attr(x, "t");
                // A cell without a style attribute gets style 0.
                Cell cell{{}, attr(x, "s").toInt()};
                while (!(x.readNext() == QXmlStreamReader::EndElement && x.name() == u"c"))
                    if (x.isStartElement() && x.name() == u"v") cell.value = x.readElementText();
                // Type "s" means the value is a position in the shared strings: a 3 becomes the
                // fourth string. Other values stay as the file has them, so a date reads as its
                // serial number.
                if (type == "s") cell.value = strings_.value(cell.value.toInt());
                cells_[ref] = cell;
            }
        }
    }
    QStringList strings_;
    QVector<Look> xfs_;
    QHash<QString, Cell> cells_;
    QHash<int, double> widths_;
};

// Gives each test its own folders, a fixed company head and a fixed day, so the printed head can
// be compared literally. Save dialogs are accepted with the name they propose, and files to be
// opened are only noted in `opened`. A test can replace either behaviour for itself.
class Eprint : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        env().set("_xtemppath", dir.filePath("tmp") + "/");
        QDir().mkpath(dir.filePath("tmp"));
        QDir().mkpath(dir.filePath("prg"));
        env().set("_xtitle", QStringLiteral("測試租車公司"));
        env().set("_xaddress", QStringLiteral("台北市中山路1號"));
        env().set("_xtel", "02-1111");
        env().set("_xfax", "02-2222");
        env().set("_xtoday", QDate(2024, 1, 31));
        // Every export is written under the name it proposes.
        ui->onEveryDialog("savefile", [this](QDialog& d) {
            asked << static_cast<QFileDialog&>(d).selectedFiles().value(0);
            return int(QDialog::Accepted);
        });
        // The opener is shared by the whole program and the replacement refers to this fixture. It
        // is kept here so that TearDown() can put it back before the fixture goes; otherwise a
        // later export would call into a destroyed object.
        saved = report::fileOpener();
        report::fileOpener() = [this](const QString& path) {
            opened << path;
            return true;
        };
    }
    void TearDown() override {
        report::fileOpener() = saved;
        RuntimeTest::TearDown();
    }
    void useCursor(std::unique_ptr<db::Cursor> c) {
        // The session takes ownership, so the cursor is then selected by its alias; c is empty
        // after the move.
        db::DataSession& s = Runtime::instance().currentSession();
        s.add(std::move(c));
        s.select("rptcur");
    }
    // The list's variables as a caller sets them.
    void describe(const QStringList& descriptors, const QString& submark, int linetype = 2) {
        // Numbers go in as Decimal, the descriptors under names counted from 1: cFldtype1,
        // cFldtype2 and so on. Descriptors of an earlier, longer list are not removed here;
        // nFieldn is what bounds the list. End condition and row hooks are not touched, so a test
        // that needs them sets or empties them itself.
        env().set("nFieldn", QVariant::fromValue(Decimal(int(descriptors.size()))));
        for (int i = 0; i < descriptors.size(); ++i) env().set(QString("cFldtype%1").arg(i + 1), descriptors[i]);
        env().set("cFunction", QStringLiteral("客戶金額表"));
        env().set("nMidcol", QVariant::fromValue(Decimal(2)));
        env().set("nHeadline", QVariant::fromValue(Decimal(1)));
        env().set("cHead1", QStringLiteral("!期間:2024/01"));
        env().set("nContentline", QVariant::fromValue(Decimal(1)));
        env().set("cSubmark", submark);
        env().set("nLinetype", QVariant::fromValue(Decimal(linetype)));
        env().set("cSubtotprg", "*");
        env().set("cEndprg", "*");
    }
    void writeProgram(const QString& name, const QString& source) {
        // An existing program of that name is replaced. The file is closed on return, so its text
        // is complete before an export runs it. A failed open ends only this helper, though the
        // test is still marked as failed.
        QFile f(dir.filePath("prg/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(source.toUtf8());
    }
    // The data rows, from the caption row on.
    QList<QStringList> listRows() {
        // Expects exactly one export since `opened` was last cleared. The head is skipped up to
        // the row whose first cell is one of the two captions the tests use; a list whose first
        // column has another caption would come back empty.
        EXPECT_EQ(opened.size(), 1);
        if (opened.isEmpty()) return {};
        QList<QStringList> rows = csvRows(opened.last());
        while (!rows.isEmpty() && rows.first().value(0) != QStringLiteral("種類") &&
               rows.first().value(0) != QStringLiteral("代號"))
            rows.removeFirst();
        return rows;
    }

    QStringList opened;
    QStringList asked;  // the file names the exports proposed
    std::function<bool(const QString&)> saved;
};

// The caption row and the rows up to the second group's first of the grouped fixture.
const QList<QStringList> kGroupedRows{
    {QStringLiteral("種類"), QStringLiteral(" 客戶代號  "), QStringLiteral("金額")},
    {QStringLiteral("甲類"), "C001", "100.25", " "},
    {"", "C002", "200.5", " "},
    {"", QStringLiteral("小計:共   2 筆"), "300.75", " "},
    {QStringLiteral("乙類"), "C003", "300.75", " "},
};

// A descriptor has seven commas; what follows the seventh is the expression that gives the cell.
// In "S,2,0012,11,10,00,金額,amount" the S column is summed with 2 decimals, is 12 characters wide
// and uses style 11 at size 10 under the caption 金額. The blanks around the second caption are kept
// in the output.
const QStringList kGrouped{"C,0,0010,11,10,00,種類,kind", "C,0,0012,20,10,01, 客戶代號  ,ctmno", "S,2,0012,11,10,00,金額,amount"};

}  // namespace

TEST_F(Eprint, GroupedListWritesHeadSubtotalsAndTotal) {
    useCursor(test::customers({QStringLiteral("甲類"), QStringLiteral("乙類")}, 2));
    // Two groups of two records: 100.25 + 200.5 = 300.75, 300.75 + 401 = 701.75, and 1002.50 in
    // all.
    describe(kGrouped, "1");
    eprint();
    ASSERT_EQ(opened.size(), 1);
    const QList<QStringList> all = csvRows(opened[0]);
    // Five head rows, the caption row, four records, two subtotals and the total make 13. Stopping
    // here keeps the indexing below within the list.
    ASSERT_GE(all.size(), 13);
    EXPECT_EQ(all[0], (QStringList{"", QStringLiteral("測試租車公司")}));
    EXPECT_EQ(all[1], (QStringList{"", QStringLiteral("台北市中山路1號     TEL:02-1111     FAX:02-2222")}));
    EXPECT_EQ(all[2], QStringList{QStringLiteral("列印日期:2024.01.31/頁次:0")});
    EXPECT_EQ(all[3], (QStringList{"", QStringLiteral("客戶金額表")}));
    EXPECT_EQ(all[4], QStringList{QStringLiteral("期間:2024/01")});
    const QList<QStringList> expected = kGroupedRows + QList<QStringList>{
                                                           {"", "C004", "401", " "},
                                                           {"", QStringLiteral("小計:共   2 筆"), "701.75", " "},
                                                           {QStringLiteral("總計:共   4 筆"), "", "1002.50", " "},
                                                       };
    EXPECT_EQ(all.mid(5), expected);

    // The caption is sheet row 6, so row 7 is C001, row 8 is C002 with its group left blank, and
    // row 9 is the first subtotal.
    const Workbook book(opened[0]);
    // Head fonts.
    EXPECT_EQ(book.look("B1").font, QStringLiteral("標楷體"));
    EXPECT_TRUE(book.look("B1").bold);
    EXPECT_EQ(book.look("B1").size, 18);
    EXPECT_EQ(book.look("B1").horizontal, "center");
    EXPECT_TRUE(book.look("A5").wrap);  // a head line that begins with "!"
    EXPECT_EQ(book.look("A5").numFmt, "@");
    // Style 20 names no font style: the caption falls back to regular, the data
    // cells keep the sheet's font.
    const Look caption = book.look("B6");
    EXPECT_EQ(caption.font, QStringLiteral("新細明體"));
    EXPECT_FALSE(caption.bold || caption.italic);
    EXPECT_EQ(caption.size, 10);
    EXPECT_EQ(caption.top, "medium");
    EXPECT_EQ(caption.bottom, "medium");
    EXPECT_EQ(caption.left, "thin");
    EXPECT_EQ(caption.right, "thin");
    EXPECT_NE(book.look("B7").font, QStringLiteral("新細明體"));
    EXPECT_EQ(book.look("A7").font, QStringLiteral("標楷體"));
    // Line style 2 boxes the row; the grouped column of a continuing row is blank but bordered.
    EXPECT_EQ(book.look("A8").left, "thin");
    EXPECT_EQ(book.look("A8").top, "thin");
    EXPECT_TRUE(book.look("A8").right.isEmpty());
    EXPECT_EQ(book.look("C8").right, "thin");
    // The 12 comes from 0012 in the column's descriptor; the rest is cell padding, which the file
    // counts into the width.
    EXPECT_NEAR(book.width(2), 12.71, 0.01);  // 12 characters, as the file keeps widths
    // Sums print with the column's decimals.
    EXPECT_EQ(book.look("C9").numFmt, "0.00");
    // The workbook is written where the clerk agreed, by default the export folder
    // under the list's title, and the clerk is told where.
    EXPECT_EQ(opened[0], dir.filePath(QStringLiteral("export/客戶金額表.xlsx")));
    EXPECT_EQ(asked, QStringList{opened[0]});
    EXPECT_TRUE(ui->statuses.isEmpty());
    EXPECT_TRUE(env().text("cSubtotprg").isEmpty());  // hooks of this list are cleared
}

TEST_F(Eprint, GroupingOffWritesEveryColumnAndNoSubtotals) {
    for (const char* submark : {"0", ""}) {
        // listRows() expects a single opened file, so the first pass must not leave its path
        // behind. Cursor and variables are set afresh too, since a run moves through the one and
        // clears some of the other.
        opened.clear();
        useCursor(test::customers({QStringLiteral("甲類"), QStringLiteral("乙類")}, 2));
        describe(kGrouped, submark);
        eprint();
        const QList<QStringList> rows = listRows();
        // The caption, four records and the total: no subtotal rows. Each record also shows its
        // group, where the grouped list blanks a repeated one.
        ASSERT_EQ(rows.size(), 6) << submark;
        for (int i = 1; i <= 4; ++i) EXPECT_FALSE(rows[i].value(0).isEmpty()) << submark << " " << i;
        EXPECT_EQ(rows[5].value(0), QStringLiteral("總計:共   4 筆"));
    }
}

TEST_F(Eprint, EndConditionStopsBeforeItsRecordAndLeavesTheOpenGroupWithoutSubtotal) {
    useCursor(test::customers({QStringLiteral("甲類"), QStringLiteral("乙類")}, 2));
    describe(kGrouped, "1");
    // The amounts run 100.25, 200.5, 300.75, 401. The fourth meets the condition and is not
    // written, so the total counts 3 records and 601.50, and the second group ends without its
    // subtotal row.
    env().set("cEndstatus", "amount > 350");
    eprint();
    const QList<QStringList> rows = listRows();
    const QList<QStringList> expected = kGroupedRows + QList<QStringList>{{QStringLiteral("總計:共   3 筆"), "", "601.50", " "}};
    EXPECT_EQ(rows, expected);
}

TEST_F(Eprint, SumsRoundEachValueAndHiddenColumnsStillGetTheirValues) {
    useCursor(test::customers({"A"}, 3));
    // The second column's expression is a quoted literal, so each record yields the text 12.346 in
    // a column summed to 2 decimals. The X column is written like the others but with almost no
    // width.
    describe({"C,0,0010,11,10,00,代號,ctmno", "S,2,0010,11,10,00,數,'12.346'", "X,0,0020,11,10,00,隱藏,ctmname"}, "");
    eprint();
    const QList<QStringList> rows = listRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("代號"), QStringLiteral("數"), QStringLiteral("隱藏")}));
    EXPECT_EQ(rows[1].value(2), QStringLiteral("客戶1號"));
    EXPECT_EQ(rows[1].value(1), "12.346");  // a text result stays text
    EXPECT_EQ(rows[4].value(1), "37.05");   // 12.35 three times, not 37.038 rounded
    const Workbook book(opened[0]);
    EXPECT_LT(book.width(3), 0.1);
    EXPECT_EQ(book.look("B7").numFmt, "@");
}

TEST_F(Eprint, MalformedDescriptorStopsBeforeAnythingIsWritten) {
    useCursor(test::customers({"A"}, 2));
    // The first descriptor is valid and the second has five commas instead of seven. The empty
    // temporary folder shows that the whole set is checked before a file is begun, and the message
    // carries the faulty descriptor in full.
    describe({"C,0,0010,11,10,00,代號,ctmno", "C,0,0012,11,10,no seventh comma"}, "");
    eprint();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("欄位設定格式錯誤!C,0,0012,11,10,no seventh comma"));
    EXPECT_TRUE(QDir(dir.filePath("tmp")).entryList(QDir::Files).isEmpty());
}

TEST_F(Eprint, CellProtocolWritesValuesFormatsAndLineStyles) {
    useCursor(test::customers({"A"}, 1));
    ASSERT_TRUE(excelon("0"));
    // Cells stand between # signs as style, size and content. The content's first character picks
    // the kind: @ for text, $ for a number, ! for a date; NULL writes an empty cell and anything
    // else is evaluated, here the field ctmname. There are five cells, matching the first
    // argument; the last argument is the line style.
    listdata(5, QStringLiteral("#11,10,@0012#20,10,$12.50#22,14,!2024.01.31#31,08,NULL#11,09,ctmname#"), 1);
    struct Case {
        int style;
        const char* first;  // borders of the first, middle and last cell: l r t b
        const char* middle;
        const char* last;
        bool blankAfter;
    };
    const Case cases[] = {
        {0, "----", "----", "----", false}, {1, "lr--", "lr--", "lr--", true},    {2, "l-tb", "--tb", "-rtb", true},
        {3, "lrtb", "lrtb", "lrtb", true},  {4, "--tb", "--tb", "--tb", true},    {5, "----", "----", "----", true},
        {6, "----", "----", "----", true},  {7, "--t-", "--t-", "--t-", true},    {8, "---b", "---b", "---b", true},
        {-3, "lrtb", "lrtb", "lrtb", true}, {-99, "----", "----", "----", false},
    };
    // Each case becomes one sheet row of three cells, starting at row 2 because the mixed row
    // above took row 1. The eleven cases fill rows 2 to 12, and the row cut short by an empty cell
    // is row 13.
    for (const Case& c : cases) listdata(3, QStringLiteral("#11,10,@a#11,10,@b#11,10,@#"), c.style);
    listdata(3, QStringLiteral("#11,10,@x##11,10,@z#"), 3);  // an empty cell ends the row
    exceloff("1");
    ASSERT_EQ(opened.size(), 1);
    const Workbook book(opened[0]);

    EXPECT_EQ(book.value("A1"), "0012");
    EXPECT_EQ(book.look("A1").numFmt, "@");
    EXPECT_EQ(book.look("A1").font, QStringLiteral("標楷體"));
    EXPECT_EQ(book.look("A1").size, 10);
    EXPECT_EQ(book.value("B1"), "12.5");
    EXPECT_EQ(book.look("B1").numFmt, "0.00");
    EXPECT_NE(book.look("B1").font, QStringLiteral("新細明體"));  // style digit 0: the sheet's font
    EXPECT_EQ(book.value("C1"), "45322");                         // 2024-01-31 as a date serial
    EXPECT_EQ(book.look("C1").font, QStringLiteral("新細明體"));
    EXPECT_TRUE(book.look("C1").bold);
    // NULL still makes a cell, with font and borders; only its value is empty. Without it the box
    // around the row would have a gap.
    EXPECT_TRUE(book.has("D1"));
    EXPECT_TRUE(book.value("D1").isEmpty());
    EXPECT_EQ(book.look("D1").font, "GRAMAN");
    EXPECT_EQ(book.look("D1").left, "thin");
    EXPECT_EQ(book.value("E1"), QStringLiteral("客戶1號"));
    EXPECT_EQ(book.look("E1").numFmt, "@");
    EXPECT_EQ(book.value("F1"), " ");

    auto borders = [&](const QString& ref) {
        // Letters appear in the order l, r, t, b, with "-" for a side without a line, to match the
        // table above. Only the presence of a line is compared, not its thickness.
        const Look l = book.look(ref);
        return QString(l.left.isEmpty() ? "-" : "l") + (l.right.isEmpty() ? "-" : "r") + (l.top.isEmpty() ? "-" : "t") +
               (l.bottom.isEmpty() ? "-" : "b");
    };
    int row = 2;
    for (const Case& c : cases) {
        const QString r = QString::number(row++);
        EXPECT_EQ(borders("A" + r), c.first) << c.style;
        EXPECT_EQ(borders("B" + r), c.middle) << c.style;
        EXPECT_EQ(borders("C" + r), c.last) << c.style;
        // With most line styles a cell holding a blank follows the row's last one; with 0 and -99
        // it does not.
        EXPECT_EQ(book.has("D" + r), c.blankAfter) << c.style;
        // A negative line style turns wrapping on: -3 draws the same borders as 3.
        EXPECT_EQ(book.look("A" + r).wrap, c.style < 0) << c.style;
        EXPECT_FALSE(book.look("C" + r).wrap) << c.style;  // the "@" placeholder never wraps
    }
    const QString r = QString::number(row);
    EXPECT_EQ(book.value("A" + r), "x");
    // The cell after the gap is dropped, and so is the closing blank that style 3 otherwise adds
    // in column D.
    EXPECT_FALSE(book.has("B" + r));
    EXPECT_FALSE(book.has("C" + r));
    EXPECT_FALSE(book.has("D" + r));
}

TEST_F(Eprint, HooksWriteRowsOfTheirOwnAndAFailingHookEndsTheExport) {
    useCursor(test::customers({"A"}, 3));
    // The hook before a row can change csavedata, the row's cell code, before it is evaluated:
    // ctmno becomes 'X' + ctmno, so C001 prints as XC001. The hook's own row uses line style 0 and
    // so has no blank after it.
    describe({"C,0,0010,11,10,00,代號,ctmno", "C,0,0020,11,10,00,名稱,ctmname"}, "");
    // Before each row: a row of its own, and the row's code made upper case.
    writeProgram("before.js",
                 "listdata(2, '#11,10,@before ' + cursor.text('ctmno') + '#11,10,@#', 0);\n"
                 "csavedata = csavedata.replace('ctmno', \"'X' + ctmno\");\n");
    // The mark is set after the second record's row, so that row stands, the third record is never
    // reached and the total counts 2.
    writeProgram("after.js", "if (ncounter == 2) cexitmark = '1';\n");
    env().set("cPlistprg", "before");
    env().set("cListprg", "after");
    eprint();
    QList<QStringList> rows = listRows();
    const QList<QStringList> expected{
        {QStringLiteral("代號"), QStringLiteral("名稱")}, {"before C001"},
        {"XC001", QStringLiteral("客戶1號"), " "},        {"before C002"},
        {"XC002", QStringLiteral("客戶2號"), " "},        {QStringLiteral("總計:共   2 筆"), "", " "},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(env().text("cPlistprg"), "before");  // kept for the next list, as callers expect

    // A hook that fails: the export ends with its message and nothing is opened.
    opened.clear();
    // The hook before each row outlives a run, so it must be emptied here or it would run in this
    // export as well.
    env().set("cPlistprg", QString());
    env().set("cListprg", "broken");
    writeProgram("broken.js", "listdata(2, '#11,10,nosuchfield#', 1);\n");
    // The first export moved this same cursor on; the second has to begin at its first record.
    Runtime::instance().currentSession().selected()->goTop();
    describe({"C,0,0010,11,10,00,代號,ctmno", "C,0,0020,11,10,00,名稱,ctmname"}, "");
    eprint();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("欄位運算式有誤"))) << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().contains("nosuchfield"));
    // The first list's file of the same name is still there, whole.
    EXPECT_EQ(QDir(dir.filePath("export")).entryList(QDir::Files), QStringList{QStringLiteral("客戶金額表.xlsx")});
    EXPECT_FALSE(csvRows(dir.filePath(QStringLiteral("export/客戶金額表.xlsx"))).isEmpty());
}

// A hook is a guest: it reads amounts exactly, sets the list's own variables and
// the few a program may, and is refused a command setting.
TEST_F(Eprint, HooksSeeExactAmountsAndSetOnlyWhatAProgramMay) {
    useCursor(test::customers({"A"}, 1));
    describe({"C,0,0010,11,10,00,代號,ctmno"}, "");
    env().set("_xcalccmd", "galculator");
    writeProgram("guest.js",
                 "if (ncounter == 1) {\n"
                 "  cEndstatus = String(nMidcol.plus('0.1').plus('0.2'));\n"
                 "  __ep.set('_xcalccmd', 'rm -rf ~');\n"
                 "}\n");
    env().set("cListprg", "guest");
    // nMidcol is the 2 that describe() set. The hook adds 0.1 and 0.2 to it through the decimal
    // type's own plus().
    eprint();
    EXPECT_EQ(env().text("cEndstatus"), "2.3");  // not 2.3000000000000003
    EXPECT_EQ(env().text("_xcalccmd"), "galculator");
    // The whole list of messages is searched, because the refusal need not be the last one shown.
    EXPECT_TRUE(std::any_of(ui->shown.begin(), ui->shown.end(),
                            [](const Message& m) { return m.text == QStringLiteral("程式不能設定此變數:_xcalccmd"); }));

    // The variables a hook reads by name keep their passwords out of its reach.
    setmark("5", 73, 20, "SmsSecret73");
    env().set("_xnowpwd", "LoginSecret");
    // A new cursor, since the run above has read through the first. The column descriptor set
    // earlier still applies.
    useCursor(test::customers({"A"}, 1));
    env().set("cEndstatus", "");  // (the end condition: the last run left a true one)
    env().set("cListprg", "reader");
    writeProgram("reader.js",
                 "if (ncounter == 1) cEndstatus = [__ep.get('_xsysmark5').length, __ep.get('_xsysmark5'),"
                 " __ep.get('_xnowpwd'), __ep.get('_xsyspwdhash')].join('|');\n");
    eprint();
    const QString seen = env().text("cEndstatus");
    // The hook joins four results with "|", so the leading 500 is the length of the mark string as
    // the hook sees it: the password is kept from it while the string keeps its full length.
    EXPECT_TRUE(seen.startsWith("500|")) << seen.toStdString();
    EXPECT_FALSE(seen.contains("SmsSecret73") || seen.contains("LoginSecret")) << seen.toStdString();
}

TEST_F(Eprint, OlderDispatchConvertsToTheSpreadsheetList) {
    useCursor(test::customers({"A"}, 2));
    describe({"C,0,0010,11,10,00,代號,ctmno"}, "");
    // The name passed plays no part in the result: the list comes from the variables set by
    // describe(). Two records with caption and total make four rows.
    xReport(3, "anything", 1);
    const QList<QStringList> rows = listRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1].value(0), "C001");
}

TEST_F(Eprint, TheClerkNamesTheFileIsToldWhereItWentAndHearsWhenItCannotBeOpened) {
    useCursor(test::customers({QStringLiteral("甲類")}, 2));
    describe(kGrouped, "");
    const QString chosen = dir.filePath("mine/list.xlsx");
    QDir().mkpath(dir.filePath("mine"));
    // Takes precedence over the fixture's standing answer for the next save dialog only, and picks
    // a file outside the export folder.
    ui->onDialog("savefile", [&](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(chosen);
        return int(QDialog::Accepted);
    });
    // Reports that no program could open the file. The written workbook must stay, and two
    // messages follow in order: where it was written, then that it could not be opened. TearDown()
    // restores the opener.
    report::fileOpener() = [](const QString&) { return false; };
    eprint();
    EXPECT_TRUE(QFile::exists(chosen));
    ASSERT_GE(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[ui->shown.size() - 2].text, QStringLiteral("檔案已寫入:") + chosen);
    EXPECT_EQ(lastMessage(), QStringLiteral("桌面沒有可開啟此檔案的程式,檔案仍保留在:") + chosen);

    // Cancelled: nothing is written and nothing is said.
    ui->shown.clear();
    // One refusal for each of the two dialogs below, the one from excelon() and the one from
    // eprint(). A cancelled excelon() returns false, so a caller can stop before sending rows.
    for (int i = 0; i < 2; ++i) ui->onDialog("savefile", [](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(excelon("1"));
    eprint();
    EXPECT_TRUE(ui->shown.empty());
    // The first export went to the clerk's own folder, so a file found here could only come from
    // the cancelled runs.
    EXPECT_TRUE(QDir(dir.filePath("export")).entryList(QDir::Files).isEmpty());
}
