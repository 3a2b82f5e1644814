/*
 * Drives the report engine from layout text to finished output and checks what comes out. A
 * layout, read from the customers fixture or from a few lines in a test, becomes a Report, which
 * renders the rows of a cursor page by page into a sink. RecordingSink keeps those pages for
 * comparison, while the PDF, image, printer, text and HTML writers take the same report and
 * cursor. A page total has to be counted or given in the options before rendering, because the
 * first page may already print it. Reports of one thread share a script engine, so several tests
 * look at what a run leaves there; the expression tests make an engine of their own.
 */
#include "reportfixture.h"

#include "services/report/barcode.h"
#include "services/report/expression.h"
#include "ui/report/output.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJSEngine>
#include <QPrinter>
#include <QTemporaryDir>

#include <numeric>

using namespace zv;
using namespace zv::report;
using zv::test::customers;
using zv::test::fixture;
using zv::test::RecordingSink;

namespace {

// Three groups for the group bands. Rows number on across them: with ten rows a kind, rows 11 to
// 20 belong to the second, which is why customer 12 is looked for along with its heading.
const QStringList kKinds{"甲類", "乙類", "丙類"};

std::unique_ptr<Report> customerReport() { return std::make_unique<Report>(loadLayout(fixture("customers.rpt"))); }

// A layout body and the text its error must hold.
struct BodyCase {
    const char* body;
    // Looked for inside the message, not compared with the whole of it, so a case may leave out
    // the position or the script engine's own wording.
    const char* expected;
};

// Supplies the mark line a layout must start with, and the name t.rpt that the expected messages
// carry. A field under a band on the body's first line is therefore reported as t.rpt:3.
Layout parsed(const QString& body) { return parseLayout("zvreport 1\n" + body, "t.rpt"); }

// Gives the message of a refused body, or an empty text for one that parses. An exception other
// than ReportError passes through and fails the test.
QString errorOf(const QString& body) {
    try {
        parsed(body);
    } catch (const ReportError& e) {
        return e.message;
    }
    return {};
}

}  // namespace

TEST(ReportEngine, FixtureToPdfHasTheTextsTheGroupTotalsAndThePageCount) {
    auto report = customerReport();
    auto cursor = customers(kKinds, 10);
    // Counted in a run of its own first, since page 1 prints the total and it must be known before
    // that page is drawn.
    const int pages = countPages(*report, *cursor, {}).pages;
    ASSERT_GE(pages, 3);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("customers.pdf");
    RenderOptions options;
    options.totalPages = pages;
    const RenderResult r = writePdf(*report, *cursor, pdf, options);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.pages, pages);
    // Counts the pages in the file itself, so the check does not rest on the number the writer
    // reports.
    EXPECT_EQ(test::pdfPages(pdf), pages);

    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains("客戶應收明細表"));
    EXPECT_TRUE(text.contains("類別:乙類"));
    EXPECT_TRUE(text.contains("客戶12號"));
    // pdftotext guesses the blanks between glyphs; compare without them.
    auto packed = [](QString s) { return s.remove(QRegularExpression("\\s")); };
    EXPECT_TRUE(packed(text).contains(QString("第1頁/共%1頁").arg(pages))) << text.toStdString();
    EXPECT_TRUE(packed(test::pdfText(pdf, pages, pages)).contains(QString("第%1頁/共%1頁").arg(pages)));
    // Rows 1-10 make 100.25 * 55, rows 11-20 100.25 * 155, rows 21-30 100.25 * 255.
    EXPECT_TRUE(text.contains("甲類 小計 10 筆"));
    EXPECT_TRUE(text.contains("5,513.75"));
    EXPECT_TRUE(text.contains("15,538.75"));
    EXPECT_TRUE(text.contains("25,563.75"));
    EXPECT_TRUE(text.contains("46,616.25"));  // the whole report
    // The 30 amounts are 100.25 times the row number and sum to 46616.25. Divided by 30 that is
    // 1553.875, printed as 1553.88; the highest is 100.25 * 30 = 3007.5.
    EXPECT_TRUE(text.contains("平均 1553.88 最高 3007.5"));
    EXPECT_TRUE(text.contains("本頁合計"));
    EXPECT_EQ(cursor->recno(), 1);  // the cursor is back on its first row
}

TEST(ReportEngine, ThePdfTextLayerHoldsTheIdeographsPrintedAndTheDigits) {
    auto report = customerReport();
    // Ideographs whose glyphs the CJK fonts share with Kangxi radicals.
    const QString name = QStringLiteral("一人入力長門頁金車戶");
    // Three kinds of two rows make six customers, so the last code looked for below is C006.
    auto cursor = customers(kKinds, 2, name);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("radicals.pdf");
    RenderOptions options;
    options.totalPages = 1;
    ASSERT_TRUE(writePdf(*report, *cursor, pdf, options).ok);
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(name)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("客戶2號")));
    EXPECT_TRUE(text.contains("C006"));
    EXPECT_TRUE(text.contains("100.25"));
    // This range covers the CJK Radicals Supplement and the Kangxi Radicals. A shared glyph mapped
    // back to a radical looks right on paper but breaks searching and copying: 一 must come out as
    // U+4E00, not as U+2F00.
    for (const QChar c : text) EXPECT_FALSE(c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) << "radical " << int(c.unicode());
}

TEST(ReportEngine, TotalsResetByGroupAndByPage) {
    auto report = customerReport();
    auto cursor = customers(kKinds, 10);
    RecordingSink sink;
    ASSERT_TRUE(report->render(*cursor, sink).ok);
    Decimal pageSums;
    for (size_t p = 0; p < sink.pages.size(); ++p) {
        // Worked out again from the printed details, independently of the engine's own running
        // total, and compared with the footer of the same page. A total that was not reset at the
        // page break would differ from page 2 on.
        Decimal onPage;
        QString footer;
        for (const auto& b : sink.pages[p].bands) {
            for (const auto& it : b.items)
                if (b.kind == BandKind::Detail && it.def->expr == "amount")
                    onPage += Decimal::fromString(QString(it.text).remove(','));
            if (b.kind == BandKind::PageFooter) footer = b.items.value(0).text;
        }
        // The pattern puts a comma after a digit that is followed by whole groups of three up to
        // the decimal point. In 5513.75 the 5 is followed by 513 and the point, giving 5,513.75;
        // the decimals stay as they are because no point follows them.
        EXPECT_EQ(footer, "本頁合計 " + QString(onPage.toString(2)).replace(QRegularExpression("(\\d)(?=(\\d{3})+\\.)"), "\\1,"))
            << "page " << p + 1;
        pageSums += onPage;
    }
    // The pages together must give the report's total, so a row dropped or printed twice at a page
    // break would show here.
    EXPECT_EQ(pageSums, Decimal::fromString("46616.25"));
}

TEST(ReportEngine, EveryDeviceGetsTheSamePages) {
    auto report = customerReport();
    // Five times seven characters make a name of 35, too long for one line of its field, so the
    // devices must also agree on line breaks and stretched heights.
    auto cursor = customers(kKinds, 12, QString("很長的客戶名稱").repeated(5));
    RecordingSink recorded;
    ASSERT_TRUE(report->render(*cursor, recorded).ok);
    const int pages = int(recorded.pages.size());
    EXPECT_EQ(countPages(*report, *cursor, {}).pages, pages);

    QTemporaryDir dir;
    EXPECT_EQ(writePdf(*report, *cursor, dir.filePath("a.pdf"), {}).emitted, pages);
    int images = 0;
    QSize size;
    ASSERT_TRUE(renderImages(*report, *cursor, {}, 50, [&](int n, const QImage& img) {
                    // Pages arrive in order and numbered from 1; the counter goes up before it is
                    // compared.
                    EXPECT_EQ(n, ++images);
                    size = img.size();
                    return true;
                }).ok);
    EXPECT_EQ(images, pages);
    // 148 mm / 25.4 * 50 is about 291.3 pixels, and the tolerance of one allows for rounding to
    // whole pixels either way.
    EXPECT_NEAR(size.width(), 148 / 25.4 * 50, 1);  // A5 at 50 dpi

    QPrinter printer(QPrinter::HighResolution);
    // With an output file name ending in .pdf QPrinter writes a PDF, so the printing path runs
    // without a real printer.
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    EXPECT_EQ(printReport(*report, *cursor, printer, {}).emitted, pages);
    EXPECT_EQ(test::pdfPages(dir.filePath("printed.pdf")), pages);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);  // the printer's paper is given back

    // The long name stretches its band; what lies below would float.
    const auto& firstDetail = *std::find_if(recorded.pages[0].bands.begin(), recorded.pages[0].bands.end(),
                                            [](const PlacedBand& b) { return b.kind == BandKind::Detail; });
    EXPECT_GT(firstDetail.rect.height(), 12 * kUnitsPerMm);
    EXPECT_GT(firstDetail.items[1].lines.size(), 2);
}

// The two ends may come in either order, so 3-2 gives pages 2 and 3. A zero at either end lifts
// the limit altogether: 3-0 still starts at page 1.
TEST(ReportEngine, APageRangeRendersOnlyThosePagesAndStopsAfterThem) {
    auto report = customerReport();
    auto cursor = customers(kKinds, 10);
    RenderOptions options;
    // The total printed is the one given here, not one the engine counts, so the texts below read
    // 9 however many pages the rows fill.
    options.totalPages = 9;
    struct Case {
        int first, last;
        QVector<int> pages;
    };
    for (const Case& c : {Case{2, 3, {2, 3}}, Case{3, 2, {2, 3}}, Case{2, 2, {2}}, Case{1, 1, {1}}, Case{3, 0, {1, 2, 3}},
                          Case{0, 2, {1, 2, 3}}, Case{9, 12, {}}}) {
        options.firstPage = c.first;
        options.lastPage = c.last;
        RecordingSink sink;
        ASSERT_TRUE(report->render(*cursor, sink, options).ok);
        QVector<int> got;
        for (const auto& p : sink.pages) got << p.number;
        // Compares only as many pages as the case lists, because the open-ended cases go on to the
        // end of the report.
        EXPECT_EQ(got.mid(0, c.pages.size()), c.pages) << c.first << "-" << c.last;
        // With both ends given the number of pages must match as well; a run that went on past the
        // last page asked for would fail here.
        if (c.first && c.last && !c.pages.isEmpty()) {
            EXPECT_EQ(got.size(), c.pages.size());
        }
        if (!c.pages.isEmpty()) {
            // A page keeps the number it has in the whole report: the first page of range 2-3 says
            // 2, not 1.
            EXPECT_TRUE(sink.texts(0).contains(QString("第 %1 頁 / 共 9 頁").arg(c.pages[0])));
        }
    }
}

TEST(ReportEngine, LabelsFillColumnsAcrossThePage) {
    Layout l = parsed(
        "page paper=A4 margins=5,5,5,5 columns=3 column-gap=3\n"
        "band detail height=30\n"
        "  field x=0 y=0 w=50 h=6 expr=ctmname\n"
        "  barcode x=0 y=8 w=50 h=15 expr=ctmno type=qrcode\n");
    Report report(std::move(l));
    auto cursor = customers({"甲類"}, 7);
    RecordingSink sink;
    ASSERT_TRUE(report.render(*cursor, sink).ok);
    ASSERT_EQ(sink.pages.size(), 1u);
    const auto& bands = sink.pages[0].bands;
    ASSERT_EQ(bands.size(), 7);
    // A4 is 210 mm wide, less two margins of 5 leaves 200. Two gaps of 3 come off, and the
    // remaining 194 mm make three columns of about 64.67 mm.
    const double column = (200 - 2 * 3) / 3.0 * kUnitsPerMm;
    // Neighbouring labels stand one column width plus the gap apart; 300 units are the 3 mm of
    // column-gap.
    EXPECT_NEAR(bands[1].rect.left() - bands[0].rect.left(), column + 300, 1);
    EXPECT_EQ(bands[2].rect.top(), bands[0].rect.top());
    // Labels run across before they run down: the fourth is back at the left edge, one band height
    // of 30 mm below the first. Seven labels thus take three rows of the page.
    EXPECT_EQ(bands[3].rect.left(), bands[0].rect.left());
    EXPECT_NEAR(bands[3].rect.top() - bands[0].rect.top(), 30 * kUnitsPerMm, 1);
    // Must hold before the next line reads through the pointer.
    ASSERT_TRUE(bands[6].items[1].barcode);
    EXPECT_TRUE(bands[6].items[1].barcode->fixedRatio);
}

TEST(ReportEngine, TwoReportsRenderAtOnce) {
    auto outer = customerReport();
    Report inner(parsed("band detail height=5\n  field x=0 y=0 w=50 h=5 expr=\"ctmno + '/' + _pageno\"\n"));
    auto outerRows = customers(kKinds, 10);
    auto innerRows = customers({"X"}, 3);
    // Runs a second report from inside the first one's page callback, so both are under way at
    // once on the same thread. The two pointers are borrowed and have to be set before the outer
    // render starts.
    class NestingSink : public RecordingSink {
    public:
        Report* inner;
        db::Cursor* rows;
        RecordingSink innerPages;
        bool page(const Page& p) override {
            // The base class stores the page in the call below, so the list is empty for the first
            // page alone and the inner report runs exactly once.
            if (pages.empty()) {
                EXPECT_TRUE(inner->render(*rows, innerPages).ok);
            }
            return RecordingSink::page(p);
        }
    } sink;
    sink.inner = &inner;
    sink.rows = innerRows.get();
    ASSERT_TRUE(outer->render(*outerRows, sink).ok);
    // The same report and rows without the nested run serve as the reference; a difference on some
    // page means that the inner run disturbed the outer one's state.
    RecordingSink alone;
    ASSERT_TRUE(outer->render(*outerRows, alone).ok);
    ASSERT_EQ(sink.pages.size(), alone.pages.size());
    for (size_t i = 0; i < alone.pages.size(); ++i) EXPECT_EQ(sink.texts(int(i)), alone.texts(int(i)));
    EXPECT_EQ(sink.innerPages.texts(0), (QStringList{"C001/1", "C002/1", "C003/1"}));
}

// The reports of a thread share one script engine: what one run's expressions set
// there is gone when it ends, and a run inside a run leaves the outer one's alone.
TEST(ReportEngine, NoRunSeesTheGlobalsAnotherRunSet) {
    // Called as a plain function, the script reaches the global object through this and counts its
    // own evaluations there. Three rows print 1, 2, 3; a count left over from an earlier run would
    // make the next one start at 4.
    const QString counting = "band detail height=5\n  field x=0 y=0 w=50 h=5 expr=\"this.seen = (this.seen || 0) + 1\"\n";
    Report first(parsed(counting));
    // Also overwrites two built-ins. The comma expression ends in 'x', so the field prints a text
    // that the digit filter below leaves out of the counts.
    Report second(parsed(counting + "  field x=60 y=0 w=50 h=5 expr=\"(this.parseInt = null, this.String = 1, 'x')\"\n"));
    // The numbers a run printed, page after page.
    auto counted = [](const RecordingSink& sink) {
        QStringList out;
        for (int p = 0; p < int(sink.pages.size()); ++p) out << sink.texts(p).filter(QRegularExpression("^\\d+$"));
        return out;
    };
    auto rows = customers({"X"}, 3);
    // The first report runs again after the second has replaced parseInt and String, so this last
    // round shows that neither the count nor the damaged built-ins carry over.
    for (const Report* r : {&first, &second, &first}) {
        RecordingSink sink;
        const RenderResult result = r->render(*rows, sink);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(counted(sink), (QStringList{"1", "2", "3"}));
    }
    // The engine the runs above used, looked at directly once they have ended.
    QJSEngine& engine = reportEngine().engine();
    EXPECT_FALSE(engine.globalObject().hasOwnProperty("seen"));
    EXPECT_TRUE(engine.globalObject().property("parseInt").isCallable());
    // Calling String would fail here if it were still the number 1.
    EXPECT_EQ(engine.evaluate("String(12)").toString(), "12");
    // Nor does a layout compiled after such a run find the name.
    RecordingSink unknown;
    // Neither parsing nor making the Report throws for the unknown name; the failure comes back in
    // the result of render.
    const RenderResult r = Report(parsed("band detail height=5\n  field x=0 y=0 w=50 h=5 expr=seen\n")).render(*rows, unknown);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("unknown name")) << r.error.toStdString();

    // The inner run counts on from where the outer one is, and the outer on from it.
    class NestingSink : public RecordingSink {
    public:
        const Report* inner = nullptr;
        db::Cursor* rows = nullptr;
        RecordingSink innerPages;
        bool page(const Page& p) override {
            if (pages.empty()) {
                EXPECT_TRUE(inner->render(*rows, innerPages).ok);
            }
            return RecordingSink::page(p);
        }
    } nested;
    nested.inner = &first;
    nested.rows = rows.get();
    auto outerRows = customers(kKinds, 10);
    ASSERT_TRUE(first.render(*outerRows, nested).ok);
    // The outer run has 30 rows and the inner one 3, all adding to the same global, so together
    // they must print 1 to 33 once each. Where the inner three fall depends on how many rows the
    // first page held, hence the sorting before the comparison.
    QVector<int> all;
    for (const QString& n : counted(nested) + counted(nested.innerPages)) all << n.toInt();
    std::sort(all.begin(), all.end());
    QVector<int> expected(33);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(all, expected);
    EXPECT_FALSE(engine.globalObject().hasOwnProperty("seen"));
}

TEST(ReportEngine, ExpressionFailuresNameTheLayoutAndTheLine) {
    auto cursor = customers({"甲類"}, 3);
    const BodyCase cases[] = {
        {"band detail height=5\n  field x=0 y=0 w=5 h=5 expr=ctmnoo\n", "t.rpt:3: ctmnoo: unknown name"},
        {"band detail height=5\n  field x=0 y=0 w=5 h=5 expr=\"amount * \"\n", "t.rpt:3: amount *:"},
        {"band detail height=5\n  field x=0 y=0 w=5 h=5 expr=\"ctmno.nosuch.deeper\"\n", "t.rpt:3: ctmno.nosuch.deeper:"},
        {"band detail height=5\n  field x=0 y=0 w=5 h=5 expr=\"(function(){ throw new Error('bad row ' + ctmno); })()\"\n",
         "bad row C001"},
        {"band detail height=5\n  field x=0 y=0 w=5 h=5 expr=\"(function(){ while (true) {} })()\"\n", "time limit"},
        {"band detail height=5\n  barcode x=0 y=0 w=5 h=5 expr=ctmname type=ean13\n", "t.rpt:3: ctmname:"},
        {"band detail height=5\n  barcode x=0 y=0 w=5 h=5 expr=ctmno type=nosuch\n", "unknown barcode type nosuch"},
    };
    for (const BodyCase& c : cases) {
        // These bodies must parse, since a ReportError thrown here would end the test. The
        // mistakes come out of render, which hands them back in the result instead of throwing.
        Report report(parsed(c.body));
        RecordingSink sink;
        RenderOptions options;
        // Cuts the endless loop off after 0.3 seconds, so that its case ends with the time limit
        // message.
        options.expressionTimeLimitMs = 300;
        const RenderResult r = report.render(*cursor, sink, options);
        EXPECT_FALSE(r.ok) << c.body;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.expected))) << r.error.toStdString();
    }
}

TEST(ReportExpressions, CompiledWithoutRunningWorkedExactlyAndWatched) {
    QJSEngine engine;
    Layout layout;
    layout.name = "t";
    Program p(engine, layout, {db::N("amount", 20, 2), db::C("name", 10)}, {});
    // A probe: the text added next would set it to true if any part of it were run while being
    // compiled.
    engine.globalObject().setProperty("ran", false);
    // A text that closes the body it is compiled in never runs at compile time.
    EXPECT_THROW(p.add("1) }); ran = true; (function(){ return (1", 1), ReportError);
    EXPECT_FALSE(engine.globalObject().property("ran").toBool());

    // Sixteen digits on purpose. A script number comes back with fifteen, so a product worked out
    // in floating point would return 37037036703703.7 in place of 37037036703703.68.
    const QVector<QVariant> row{QVariant::fromValue(Decimal::fromString("12345678901234.56")), QStringLiteral("A")};
    Scope scope;
    // The scope points at the row without taking it over, so the row has to outlive the
    // evaluations below.
    scope.row = &row;
    scope.timeLimitMs = 200;
    struct Case {
        const char* expr;
        const char* value;  // as a decimal, or the text of the error
        bool fails;
    };
    const Case cases[] = {
        {"amount * 3", "37037036703703.68", false},
        {"amount + 0.01", "12345678901234.57", false},
        {"-(amount - 0.56) / 2", "-6172839450617", false},
        {"amount.plus(1)", "12345678901235.56", false},
        {"String(amount)", "12345678901234.56", false},
        {"amount * amount", "decimal overflow", true},
        {"amount * 1000000", "decimal overflow", true},
        {"(function(){ while (true) {} })()", "time limit", true},
        {"'x'.repeat(1e9)", "too large", true},
        {"new Array(1e8).fill(0).length", "too large", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        try {
            // Compiling stands inside the try as well, so an error from either step reaches the
            // same handler.
            const QVariant v = p.eval(p.add(c.expr, 2), scope);
            // Reached only when nothing was thrown, which is wrong for the cases that expect an
            // error.
            EXPECT_FALSE(c.fails);
            EXPECT_EQ(toDecimal(v), Decimal::fromString(c.value)) << v.toString().toStdString();
        } catch (const ReportError& e) {
            EXPECT_TRUE(c.fails) << e.message.toStdString();
            EXPECT_TRUE(e.message.contains(c.value)) << e.message.toStdString();
        }
    }
}

// The conditionals of the statements' detail lines are worked out without the
// script engine, with the values and texts the engine gives for the same text (the
// reference runs the text inside a function, which only the engine can).
TEST(ReportExpressions, SimpleConditionalsGiveWhatTheScriptGives) {
    QJSEngine engine;
    Layout layout;
    layout.name = "t";
    Program p(engine, layout,
              {db::C("clsmark", 1), db::N("tradeqty", 10, 3), db::N("saleprice", 12, 4), db::N("tamount", 14, 2),
               db::N("tax", 14, 2), db::C("name", 10), db::D("tradedate")},
              {});
    // The texts cover nested and joined conditions, rounding, negation, division by zero, joining
    // of texts and numbers, and the logical operators that return one of their operands instead of
    // true or false.
    const char* const kExprs[] = {
        "clsmark == 'u' || clsmark == 't' || clsmark == 'b' ? '' : tradeqty",
        "clsmark == 'u' ? tamount : clsmark == 't' ? tax : clsmark == 'b' ? -tax : (clsmark == 'a' ? -1 : 1) * "
        "Math.round(tradeqty * saleprice * 100) / 100",
        "clsmark == 'u' ? '上期' : (clsmark == 'a' || clsmark == 'b' ? '退貨' : '進貨')",
        "'第 ' + tamount + ' 頁 / ' + (tamount + tax) + clsmark",
        "clsmark === 'a' && tax",
        "clsmark !== 'a' || name",
        "clsmark == 'u' ? tradedate : name",
        "Math.round(-tax * 10) / 10 + Math.round(tax)",
        "clsmark == 't' ? tamount / 0 : clsmark == 'b' ? -0 * tax : 1.10",
        "-tradeqty + ' ' + clsmark",
        "name == clsmark ? 1 : 0",
    };
    // Falls to the engine: a text compared with a number.
    const char* const kByScript[] = {"clsmark == 1 ? 'x' : 'y'"};
    // Builds the values from text to keep them exact; as a double, 2.675 would already lie a
    // little below the half.
    const auto dec = [](const char* s) { return QVariant::fromValue(Decimal::fromString(s)); };
    // The marks u, t, b, a and blank lead the nested conditionals down different branches. In the
    // row marked a, 2.675 * 1.0000 * 100 is exactly 267.5, a tie on which decimal and floating
    // point rounding part ways.
    const std::vector<QVector<QVariant>> rows = {
        {"u", dec("2.675"), dec("1.0000"), dec("0.10"), dec("0.20"), "u", QDate(2024, 5, 3)},
        {"t", dec("1.005"), dec("100.0001"), dec("12345.67"), dec("2.50"), "", QDate(2024, 5, 4)},
        {"b", dec("-3.000"), dec("0.3333"), dec("-0.10"), dec("-2.50"), "x", QDate()},
        {"a", dec("2.675"), dec("1.0000"), dec("1.00"), dec("0.45"), "a", QDate(2024, 5, 5)},
        {"", dec("0.000"), dec("12.5000"), dec("0.00"), dec("0.05"), "", QDate(2024, 5, 6)},
    };
    const auto check = [&](const char* expr, bool free) {
        SCOPED_TRACE(expr);
        // Compiles one text twice in the same program: as it stands, and wrapped in a function so
        // that the engine has to run it. The wrapped form gives the values to compare with.
        const int fast = p.add(expr, 1), script = p.add(QString("(function () { return %1; })()").arg(expr), 1);
        EXPECT_EQ(p.scriptFree(fast), free);
        EXPECT_FALSE(p.scriptFree(script));
        for (const QVector<QVariant>& row : rows) {
            Scope scope;
            scope.row = &row;
            const QVariant a = p.eval(fast, scope), b = p.eval(script, scope);
            SCOPED_TRACE(row[0].toString().toStdString());
            // Compared apart from the text, because a number 1 and a text "1" print alike but
            // behave differently in a later calculation.
            EXPECT_EQ(a.metaType(), b.metaType());
            EXPECT_EQ(formatValue(a, {}, "yyyy/MM/dd"), formatValue(b, {}, "yyyy/MM/dd"));
        }
    };
    for (const char* expr : kExprs) check(expr, true);
    // Expects scriptFree to be true here too, although the comparison itself is left to the
    // engine. The flag alone therefore does not prove that evaluating a text runs no script.
    for (const char* expr : kByScript) check(expr, true);
    // A method call, an assignment, a template literal and an escape in a string lie outside the
    // simple form. They must be marked for the engine, and both ways of compiling them still have
    // to agree.
    for (const char* expr :
         {"clsmark.trim() == 'u' ? 1 : 2", "clsmark = 'u'", "clsmark == 'u' ? `x` : 'y'", "clsmark == '\\u0075' ? 1 : 2"})
        check(expr, false);
}

// Takes the runtime fixture because its test changes a program setting, which the other expression
// tests do not need.
class ReportDates : public test::RuntimeTest {};

TEST_F(ReportDates, ADateJoinedToTextReadsAsTheDateSettingSays) {
    QJSEngine engine;
    Layout layout;
    layout.name = "t";
    Program p(engine, layout, {db::D("rentdate"), db::C("renttime", 5)}, {});
    const QVector<QVariant> row{QDate(2026, 12, 27), QStringLiteral("09:30")};
    Scope scope;
    scope.row = &row;
    // Both expressions are compiled once, before the setting changes. The loop then expects new
    // texts from the same programs, so the date form has to be looked up at evaluation and not
    // fixed at compile time.
    const int joined = p.add("'預租: ' + rentdate + ' ' + renttime", 1);
    const int shown = p.add("String(rentdate)", 2);
    const struct {
        const char* code;
        // Code 0 counts years from 1911, so 2026 reads as 115; the other three differ in the order
        // of the parts and in the separator.
        const char* text;
    } cases[] = {{"0", "115.12.27"}, {"1", "12/27/2026"}, {"2", "2026/12/27"}, {"3", "27/12/2026"}};
    for (const auto& c : cases) {
        setmark("1", 31, 1, c.code);
        EXPECT_EQ(p.eval(joined, scope).toString(), QString("預租: %1 09:30").arg(c.text)) << c.code;
        EXPECT_EQ(p.eval(shown, scope).toString(), QString::fromLatin1(c.text)) << c.code;
    }
    // Ends on code 0 again, so the last code of the loop is not what the setting is left at. The
    // checks above do not stop the test, so a wrong text still leads here.
    setmark("1", 31, 1, "0");
}

TEST(ReportLayout, ReadingErrorsGiveTheLine) {
    const BodyCase cases[] = {
        {"text x=0 y=0 w=1 h=1 value=a\n", "t.rpt:2: text comes before any band"},
        {"band detail height=5\n  field x=0 y=0 w=5 h=5\n", "t.rpt:3: field needs expr="},
        {"band detail height=abc\n", "t.rpt:2: height must be a length"},
        {"band detail height=5\n  text x=0 y=0 w=5 h=5 colour=red\n", "t.rpt:3: unknown setting colour"},
        {"band groupheader group=nosuch height=5\n", "t.rpt:2: no group nosuch"},
        {"page paper=B99\n", "unknown paper B99"},
        {"band detail height=5\nband detail height=6\n", "t.rpt:3: a second detail band"},
        {"band detail height=5\n  text x=0 y=0 w=5 h=5 value=\"open\n", "no closing quote"},
    };
    for (const BodyCase& c : cases)
        EXPECT_TRUE(errorOf(c.body).contains(QString::fromUtf8(c.expected))) << errorOf(c.body).toStdString();
    // The mark line alone is a valid layout. This also shows that errorOf returns an empty text
    // when nothing is wrong.
    EXPECT_TRUE(errorOf("").isEmpty());
    try {
        // Calls parseLayout directly because parsed() would add the mark line whose absence is
        // being tested.
        parseLayout("page paper=A4\n", "old.rpt");
        ADD_FAILURE();
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message.contains("not a report layout"));
    }
}

// Compares the written texts, since a second writing must repeat the first. A setting that the
// writer left out would be missing from both, so the checks at the end look at the layout read
// back as well.
TEST(ReportLayout, WritingAndReadingAgainGivesTheSameLayout) {
    const Layout l = loadLayout(fixture("customers.rpt"));
    const QString once = writeLayout(l);
    const Layout again = parseLayout(once, "again.rpt");
    EXPECT_EQ(writeLayout(again), once);
    EXPECT_EQ(again.bands.size(), l.bands.size());
    EXPECT_EQ(again.totals[0].group, 0);
    EXPECT_EQ(again.bands[4].objects[0].kind, ObjectKind::Line);
}

TEST(ReportValues, FormatsOfNumbersAndDates) {
    struct Case {
        QVariant value;
        const char* pattern;
        const char* expected;
    };
    // Halves round away from zero: 1234567.895 gives .90 and -1234.5 gives -1,235. The sign stands
    // after a prefix such as NT$ and disappears when the result rounds to zero, as for -0.004.
    // Rounding may add a digit group, as in -1,000,000.00. Without a pattern a number keeps its
    // own decimals, a date takes the default form and an invalid date gives an empty text.
    const Case cases[] = {
        {QVariant::fromValue(Decimal::fromString("1234567.895")), "#,##0.00", "1,234,567.90"},
        {QVariant::fromValue(Decimal::fromString("-1234.5")), "NT$ #,##0", "NT$ -1,235"},
        {QVariant::fromValue(Decimal::fromString("0.5")), "0.000", "0.500"},
        {QVariant::fromValue(Decimal::fromString("12.30")), "", "12.30"},
        {QVariant(qint64(42)), "#,##0", "42"},
        {QVariant(QStringLiteral("台北市 ")), "", "台北市 "},
        {QVariant::fromValue(Decimal::fromString("-999999.995")), "#,##0.00", "-1,000,000.00"},
        {QVariant::fromValue(Decimal::fromString("-0.004")), "#,##0.00", "0.00"},
        {QVariant::fromValue(Decimal::fromString("123.4")), "#,##0.00 元", "123.40 元"},
        {QVariant(QDate(2012, 12, 25)), "yyyy/MM/dd", "2012/12/25"},
        {QVariant(QDate(2012, 3, 5)), "yyyy年MM月dd日", "2012年03月05日"},
        {QVariant(QDate(2009, 3, 5)), "dd-MM-yy", "05-03-09"},
        {QVariant(QDate(2012, 3, 5)), "d/M/yyyy", "5/3/2012"},
        {QVariant(QDate(2012, 12, 25)), "", "2012.12.25"},
        {QVariant(QDate()), "", ""},
        {QVariant(true), "", ".T."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.value, c.pattern, "yyyy.MM.dd"), QString::fromUtf8(c.expected)) << c.pattern;
    // Written one after the other into one text, as a field's text is row after row:
    // each comes out whole, and a copy kept of the one before it is left as it was.
    QString kept;
    for (const Case& c : cases) {
        // The first copy shares its buffer with kept, while the second, built from the characters,
        // has its own. If formatValueInto wrote into a buffer that is still shared, the first
        // would change and no longer equal the second.
        const QString before = kept, beforeCopy = QString(before.constData(), before.size());
        formatValueInto(kept, c.value, c.pattern, "yyyy.MM.dd");
        EXPECT_EQ(kept, QString::fromUtf8(c.expected)) << c.pattern;
        EXPECT_EQ(before, beforeCopy) << c.pattern;
    }
    // Script numbers come back as exact decimals of fifteen digits.
    EXPECT_EQ(fromScript(QJSValue(0.1 + 0.2)).value<Decimal>(), Decimal::fromString("0.3"));
}

TEST(ReportOutput, TextAndHtmlCarryTheSameBands) {
    auto report = customerReport();
    auto cursor = customers(kKinds, 4);
    QTemporaryDir dir;
    RenderOptions options;
    options.totalPages = 2;
    ASSERT_TRUE(writeText(*report, *cursor, dir.filePath("r.txt"), options).ok);
    ASSERT_TRUE(writeHtml(*report, *cursor, dir.filePath("r.html"), options).ok);
    QFile t(dir.filePath("r.txt")), h(dir.filePath("r.html"));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly) && h.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(t.readAll()), html = QString::fromUtf8(h.readAll());
    // Three kinds of four rows end at C012, so the last group, its last row and its subtotal are
    // all looked for.
    for (const QString& s : {QString("客戶應收明細表"), QString("類別:丙類"), QString("C012"), QString("丙類 小計 4 筆")}) {
        EXPECT_TRUE(text.contains(s)) << s.toStdString();
        EXPECT_TRUE(html.contains(s)) << s.toStdString();
    }
    // A row of the detail band: number, name and amount on one line, the amount right-aligned.
    EXPECT_TRUE(text.contains(QRegularExpression("C002 +客戶2號 +200\\.50 C002\\n"))) << text.toStdString();
    EXPECT_TRUE(html.contains("<svg"));
    // A folder that does not exist is reported through the result like other failures, not by an
    // exception.
    EXPECT_FALSE(writeText(*report, *cursor, dir.filePath("no/such/folder/r.txt"), options).ok);
}

// Texts drawn from the character map without shaping take the widths the text
// layout measures, in every style of the list fonts; texts that could shape, or
// whose characters the font lacks, are left to the text layout.
TEST(ReportOutput, PlainGlyphsMeasureAsTheTextLayoutDoes) {
    // Latin, digits, ideographs, full-width forms and precomposed accents: characters that map to
    // one glyph each and need no shaping.
    const QStringList texts{
        "C0012345",       "客戶名稱0050007號", "02-00012345", "shortname977 ~ W", "台北市中正區重慶南路一段17號，（甲）",
        "Ünïcödé façade", "１２３ＡＢＣ"};
    for (const FontSpec& spec : {FontSpec{"Noto Sans CJK TC", 9}, FontSpec{"Noto Sans CJK TC", 13, true},
                                 FontSpec{"DejaVu Sans", 10}, FontSpec{"Noto Serif CJK TC", 11, false, true}}) {
        const ObjectStyle st = resolveStyle(spec, FontSpec{"Noto Sans CJK TC", 9});
        int measured = 0;
        for (const QString& t : texts) {
            QVarLengthArray<quint32, 64> glyphs;
            QVarLengthArray<double, 64> advances;
            // A font may refuse a text whose characters it lacks, as DejaVu Sans does with
            // ideographs. Such texts are skipped here, and the count below makes sure that the
            // Noto fonts skip none.
            if (!st.plainGlyphs(t, glyphs, advances)) continue;
            double w = 0;
            for (double a : advances) w += a;
            // The advances are in the font's unscaled measure and have to be multiplied by
            // kFontScale before they compare with the width of the text layout.
            EXPECT_NEAR(w * kFontScale, st.width(t), 1e-6) << spec.family.toStdString() << ": " << t.toStdString();
            // One glyph for each UTF-16 unit, which holds because the texts contain neither
            // combining marks nor surrogate pairs.
            EXPECT_EQ(glyphs.size(), t.size());
            ++measured;
        }
        // The list fonts themselves take every one of these texts.
        if (spec.family.startsWith("Noto")) {
            EXPECT_EQ(measured, texts.size()) << spec.family.toStdString();
        }
        QVarLengthArray<quint32, 64> glyphs;
        QVarLengthArray<double, 64> advances;
        // A combining accent, a no-break space, a zero-width space, right-to-left letters and a
        // character outside the basic plane. Mapping these one by one could draw or measure them
        // differently from the text layout, so they must be refused.
        for (const QString& shaped :
             {QString("e\u0301"), QString("a\u00a0b"), QString("x\u200by"), QString("\u05e9\u05dc"), QString("\U0001F600")})
            EXPECT_FALSE(st.plainGlyphs(shaped, glyphs, advances)) << shaped.toStdString();
        EXPECT_TRUE(glyphs.isEmpty());
    }
}

// A line a little taller than its box prints whole where its ink lies inside the
// box, as it does in a box of its height; ink that reaches past its box is cut there.
TEST(ReportOutput, TextsAreClippedToTheirBoxOnlyWhereTheirInkLeavesIt) {
    // The first two texts are the same and differ only in box height, 5 mm against 6, and stand 10
    // mm apart. The third is set at 20 points in a box of 3 mm, so its ink has to cross the edge.
    const Report report(
        parsed("page paper=A6 margins=0,0,0,0\n"
               "font family=\"Noto Sans CJK TC\" size=10\n"
               "band pageheader height=60\n"
               "  text x=0 y=0 w=60 h=5 value=\"Qgjy 期間收支帳 2024.01.31\"\n"
               "  text x=0 y=10 w=60 h=6 value=\"Qgjy 期間收支帳 2024.01.31\"\n"
               "  text x=0 y=30 w=60 h=3 size=20 value=\"Qgjy 收支\"\n"));
    // Has no rows; the page header prints without them, so the page holds nothing but the three
    // texts.
    db::Cursor none("none", {db::C("n", 5)});
    QImage page;
    ASSERT_TRUE(renderImages(report, none, {}, 254,
                             [&](int, const QImage& img) {  // 10 pixels a millimetre
                                 page = img.convertToFormat(QImage::Format_Grayscale8);
                                 return true;
                             })
                    .ok);
    // Counts dark pixels in the rows from top up to but not including bottom, across the 600
    // pixels of the 60 mm wide boxes.
    const auto inked = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 600; ++x) n += page.pixelColor(x, y).lightness() < 128;
        return n;
    };
    // Without ink in the first box the comparison that follows would pass on two blank strips.
    ASSERT_GT(inked(0, 50), 0);
    // At 10 pixels a millimetre the second text lies 100 rows lower, so the two strips must match
    // pixel for pixel if the smaller box cut nothing off.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 600; ++x)
            ASSERT_EQ(page.pixelColor(x, y), page.pixelColor(x, y + 100)) << "row " << y << ", column " << x;
    // The third box covers rows 300 to 330. Some ink must be inside it and none in the 70 rows
    // below, where the rest of the large letters would fall.
    EXPECT_GT(inked(300, 330), 0);
    EXPECT_EQ(inked(330, 400), 0);
}

// Bands of fixed height without groups: the page total comes from the row count,
// with no row read again, and is the page count of the printed pages, whatever
// number of rows fills the last page (the summary moving on to a page of its own).
TEST(ReportEngine, AFixedHeightListCountsItsPagesWithoutReadingItsRows) {
    // An A4 page of 297 mm less margins of 20 and the 20 mm header leaves 257 mm, which takes 51
    // rows of 5 mm with 2 mm to spare.
    const Report report(
        parsed("page paper=A4 margins=10,10,10,10\n"
               "band pageheader height=20\n  field x=0 y=0 w=100 h=6 expr=\"'第 ' + _pageno + ' 頁'\"\n"
               "band detail height=5\n  field x=0 y=0 w=60 h=5 expr=n\n"
               "band summary height=8\n  text x=0 y=0 w=60 h=5 value=\"end\"\n"));
    // The counts sit around the page edges. 49 rows use 245 mm and leave room for the 8 mm
    // summary; 50 use 250, so the summary needs a second page although the rows do not. 52 rows
    // spill over themselves, and 102 fill two pages exactly and push the summary to a third.
    for (const int rows : {0, 1, 49, 50, 51, 52, 102, 1000}) {
        db::Cursor cursor("streamed", {db::C("n", 5)});
        int reads = 0, given = 0;
        // Hands over the rows in batches of up to 100 and returns how many it added, zero once
        // they run out. A read from the start sets the count back, so counting and printing can go
        // over the same cursor.
        cursor.streamRows(
            [&](db::Cursor& into, bool fromStart) {
                ++reads;
                if (fromStart) given = 0;
                int n = 0;
                for (; n < 100 && given < rows; ++n) into.appendRead({QString::number(++given)});
                return n;
            },
            rows);
        // Taken after streamRows, so a batch fetched while the stream is being set up is not held
        // against countPages.
        const int before = reads;
        const RenderResult counted = countPages(report, cursor, {});
        EXPECT_EQ(reads, before) << rows << " rows";
        RecordingSink printed;
        ASSERT_TRUE(report.render(cursor, printed).ok);
        EXPECT_EQ(counted.pages, int(printed.pages.size())) << rows << " rows";
    }
}

// A page is laid out in the items of the pages before it: each item shows its own
// row alone (an empty code draws no barcode of an earlier row), and a page a sink
// kept is left as it was printed.
TEST(ReportEngine, EachPageShowsOnlyItsOwnRowsWhereItsItemsAreLaidOutAgain) {
    // On A5 the margins leave 190 mm, so a band of 150 fits once a page. Each of the five rows
    // gets its own page with the same items in the same places, which is where something left from
    // the page before would show.
    const Report report(
        parsed("page paper=A5 margins=10,10,10,10\n"
               "band detail height=150\n"
               "  field x=0 y=0 w=60 h=6 expr=ctmname\n"
               "  field x=0 y=8 w=60 h=6 expr=amount format=\"#,##0.00\"\n"
               "  barcode x=0 y=20 w=60 h=20 expr=code\n"));
    db::Cursor cursor("rows", {db::C("ctmname", 20), db::N("amount", 14, 2), db::C("code", 10)});
    // The blank codes follow filled ones, and the last two stand in a row, so a barcode carried
    // over from an earlier page would be seen.
    const QStringList codes{"A1", "", "B2", "", ""};
    for (int i = 0; i < codes.size(); ++i) {
        cursor.append();
        cursor.setValue("ctmname", QString("客戶%1").arg(i + 1));
        // Alternates 12,345.67 with 0.05, so that a short text comes after a long one in the same
        // item.
        cursor.setValue("amount", QVariant::fromValue(Decimal::fromUnits(i % 2 ? 5 : 1234567, 2)));
        cursor.setValue("code", codes[i]);
    }
    // Appending leaves the cursor on its last row; the report is to start at the first.
    cursor.goTop();
    struct Seen {
        QString name, amount;
        bool barcode;
    };
    // Looks at each page as it comes and keeps nothing of it.
    class Looking : public PageSink {
    public:
        bool page(const Page& p) override {
            const auto& items = p.bands.at(0).items;
            // Copies out the texts and whether there is a barcode, since the items may be filled
            // again for the next page once this call returns.
            seen.push_back({items[0].text, items[1].text, bool(items[2].barcode)});
            return true;
        }
        std::vector<Seen> seen;
    } looking;
    ASSERT_TRUE(report.render(cursor, looking).ok);
    // The second run goes to a sink that holds on to its pages while later ones are laid out,
    // which is the case where reusing the items could overwrite a page already kept.
    RecordingSink kept;
    ASSERT_TRUE(report.render(cursor, kept).ok);
    // Both sizes must hold before the loop indexes the two lists by row.
    ASSERT_EQ(looking.seen.size(), size_t(codes.size()));
    ASSERT_EQ(kept.pages.size(), size_t(codes.size()));
    for (int i = 0; i < codes.size(); ++i) {
        const QString amount = i % 2 ? "0.05" : "12,345.67";
        EXPECT_EQ(looking.seen[i].name, QString("客戶%1").arg(i + 1));
        EXPECT_EQ(looking.seen[i].amount, amount) << i;
        EXPECT_EQ(looking.seen[i].barcode, !codes[i].isEmpty()) << i;
        const auto& items = kept.pages[i].bands.at(0).items;
        EXPECT_EQ(items[0].text, QString("客戶%1").arg(i + 1));
        EXPECT_EQ(items[1].text, amount) << i;
        EXPECT_EQ(bool(items[2].barcode), !codes[i].isEmpty()) << i;
    }
}
