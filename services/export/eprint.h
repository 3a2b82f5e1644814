#pragma once
// The spreadsheet list export: `eprint` writes the selected cursor, from its current
// row to its end, into a new .xlsx workbook as a formatted list (company head, the
// list's title, head lines, a caption row, one row per record from the column
// descriptors, group subtotals and a grand total), which is then opened with the
// desktop's program for it. The caller describes the list in program-wide
// variables set just before the call (nFieldn, cFldtype1.., cFunction, nMidcol,
// nHeadline, cHead1.., nContentline, cSubmark, nLinetype, cEndstatus and the hook
// names cTitleprg, cFuncprg, cHeadprg, cContentprg, cPlistprg, cListprg,
// cSubtotprg, cEndprg). A hook is a program prg/<name>.js; it sees the export
// state (nrow, npgrow, npage, nejectrow, ncounter, nsubcounter, nsubno, lcdatastr,
// csavedata, cexitmark, the column arrays), the report cursor as `cursor`, and
// calls listdata, listtitle, eprint_s and eprint_e.
//
// The workbook is written, not driven: excelon starts one in a temporary file
// (its path in `omyexcel`), exceloff finishes and opens it. A failing expression
// or hook ends the export with a message, and the unfinished workbook is dropped.
#include <QString>
#include <QVariant>

#include <memory>

namespace zv {

void eprint();
// The head of the list from row `nrow`.
void listtitle();
// Writes row `nrow` from a cell string "#cell#cell#...#" of `cells` cells, each a
// font digit, a style digit, ",", a size of two digits, "," and the value (NULL,
// "$" number, "@" text, "!" date, or an expression on the current record).
void listdata(int cells, const QString& cellString, int lineStyle = 1);
// The default subtotal and total rows.
void eprint_s();
void eprint_e();
// A sample pre-row hook: the customer's name (ctmname) in the second column.
void eprint_l();

// Starts a workbook (visible "1" is taken as it comes: the file opens at the end).
bool excelon(const QString& visible);
// Opens a spreadsheet file with the desktop's program. The gridline choice
// (1 shown, 2 hidden) cannot be imposed on a file another program opens, so it
// is left as the file has it.
bool excelopen(const QString& file, int gridlines = 0);
// Writes the end hook's rows, finishes the workbook and, with "1", opens it; the
// hook names of the list (but cPlistprg, cListprg and cEndstatus) are cleared.
void exceloff(const QString& visible);
// Opens a word-processor document with the desktop's program.
bool wordopen(const QString& file);

// A cell's look in a workbook written by XlsxBook.
struct CellStyle {
    QString font;  // empty: the sheet's font, size and style
    double size = 0;
    bool bold = false, italic = false;
    bool text = false;     // formatted as text ("@")
    QString numberFormat;  // for numbers and dates
    bool centre = false, top = false, wrap = false;
    // Borders: 0 none, 1 thin, 2 medium; continuous, automatic colour.
    int left = 0, right = 0, above = 0, below = 0;
};

// One workbook with one sheet, written cell by cell (rows and columns from 1) and
// saved by close().
class XlsxBook {
public:
    explicit XlsxBook(const QString& path);
    ~XlsxBook();
    XlsxBook(const XlsxBook&) = delete;
    XlsxBook& operator=(const XlsxBook&) = delete;

    const QString& path() const { return path_; }
    // Text, Decimal, whole numbers, QDate and bool values; an invalid value writes
    // a formatted blank cell.
    void write(int row, int col, const QVariant& value, const CellStyle& style = {});
    void setColumnWidth(int col, double width);
    void hideGridlines();
    void pageBreakBefore(int row);
    // Saves the file; false with error() set when it could not be written.
    bool close();
    QString error() const { return error_; }

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    QString path_;
    QString error_;
};

}  // namespace zv
