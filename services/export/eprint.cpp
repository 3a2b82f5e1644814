/*
 * Writes the records of the selected cursor, or rows handed in one by one, to an .xlsx workbook.
 * eprint() parses the column descriptors, asks for a file and runs eprintIn(), which turns each
 * record into a '#'-separated cell string that listdataIn() evaluates and writes. excelon() opens
 * the same kind of export for callers that place the rows themselves, and exceloff() finishes it.
 * One ListExport, held by current(), carries the state, and hook scripts reach it by name through
 * HookApi. Failures travel as ExportError to guardedStep(), which drops the workbook and shows the
 * message.
 */
#include "eprint.h"

#include "../env.h"
#include "../formats.h"
#include "../interaction.h"
#include "../messages.h"
#include "../progress.h"
#include "../runtime.h"
#include "../scripthost.h"
#include "../scriptlibrary.h"
#include "../searchpath.h"
#include "../loadlib.h"
#include "../settingnames.h"
#include "../settings.h"
#include "../report/exportprogram.h"
#include "../report/expression.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace zv {

// ---------------------------------------------------------------- XlsxBook

namespace {

// The spreadsheet writer is loaded when a workbook is first written.
struct Xlsx {
    // Each pointer takes its type from the library's own header, so a call through it is checked
    // like a direct one. A function added here also needs its line in xlsxFunctions().
    decltype(&::workbook_new) workbook_new;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet;
    decltype(&::workbook_close) workbook_close;
    decltype(&::workbook_add_format) workbook_add_format;
    decltype(&::format_set_font_name) format_set_font_name;
    decltype(&::format_set_font_size) format_set_font_size;
    decltype(&::format_set_bold) format_set_bold;
    decltype(&::format_set_italic) format_set_italic;
    decltype(&::format_set_num_format) format_set_num_format;
    decltype(&::format_set_align) format_set_align;
    decltype(&::format_set_text_wrap) format_set_text_wrap;
    decltype(&::format_set_left) format_set_left;
    decltype(&::format_set_right) format_set_right;
    decltype(&::format_set_top) format_set_top;
    decltype(&::format_set_bottom) format_set_bottom;
    decltype(&::worksheet_write_number) worksheet_write_number;
    decltype(&::worksheet_write_blank) worksheet_write_blank;
    decltype(&::worksheet_write_datetime) worksheet_write_datetime;
    decltype(&::worksheet_write_boolean) worksheet_write_boolean;
    decltype(&::worksheet_write_string) worksheet_write_string;
    decltype(&::worksheet_set_column) worksheet_set_column;
    decltype(&::worksheet_gridlines) worksheet_gridlines;
    decltype(&::worksheet_set_h_pagebreaks) worksheet_set_h_pagebreaks;
    decltype(&::lxw_strerror) lxw_strerror;
};

// Pairs each slot of `x` with the symbol to look up for it. The name is plain text the compiler
// cannot check against the slot, so the two must be kept in step by hand.
std::vector<LibraryFunction> xlsxFunctions(Xlsx& x) {
    return {{x.workbook_new, "workbook_new"},
            {x.workbook_add_worksheet, "workbook_add_worksheet"},
            {x.workbook_close, "workbook_close"},
            {x.workbook_add_format, "workbook_add_format"},
            {x.format_set_font_name, "format_set_font_name"},
            {x.format_set_font_size, "format_set_font_size"},
            {x.format_set_bold, "format_set_bold"},
            {x.format_set_italic, "format_set_italic"},
            {x.format_set_num_format, "format_set_num_format"},
            {x.format_set_align, "format_set_align"},
            {x.format_set_text_wrap, "format_set_text_wrap"},
            {x.format_set_left, "format_set_left"},
            {x.format_set_right, "format_set_right"},
            {x.format_set_top, "format_set_top"},
            {x.format_set_bottom, "format_set_bottom"},
            {x.worksheet_write_number, "worksheet_write_number"},
            {x.worksheet_write_blank, "worksheet_write_blank"},
            {x.worksheet_write_datetime, "worksheet_write_datetime"},
            {x.worksheet_write_boolean, "worksheet_write_boolean"},
            {x.worksheet_write_string, "worksheet_write_string"},
            {x.worksheet_set_column, "worksheet_set_column"},
            {x.worksheet_gridlines, "worksheet_gridlines"},
            {x.worksheet_set_h_pagebreaks, "worksheet_set_h_pagebreaks"},
            {x.lxw_strerror, "lxw_strerror"}};
}

}  // namespace

struct XlsxBook::Impl {
    const Xlsx* lib = nullptr;
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    // One workbook format per distinct style, keyed by the style's properties joined into a text.
    // The formats belong to the workbook and are freed with it.
    QHash<QString, lxw_format*> formats;
    // Row numbers as the library wants them; pageBreakBefore() fills the list and close() hands it
    // over.
    std::vector<lxw_row_t> breaks;
};

namespace {
// The book is written beside its file and replaces it only when complete, so a
// failed export never takes away a file of the same name.
QString partPath(const QString& path) { return path + ".part"; }
}  // namespace

XlsxBook::XlsxBook(const QString& path) : d_(std::make_unique<Impl>()), path_(path) {
    // LXW_SOVERSION comes from the header this was built with, so the library asked for is the one
    // whose types are used here. When loading fails, book and sheet stay null, the writing methods
    // do nothing, and close() reports error_.
    d_->lib = libraryOnDemand<Xlsx>("libxlsxwriter.so." LXW_SOVERSION,
                                    "試算表元件(libxlsxwriter)無法載入,請安裝 libxlsxwriter4: ", xlsxFunctions, &error_);
    if (!d_->lib) return;
    d_->book = d_->lib->workbook_new(QFile::encodeName(partPath(path)).constData());
    if (d_->book) d_->sheet = d_->lib->workbook_add_worksheet(d_->book, nullptr);
}

XlsxBook::~XlsxBook() {
    // A book that was never closed is dropped: the library writes it to free it.
    if (!d_->book) return;
    d_->lib->workbook_close(d_->book);
    QFile::remove(partPath(path_));
}

void XlsxBook::write(int row, int col, const QVariant& value, const CellStyle& s) {
    if (!d_->sheet || row < 1 || col < 1) return;
    // The key has to hold each property that is applied below. A property left out would make two
    // different styles share whichever format was created first.
    const QString key = QStringList{s.font,
                                    QString::number(s.size),
                                    QString::number(s.bold),
                                    QString::number(s.italic),
                                    QString::number(s.text),
                                    s.numberFormat,
                                    QString::number(s.centre),
                                    QString::number(s.top),
                                    QString::number(s.wrap),
                                    QString::number(s.left),
                                    QString::number(s.right),
                                    QString::number(s.above),
                                    QString::number(s.below)}
                            .join('|');
    // A reference into the hash: a new key inserts a null pointer, and the assignment below fills
    // that same entry. Nothing else may be inserted into the hash while `f` is in use.
    lxw_format*& f = d_->formats[key];
    if (!f) {
        f = d_->lib->workbook_add_format(d_->book);
        if (!s.font.isEmpty()) d_->lib->format_set_font_name(f, s.font.toUtf8().constData());
        if (s.size > 0) d_->lib->format_set_font_size(f, s.size);
        if (s.bold) d_->lib->format_set_bold(f);
        if (s.italic) d_->lib->format_set_italic(f);
        // "@" is the spreadsheet's text format, so an entry such as "007" keeps its zeros. It
        // takes precedence over a number format.
        if (s.text) d_->lib->format_set_num_format(f, "@");
        else if (!s.numberFormat.isEmpty()) d_->lib->format_set_num_format(f, s.numberFormat.toUtf8().constData());
        if (s.centre) d_->lib->format_set_align(f, LXW_ALIGN_CENTER);
        if (s.top) d_->lib->format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        if (s.wrap) d_->lib->format_set_text_wrap(f);
        // Border weights in a CellStyle: 1 is thin, 2 is medium, anything else is no line.
        auto border = [](int b) { return uint8_t(b == 2 ? LXW_BORDER_MEDIUM : b == 1 ? LXW_BORDER_THIN : LXW_BORDER_NONE); };
        if (s.left) d_->lib->format_set_left(f, border(s.left));
        if (s.right) d_->lib->format_set_right(f, border(s.right));
        if (s.above) d_->lib->format_set_top(f, border(s.above));
        if (s.below) d_->lib->format_set_bottom(f, border(s.below));
    }
    // Callers count rows and columns from 1, the library from 0: row 1, column 1 becomes (0, 0),
    // which is cell A1.
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t c = lxw_col_t(col - 1);
    const QMetaType t = value.metaType();
    if (t == QMetaType::fromType<Decimal>()) {
        // The file keeps numbers as binary floating point; this is where they leave.
        d_->lib->worksheet_write_number(d_->sheet, r, c, value.value<Decimal>().toDouble(), f);
    } else if (t.id() == QMetaType::Int || t.id() == QMetaType::LongLong || t.id() == QMetaType::Double) {
        d_->lib->worksheet_write_number(d_->sheet, r, c, value.toDouble(), f);
    } else if (t.id() == QMetaType::QDate) {
        const QDate d = value.toDate();
        if (!d.isValid()) {
            // An invalid date still writes a blank cell with its format, so the borders of the row
            // stay unbroken.
            d_->lib->worksheet_write_blank(d_->sheet, r, c, f);
            return;
        }
        lxw_datetime dt{d.year(), uint8_t(d.month()), uint8_t(d.day()), 0, 0, 0};
        d_->lib->worksheet_write_datetime(d_->sheet, r, c, &dt, f);
    } else if (t.id() == QMetaType::Bool) {
        d_->lib->worksheet_write_boolean(d_->sheet, r, c, value.toBool(), f);
    } else if (value.isValid()) {
        d_->lib->worksheet_write_string(d_->sheet, r, c, value.toString().toUtf8().constData(), f);
    } else {
        // An invalid QVariant means a cell without content; the format is written all the same,
        // for its borders.
        d_->lib->worksheet_write_blank(d_->sheet, r, c, f);
    }
}

void XlsxBook::setColumnWidth(int col, double width) {
    if (d_->sheet && col >= 1) d_->lib->worksheet_set_column(d_->sheet, lxw_col_t(col - 1), lxw_col_t(col - 1), width, nullptr);
}

void XlsxBook::hideGridlines() {
    if (d_->sheet) d_->lib->worksheet_gridlines(d_->sheet, LXW_HIDE_ALL_GRIDLINES);
}

void XlsxBook::pageBreakBefore(int row) {
    // The library counts a break by the rows above it, so a break before row 21 is stored as 20.
    // Row 1 is ignored: it would be stored as 0, the value that ends the list.
    if (row > 1) d_->breaks.push_back(lxw_row_t(row - 1));
}

bool XlsxBook::close() {
    if (!d_->book) {
        // A library that could not be loaded has said so already.
        if (error_.isEmpty()) error_ = path_ + ": the workbook could not be created";
        return false;
    }
    std::vector<lxw_row_t> breaks = d_->breaks;
    if (!breaks.empty() && d_->sheet) {
        // The library reads the break list up to a 0, so the terminator goes on a copy and the
        // stored list stays as it was.
        breaks.push_back(0);
        d_->lib->worksheet_set_h_pagebreaks(d_->sheet, breaks.data());
    }
    const lxw_error e = d_->lib->workbook_close(d_->book);
    // workbook_close() frees the workbook even when it fails. Clearing the pointer at once keeps
    // the destructor from closing it a second time.
    d_->book = nullptr;
    if (e != LXW_NO_ERROR) {
        QFile::remove(partPath(path_));
        error_ = path_ + ": " + QString::fromUtf8(d_->lib->lxw_strerror(e));
        return false;
    }
    // rename(2) replaces an older file of the name in one step.
    if (std::rename(QFile::encodeName(partPath(path_)).constData(), QFile::encodeName(path_).constData()) == 0) return true;
    error_ = path_ + ": " + QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(partPath(path_));
    return false;
}

// ---------------------------------------------------------------- the list export

namespace {

// Fails the export; the text is the message shown (kind letter first).
class ExportError : public std::runtime_error {
public:
    // what() gets the text as UTF-8; `message` keeps the QString that the message box and the hook
    // runner use.
    explicit ExportError(const QString& m) : std::runtime_error(m.toStdString()), message(m) {}
    QString message;
};

struct Column {
    QChar kind;  // X hidden, S or T summed, anything else plain
    // Places after the point, used to round the sums of the column and to print them.
    int decimals = 0;
    double width = 0;
    QString style;  // font digit and style digit
    QString size;   // two digits
    QString spacing;
    QString caption;
    QString expr;
    bool summed() const { return kind == 'S' || kind == 'T'; }
};

// A column descriptor: fixed places up to 18, the caption to the seventh comma,
// the field expression after it.
std::optional<Column> parseDescriptor(const QString& d) {
    // Only the first seven commas separate, so the expression may contain commas and the caption
    // may not. Example: "S,2,  12,11,12,00,Amount,amt" has its seventh comma at place 24, which
    // gives kind S, 2 decimals, width 12, style "11", size "12", spacing "00", caption "Amount"
    // and expression "amt".
    qsizetype seventh = -1;
    for (int n = 0; n < 7; ++n) {
        seventh = d.indexOf(',', seventh + 1);
        if (seventh < 0) return std::nullopt;
    }
    Column c;
    c.kind = d.isEmpty() ? QChar(' ') : d[0].toUpper();
    c.decimals = std::clamp(d.mid(2, 1).toInt(), 0, Decimal::kMaxScale);
    const int width = d.mid(4, 4).trimmed().toInt();
    // A hidden column is made almost zero wide instead of being left out, so the column numbers of
    // the others do not shift. A blank or unreadable width counts as 0 and gets 8.38.
    c.width = c.kind == 'X' ? 0.01 : width == 0 ? 8.38 : width;
    c.style = d.mid(9, 2);
    c.size = d.mid(12, 2);
    c.spacing = d.mid(15, 2);
    // The test matters for a descriptor with short fields: a seventh comma at place 17 would give
    // the length -1, which mid() takes as everything to the end.
    c.caption = seventh > 18 ? d.mid(18, seventh - 18) : QString();
    c.expr = d.mid(seventh + 1);
    return c;
}

QString textVar(const QString& name);
int numberVar(const QString& name);

// The columns of cFldtype1 to nFieldn; nullopt after the message on a malformed one.
std::optional<QVector<Column>> listColumns() {
    QVector<Column> columns;
    // An unset nFieldn reads as 0 and yields an empty list, which is not the same as nullopt:
    // nullopt means a message has been shown.
    const int n = numberVar("nFieldn");
    for (int i = 1; i <= n; ++i) {
        const QString d = textVar(QString("cFldtype%1").arg(i));
        const std::optional<Column> c = parseDescriptor(d);
        if (!c) {
            msgbox(zhEn(QStringLiteral("W欄位設定格式錯誤!"), QStringLiteral("WField is set to the malformed!")) + d);
            return std::nullopt;
        }
        columns << *c;
    }
    return columns;
}

QString textVar(const QString& name) {
    const QVariant v = env().get(name);
    // QVariant has no built-in conversion from Decimal to text, so toString() alone would lose the
    // number.
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>().toString();
    return v.toString();
}
// The fraction is cut towards zero, and a variable that does not exist or holds no number gives 0.
int numberVar(const QString& name) { return int(env().number(name).toInt64()); }

// Reads past the end as a blank, so short style texts need no length checks in the callers.
QChar charAt(const QString& s, int i) { return i < s.size() ? s[i] : QChar(' '); }

const char* const kFonts[] = {"標楷體", "新細明體", "GRAMAN"};

// The font of a font digit and a style digit, as the cells and captions name them.
CellStyle fontOf(QChar font, QChar style, double size) {
    CellStyle s;
    // digitValue() is -1 for a character that is no digit, and a font digit outside 1 to 3 falls
    // back to the first font. Example: font '2' with style '3' is the second font in italics.
    const int f = font.digitValue(), st = style.digitValue();
    s.font = QString::fromUtf8(kFonts[f >= 1 && f <= 3 ? f - 1 : 0]);
    s.bold = st == 2;
    s.italic = st == 3;
    s.size = size;
    return s;
}

CellStyle headFont(double size, bool bold, bool centre) {
    CellStyle s = fontOf('1', bold ? '2' : '1', size);
    s.centre = centre;
    return s;
}

// Borders of a cell by line style (its absolute value) and place in the row.
void applyLineStyle(CellStyle& s, int style, bool first, bool last) {
    // The sign is dropped because it does not concern the borders: listdataIn() uses a negative
    // style to wrap the text. Style 2 frames the row as a whole, with a left edge on the first
    // cell and a right edge on the last; 0 and the numbers not listed draw nothing.
    switch (std::abs(style)) {
    case 1: s.left = s.right = 1; break;
    case 2:
        s.above = s.below = 1;
        if (first) s.left = 1;
        if (last) s.right = 1;
        break;
    case 3: s.left = s.right = s.above = s.below = 1; break;
    case 4: s.above = s.below = 1; break;
    case 7: s.above = 1; break;
    case 8: s.below = 1; break;
    default: break;
    }
}

// The month is "MM" in Qt's notation and "mm" in the spreadsheet's.
QString excelDateFormat() { return widgetDateFormat(dateFormatFor(sysmark::dateOrder())).replace("MM", "mm"); }

class HookApi;

// Kept in lower case because state() and setState() lower the requested name before comparing. The
// same lists supply the names offered to column expressions and the global properties of the hook
// scripts.
const QStringList& stateNames() {
    static const QStringList names{"nrow",   "npgrow",    "npage",     "nejectrow", "ncounter", "nsubcounter",
                                   "nsubno", "lcdatastr", "csavedata", "cexitmark", "omyexcel"};
    return names;
}
const QStringList& arrayNames() {
    static const QStringList names{"afname",  "aftype", "afdec",      "afstyle", "afsize",
                                   "afspace", "afcap",  "afcolwidth", "asubsum", "atotsum"};
    return names;
}
// The caller's variables a hook may read and change by name.
const QStringList& listVariables() {
    static const QStringList names{"nFieldn",   "cFunction",  "nMidcol",    "nHeadline", "nContentline", "cSubmark",
                                   "nLinetype", "cEndstatus", "cTitleprg",  "cFuncprg",  "cHeadprg",     "cContentprg",
                                   "cPlistprg", "cListprg",   "cSubtotprg", "cEndprg"};
    return names;
}

// The whole state of one running export. Members go in reverse order of declaration, so the script
// cursor, the hook API and the compiled program are destroyed before the script host they work
// with, and the book goes last, dropping its part file if it was never closed.
struct ListExport {
    std::unique_ptr<XlsxBook> book;
    // Not owned: the selected cursor of the session, or null when nothing is selected.
    db::Cursor* cursor = nullptr;
    ScriptHost host;
    report::Layout layout;  // empty: it only names the expressions in messages
    std::unique_ptr<report::Program> program;
    // Expression text to its id in `program`, so a column's expression is compiled once and not
    // for each record.
    QHash<QString, int> compiled;
    QVector<Column> columns;
    // One entry per column, summed or not, so that they share the index of `columns`.
    QVector<Decimal> subsum, totsum;
    // nrow is the sheet row the next write goes to, npgrow the row counted from the last title.
    // ncounter counts the records so far, nsubcounter those of the current group, and nsubno the
    // groups already closed.
    int nrow = 1, npgrow = 1, npage = 0, nejectrow = 60, ncounter = 0, nsubcounter = 0, nsubno = 0;
    QString lcdatastr, csavedata, cexitmark;
    QString hookFailure;  // a library call from a hook that failed
    std::unique_ptr<HookApi> api;
    std::unique_ptr<report::ScriptCursor> scriptCursor;

    QVariant state(const QString& name, bool* found) const;
    // The export's own state by name, else a program-wide variable a program may set.
    bool setState(const QString& name, const QJSValue& value);
    QVariant eval(const QString& text);
    void runHook(const QString& name);
};

// Holds at most one export at a time. The public row functions take no handle and work on whatever
// is open here; null means no export is running.
std::unique_ptr<ListExport>& current() {
    static std::unique_ptr<ListExport> e;
    return e;
}

QVariant ListExport::state(const QString& name, bool* found) const {
    *found = true;
    const QString n = name.toLower();
    if (n == "nrow") return nrow;
    if (n == "npgrow") return npgrow;
    if (n == "npage") return npage;
    if (n == "nejectrow") return nejectrow;
    if (n == "ncounter") return ncounter;
    if (n == "nsubcounter") return nsubcounter;
    if (n == "nsubno") return nsubno;
    if (n == "lcdatastr") return lcdatastr;
    if (n == "csavedata") return csavedata;
    if (n == "cexitmark") return cexitmark;
    if (n == "omyexcel") return book ? book->path() : QString();
    QVariantList list;
    // Builds a list with one entry per column, in column order. It is made anew on each request,
    // so it is a snapshot and not a view of `columns`.
    auto each = [&](auto f) {
        for (const Column& c : columns) list << f(c);
        return list;
    };
    if (n == "afname") return each([](const Column& c) { return QVariant(c.expr); });
    if (n == "aftype") return each([](const Column& c) { return QVariant(QString(c.kind)); });
    if (n == "afdec") return each([](const Column& c) { return QVariant(c.decimals); });
    if (n == "afstyle") return each([](const Column& c) { return QVariant(c.style); });
    if (n == "afsize") return each([](const Column& c) { return QVariant(c.size); });
    if (n == "afspace") return each([](const Column& c) { return QVariant(c.spacing); });
    if (n == "afcap") return each([](const Column& c) { return QVariant(c.caption); });
    if (n == "afcolwidth") return each([](const Column& c) { return QVariant(c.width); });
    if (n == "asubsum" || n == "atotsum") {
        for (const Decimal& d : n == "asubsum" ? subsum : totsum) list << QVariant::fromValue(d);
        return list;
    }
    *found = false;
    return {};
}

bool ListExport::setState(const QString& name, const QJSValue& value) {
    const QVariant v = fromProgramValue(value);
    const QString n = name.toLower();
    // This array and numberNames run in parallel: the place of the name picks the counter, so a
    // change to one needs the same change in the other.
    int* numbers[] = {&nrow, &npgrow, &npage, &nejectrow, &ncounter, &nsubcounter, &nsubno};
    const QStringList numberNames{"nrow", "npgrow", "npage", "nejectrow", "ncounter", "nsubcounter", "nsubno"};
    if (const qsizetype i = numberNames.indexOf(n); i >= 0) {
        *numbers[i] = v.toInt();
        return true;
    }
    // The order of the tests matters: the three texts also appear in stateNames() and have to be
    // taken before the test that refuses the remaining state names, such as omyexcel and the
    // column arrays.
    if (n == "lcdatastr") lcdatastr = v.toString();
    else if (n == "csavedata") csavedata = v.toString();
    else if (n == "cexitmark") cexitmark = v.toString();
    else if (stateNames().contains(n) || arrayNames().contains(n)) return false;              // read-only state
    else if (listVariables().contains(name, Qt::CaseInsensitive)) return env().set(name, v);  // the list's own description
    else return setProgramVariable(name, value);
    return true;
}

QVariant ListExport::eval(const QString& text) {
    try {
        if (!program) {
            // The names are gathered once, at the first evaluation, so a variable created later in
            // the export is not among them. Settings strings and the two password variables are
            // left out.
            QStringList names = stateNames() + arrayNames();
            for (const QString& n : env().names())
                if (!env().isMarkVariable(n) && n != "_xnowpwd" && n != "_xsyspwdhash") names << n;
            layout.name = QStringLiteral("eprint");
            program = std::make_unique<report::Program>(host.engine(), layout,
                                                        cursor ? cursor->fields() : QVector<db::FieldDef>{}, names);
        }
        int id = compiled.value(text, -1);
        if (id < 0) compiled.insert(text, id = program->add(text, 0));
        // At the end of the cursor, or without one, the row stays empty, so an expression
        // evaluated then finds no field values.
        QVector<QVariant> row;
        if (cursor && !cursor->eof())
            for (int i = 0; i < cursor->fields().size(); ++i) row << cursor->value(i);
        report::Scope scope;
        scope.row = &row;
        // The values are matched to the names by position, so they are collected in the order of
        // program->names(). They are read afresh for each evaluation, which lets an expression see
        // what a hook has just changed.
        for (const QString& n : program->names()) {
            bool found;
            const QVariant v = state(n, &found);
            scope.names << (found ? v : env().get(n));
        }
        return program->eval(id, scope);
    } catch (const report::ReportError& e) {
        // Turned into an ExportError because that is the one kind guardedStep() and HookApi catch.
        throw ExportError(zhEn(QStringLiteral("W欄位運算式有誤,請修正:\n"),
                               QStringLiteral("WThe field expression has errors, please correct it:\n")) +
                          e.message);
    }
}

void listdataIn(ListExport& e, int cells, const QString& cellString, int lineStyle);
void listtitleIn(ListExport& e);
void eprint_sIn(ListExport& e);
void eprint_eIn(ListExport& e);

// The library calls a hook makes, and the export state it reads and changes by name.
// A failure inside a hook's call is kept for the hook runner, which ends the export
// once the hook has returned (never while its engine is running).
class HookApi : public QObject {
    Q_OBJECT
public:
    explicit HookApi(ListExport& e) : e_(e) {}
    Q_INVOKABLE void listdata(int cells, const QString& s, int style) {
        guarded([&] { listdataIn(e_, cells, s, style); });
    }
    Q_INVOKABLE void listtitle() {
        guarded([this] { listtitleIn(e_); });
    }
    Q_INVOKABLE void eprint_s() {
        guarded([this] { eprint_sIn(e_); });
    }
    Q_INVOKABLE void eprint_e() {
        guarded([this] { eprint_eIn(e_); });
    }
    Q_INVOKABLE int msgbox(const QString& text) { return zv::msgbox(text); }
    Q_INVOKABLE QString getmark(int pos, int len) { return zv::getmark(pos, len); }
    Q_INVOKABLE QJSValue get(const QString& name) const {
        bool found;
        // The export's own state wins over a program-wide variable of the same name.
        const QVariant v = e_.state(name, &found);
        return found ? toProgramValue(e_.host.engine(), v) : programVariable(e_.host.engine(), name);
    }
    Q_INVOKABLE bool set(const QString& name, const QJSValue& v) { return e_.setState(name, v); }

private:
    template <typename F>
    void guarded(F f) {
        // A C++ exception must not pass through the script engine, so it becomes a script error
        // here, without the kind letter. The stored message ends the export even when the script
        // catches that error, and the first failure is the one kept.
        try {
            f();
        } catch (const ExportError& err) {
            if (e_.hookFailure.isEmpty()) e_.hookFailure = err.message;
            e_.host.engine().throwError(err.message.mid(1));
        }
    }
    ListExport& e_;
};

void ListExport::runHook(const QString& name) {
    const QString hook = name.trimmed();
    if (hook.isEmpty()) return;
    // The hook "totals" is looked for as "prg/totals.js" first and then as plain "totals". A name
    // that already ends in .js gets no second ending.
    QString path = findOnPath("prg/" + hook + (hook.endsWith(".js", Qt::CaseInsensitive) ? "" : ".js"));
    if (path.isEmpty()) path = findOnPath(hook);
    if (path.isEmpty())
        throw ExportError(zhEn(QStringLiteral("W匯出程式不存在:"), QStringLiteral("WThe export program does not exist: ")) +
                          hook);
    // Set up at the first hook and kept for the export, so later hooks run in the same engine and
    // find the same functions and properties.
    if (!api) {
        api = std::make_unique<HookApi>(*this);
        host.expose("__ep", api.get());
        // Without a selected cursor the scripts get no `cursor` object at all.
        if (cursor) {
            scriptCursor = std::make_unique<report::ScriptCursor>(*cursor);
            host.expose("cursor", scriptCursor.get());
        }
        QStringList quoted;
        // Each name becomes a global property with a getter and a setter, so `nrow = nrow + 1` in
        // a hook calls get() and then set() and moves the next row down by one. Script names are
        // case-sensitive, so a hook has to use the spelling of the lists.
        for (const QString& n : stateNames() + arrayNames() + listVariables()) quoted << "'" + n + "'";
        const ScriptResult prelude = host.run(
            "function listdata(n, s, t) { __ep.listdata(n, s, t === undefined ? 1 : t); }\n"
            "function listtitle() { __ep.listtitle(); }\n"
            "function eprint_s() { __ep.eprint_s(); }\n"
            "function eprint_e() { __ep.eprint_e(); }\n"
            "function msgbox(t) { return __ep.msgbox(t); }\n"
            "function getmark(p, l) { return __ep.getmark(p, l); }\n"
            "(function (g, names) { names.forEach(function (n) { Object.defineProperty(g, n, { configurable: true,\n"
            "  get: function () { return __ep.get(n); }, set: function (v) { __ep.set(n, v); } }); }); })(this, [" +
                quoted.join(',') + "]);\n",
            QStringLiteral("eprint procedures"));
        if (!prelude.ok) throw ExportError("W" + prelude.error);
    }
    hookFailure.clear();
    const ScriptResult r = host.runFile(path);
    // Tested before r.ok because it holds the real message, while r.error only has the script
    // error raised from it. It is cleared before the throw since hooks can nest: when a hook calls
    // listtitle() and the title hook fails, the outer call's guarded() has to find it empty to
    // store the message again.
    if (!hookFailure.isEmpty()) {
        const QString m = hookFailure;
        hookFailure.clear();
        throw ExportError(m);
    }
    if (!r.ok)
        throw ExportError(zhEn(QStringLiteral("W匯出程式"), QStringLiteral("WExport program ")) + path +
                          zhEn(QStringLiteral("有誤,請修正\n"), QStringLiteral(" errors,please modify\n")) + r.error);
}

// Ends the export: a finished workbook is kept, an unfinished one dropped; the
// hooks named for this list are cleared so that the next list starts without them.
void endExport() {
    // Destroys the ListExport, so a reference to it is dead after this call. Callers copy what
    // they still need first and return without touching the export.
    current().reset();
    env().remove("omyexcel");
    for (const char* name : {"cTitleprg", "cFuncprg", "cHeadprg", "cContentprg", "cSubtotprg", "cSubmark", "cEndprg"})
        env().set(name, QString());
}

void failExport(const ExportError& e) {
    // The export is closed before the message appears, so none is open while the box waits.
    endExport();
    msgbox(e.message);
}

// A Bool counts as itself and a number is true when it is not zero. Text is never true, not even
// "1".
bool isTrue(const QVariant& v) {
    if (v.metaType().id() == QMetaType::Bool) return v.toBool();
    if (const auto d = report::toDecimal(v); d && v.metaType().id() != QMetaType::QString) return !d->isZero();
    return false;
}

// Writes into the current row without moving on; advance() has to follow when the row is complete.
void write(ListExport& e, int col, const QVariant& v, const CellStyle& s) { e.book->write(e.nrow, col, v, s); }
void advance(ListExport& e) {
    ++e.nrow;
    ++e.npgrow;
}

void listdataIn(ListExport& e, int cells, const QString& cellString, int lineStyle) {
    // Kept so that a hook can read the string of the latest row as lcdatastr.
    e.lcdatastr = cellString;
    // The string starts with '#', so parts[0] is the empty piece before it and cell 1 is parts[1].
    // A value cannot contain '#' itself.
    const QStringList parts = cellString.split('#');
    bool ended = false;
    for (int i = 1; i <= cells; ++i) {
        const QString cell = parts.value(i);
        if (cell.isEmpty()) {
            ended = true;  // an empty cell ends the row; the cells after it stay as they are
            break;
        }
        // A cell is "fs,zz,value": font digit, style digit, two-digit size, and the value from
        // place 6. In "13,10,$1.50" that is the first font in italics, size 10, and the value
        // "$1.50".
        const QString value = cell.mid(6);
        CellStyle s;
        const int font = charAt(cell, 0).digitValue(), style = charAt(cell, 1).digitValue();
        // Both digits have to be 1 to 3, otherwise the cell keeps the default style and its size
        // is ignored as well. fontOf() replaces the whole style, so the borders have to be added
        // after it.
        if (font >= 1 && font <= 3 && style >= 1 && style <= 3) s = fontOf(cell[0], cell[1], cell.mid(3, 2).toInt());
        applyLineStyle(s, lineStyle, i == 1, i == cells);
        if (lineStyle < 0 && value != "@") s.wrap = s.top = true;
        QVariant v;
        // The first character of the value chooses its kind. A lone "@" is a blank cell and has to
        // be caught before the '@' branch, which takes the rest as literal text.
        if (value == "NULL" || value == "@" || value.isEmpty()) {
            // nothing but the cell's borders
        } else if (value.startsWith('$')) {
            const QString number = value.mid(1).trimmed();
            if (const auto d = Decimal::parse(number)) {
                v = QVariant::fromValue(*d);
                const qsizetype dot = number.indexOf('.');
                // The cell shows as many decimals as were written: for "1.50" the point is at 1
                // and the size is 4, so 4 - 1 - 1 = 2 zeros give "0.00". Text that does not parse
                // as a number is written as it stands.
                if (dot >= 0) s.numberFormat = "0." + QString(number.size() - dot - 1, '0');
            } else {
                v = number;
            }
        } else if (value.startsWith('@')) {
            v = value.mid(1);
            s.text = true;
        } else if (value.startsWith('!')) {
            const QDate d = ctod(value.mid(1).trimmed());
            // A date that cannot be read stays in the cell as its text.
            v = d.isValid() ? QVariant(d) : QVariant(value.mid(1));
            s.numberFormat = excelDateFormat();
        } else {
            // Everything else is an expression, evaluated on the record the cursor is at now.
            v = e.eval(value);
            if (v.metaType().id() == QMetaType::QString) s.text = true;
            else if (v.metaType().id() == QMetaType::QDate) s.numberFormat = excelDateFormat();
        }
        write(e, i, v, s);
    }
    // The blank is content to the spreadsheet, so a long text in the last cell does not spill over
    // the columns to its right. Line styles 0 and -99 and a row cut short by an empty cell go
    // without it.
    if (!ended && lineStyle != 0 && lineStyle != -99) write(e, cells + 1, QStringLiteral(" "), {});
    advance(e);
}

// The cell of a column with its style and size and the given value.
QString cellOf(const Column& c, const QString& value) { return c.style + "," + c.size + "," + value; }

// The outer '#' signs are needed: listdataIn() skips the piece before the first one.
QString cellString(const QStringList& cells) { return "#" + cells.join('#') + "#"; }

QString countText(const QString& zh, const QString& en, int count) {
    // The count is padded to four places: 12 gives "Subtotal:  12 records".
    return zhEn(zh, en) + QString("%1").arg(count, 4) + zhEn(QStringLiteral(" 筆"), QStringLiteral(" records"));
}

// The sum is passed as a "$" literal, so it is not evaluated again, and printing fixed decimals
// also sets the cell's format: 1234.5 with 2 decimals becomes "$1234.50" and is shown as "0.00".
QString sumCell(const Column& c, const Decimal& sum) { return cellOf(c, "$" + sum.round(c.decimals).toString(c.decimals)); }

void listtitleIn(ListExport& e) {
    // Set to 0 before the first line, so after the title it equals the number of lines written,
    // unless a hook changes it.
    e.npgrow = 0;
    // Column 0 would be ignored by the book, so an unset nMidcol means the first column.
    const int mid = std::max(1, numberVar("nMidcol"));
    // In each part of the title a named hook replaces the standard lines, and the hook then has to
    // move nrow itself or write its rows through listdata().
    if (!textVar("cTitleprg").trimmed().isEmpty()) {
        e.runHook(textVar("cTitleprg"));
    } else {
        write(e, mid, textVar("_xtitle"), headFont(18, true, true));
        advance(e);
        if (!textVar("_xaddress").trimmed().isEmpty()) {
            write(e, mid, textVar("_xaddress") + "     TEL:" + textVar("_xtel") + "     FAX:" + textVar("_xfax"),
                  headFont(9, false, true));
            advance(e);
        }
        write(e, 1,
              QStringLiteral("列印日期:") + dtoc(env().date("_xtoday")) + QStringLiteral("/頁次:") + QString::number(e.npage),
              headFont(10, false, false));
        advance(e);
    }
    if (!textVar("cFuncprg").trimmed().isEmpty()) {
        e.runHook(textVar("cFuncprg"));
    } else {
        write(e, mid, textVar("cFunction"), headFont(14, true, true));
        advance(e);
    }
    const int heads = numberVar("nHeadline");
    // Head lines given as cHead1 and so on win; cHeadprg runs only when nHeadline is not positive.
    if (heads > 0) {
        for (int i = 1; i <= heads; ++i) {
            const QString h = textVar(QString("cHead%1").arg(i));
            CellStyle s = headFont(11, false, false);
            s.text = true;
            // A leading '!' asks for wrapping and is not written.
            s.wrap = h.startsWith('!');
            write(e, 1, s.wrap ? h.mid(1) : h, s);
            advance(e);
        }
    } else if (!textVar("cHeadprg").trimmed().isEmpty()) {
        e.runHook(textVar("cHeadprg"));
    }
    if (numberVar("nContentline") > 0) {
        // Read from the variables and not from e.columns, which only eprint() fills: an export
        // opened by excelon() has none. On a malformed descriptor the message has been shown, the
        // heading row is left out and the export goes on.
        const std::optional<QVector<Column>> columns = listColumns();
        if (!columns) return;
        for (int i = 0; i < columns->size(); ++i) {
            const Column& c = columns->at(i);
            const int size = c.size.toInt();
            CellStyle s = fontOf(charAt(c.style, 0), charAt(c.style, 1), size == 0 ? 11 : size);
            // Medium lines above and below and thin ones at the sides set the captions off from
            // the data.
            s.above = s.below = 2;
            s.left = s.right = 1;
            write(e, i + 1, c.caption, s);
        }
        advance(e);
    } else if (!textVar("cContentprg").trimmed().isEmpty()) {
        e.runHook(textVar("cContentprg"));
    }
}

void eprint_sIn(ListExport& e) {
    QStringList cells;
    for (int i = 0; i < e.columns.size(); ++i) {
        const Column& c = e.columns[i];
        // The first column stays blank and the second carries the record count, even when it is a
        // summed column; sums appear from the third on. In the total row the count is in the first
        // column and sums start at the second.
        if (i == 0) cells << cellOf(c, "@");
        else if (i == 1)
            cells << cellOf(c, "@" + countText(QStringLiteral("小計:共"), QStringLiteral("Subtotal:"), e.nsubcounter));
        else cells << (c.summed() ? sumCell(c, e.subsum[i]) : cellOf(c, "NULL"));
    }
    // A list without lines gets its subtotal without lines too.
    listdataIn(e, int(e.columns.size()), cellString(cells), numberVar("nLinetype") == 0 ? 0 : 2);
}

void eprint_eIn(ListExport& e) {
    QStringList cells;
    for (int i = 0; i < e.columns.size(); ++i) {
        const Column& c = e.columns[i];
        if (i == 0) cells << cellOf(c, "@" + countText(QStringLiteral("總計:共"), QStringLiteral("Total:"), e.ncounter));
        else cells << (c.summed() ? sumCell(c, e.totsum[i]) : cellOf(c, "NULL"));
    }
    // The total row is framed whatever nLinetype says.
    listdataIn(e, int(e.columns.size()), cellString(cells), 2);
}

void runRowHook(ListExport& e, const QString& name, void (*standard)(ListExport&)) {
    // "*" asks for the built-in row, a blank name writes nothing because runHook() returns at
    // once, and any other name is a script.
    if (name.trimmed() == "*") standard(e);
    else e.runHook(name);
}

// The workbook's proposed name: the list's title, else "export".
QString proposedName() { return report::proposedFileName(textVar("cFunction"), ".xlsx"); }

// Starts an export over the selected cursor (or none) into the file the clerk
// names; nullptr when the clerk cancels.
ListExport* startExport() {
    // Asked before anything is created, so a cancelled dialog leaves a running export and the
    // variables as they were.
    const QString path = askSaveFile(proposedName(), QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty()) return nullptr;
    auto e = std::make_unique<ListExport>();
    e->cursor = Runtime::instance().currentSession().selected();
    e->book = std::make_unique<XlsxBook>(path.endsWith(".xlsx", Qt::CaseInsensitive) ? path : path + ".xlsx");
    e->book->hideGridlines();
    const int perPage = sysmark::listRowsPerPage().trimmed().toInt();
    e->nejectrow = perPage == 0 ? 60 : perPage;
    // Replacing the pointer destroys an export that was still open, and its unfinished workbook is
    // dropped with it.
    current() = std::move(e);
    env().set("omyexcel", current()->book->path());
    return current().get();
}

// The end of an export: the end hook's rows, the file written and opened.
void finishExport(ListExport& e, const QString& visible) {
    // The end rows have to be written before close(), which frees the sheet.
    runRowHook(e, textVar("cEndprg"), eprint_eIn);
    if (!e.book->close())
        throw ExportError(zhEn(QStringLiteral("W無法寫入檔案:"), QStringLiteral("WThe file cannot be written: ")) +
                          e.book->error());
    // endExport() destroys `e`, so the path is copied out first.
    const QString path = e.book->path();
    endExport();
    reportWritten(path);
    if (visible.trimmed() == "1") excelopen(path);
}

void eprintIn(ListExport& e) {
    db::Cursor& cursor = *e.cursor;
    for (int i = 0; i < e.columns.size(); ++i) e.book->setColumnWidth(i + 1, e.columns[i].width);
    // cSubmark is the number of leading columns whose values are shown only on the first record of
    // a group. The group itself is decided by the first column alone: with "2", a new value in the
    // second column does not start a group.
    const int groupColumns = textVar("cSubmark").trimmed().toInt();
    const bool grouping = groupColumns > 0 && !e.columns.isEmpty();
    const int lineStyle = numberVar("nLinetype");
    const int n = int(e.columns.size());
    // The key of the first record is taken before the loop, because the comparison below is made
    // with the record after the current one.
    QVariant key = grouping && !cursor.eof() ? e.eval(e.columns[0].expr) : QVariant();
    bool firstOfGroup = true;
    listtitleIn(e);
    while (!cursor.eof()) {
        // 取消 drops the unfinished workbook; an older file of the name stays.
        if (!stepLongWork(e.ncounter, cursor.count())) {
            endExport();
            // `e` no longer exists here, so the function has to return at once.
            return;
        }
        const QString stop = textVar("cEndstatus");
        // The record that meets the condition is neither written nor counted. Leaving the loop
        // this way still finishes and keeps the workbook.
        if (!stop.trimmed().isEmpty() && isTrue(e.eval(stop))) break;
        ++e.ncounter;
        ++e.nsubcounter;
        QStringList cells;
        for (int i = 0; i < n; ++i)
            cells << cellOf(e.columns[i],
                            grouping && !firstOfGroup && i < groupColumns ? QStringLiteral("NULL") : e.columns[i].expr);
        QString row = cellString(cells);
        // This hook runs before the row is written and may change it through csavedata; cListprg
        // runs after it, when the row is already in the sheet.
        if (!textVar("cPlistprg").trimmed().isEmpty()) {
            e.csavedata = row;
            e.runHook(textVar("cPlistprg"));
            row = e.csavedata;
        }
        listdataIn(e, n, row, lineStyle);
        e.runHook(textVar("cListprg"));
        for (int i = 0; i < n; ++i) {
            if (!e.columns[i].summed()) continue;
            // Each value is rounded before it is added: two records of 1.005 in a column with 2
            // decimals give 1.01 + 1.01 = 2.02, not 2.01. This has to happen before skip(), while
            // the cursor is still on the record.
            const Decimal v = report::toDecimal(e.eval(e.columns[i].expr)).value_or(Decimal(0)).round(e.columns[i].decimals);
            e.subsum[i] += v;
            e.totsum[i] += v;
        }
        cursor.skip();
        if (grouping) {
            // Looks at the next record to see whether the group is over; the end of the data
            // closes the last group. With the keys A, A, B, subtotals follow the second record
            // (count 2) and the third (count 1).
            const QVariant next = cursor.eof() ? QVariant() : e.eval(e.columns[0].expr);
            if (cursor.eof() || !report::sameValue(next, key)) {
                ++e.nsubno;
                // The cursor is already on the next record or at the end, so a subtotal hook that
                // reads fields does not see the group it closes. The sums and nsubcounter still
                // belong to that group and are cleared only afterwards.
                runRowHook(e, textVar("cSubtotprg"), eprint_sIn);
                key = next;
                firstOfGroup = true;
                for (int i = 0; i < n; ++i)
                    if (e.columns[i].summed()) e.subsum[i] = Decimal(0);
                e.nsubcounter = 0;
            } else {
                firstOfGroup = false;
            }
        }
        // A hook sets cexitmark to "1" to stop after the current record; the workbook is finished
        // as usual.
        if (e.cexitmark == "1") break;
    }
    finishExport(e, QStringLiteral("1"));
}

// Runs a step of an open export; a failure ends the export with its message.
template <typename F>
void guardedStep(F step) {
    // Without an open export the call does nothing. The step may end the export itself, so nothing
    // here uses it afterwards.
    if (!current()) return;
    try {
        step(*current());
    } catch (const ExportError& e) {
        failExport(e);
    }
}

}  // namespace

void eprint() {
    db::Cursor* cursor = Runtime::instance().currentSession().selected();
    if (!cursor) {
        msgbox(zhEn(QStringLiteral("W沒有選定的資料,無法匯出"), QStringLiteral("WNo data is selected for the export")));
        return;
    }
    // Parsed before the file dialog, so a malformed descriptor stops the export before the clerk
    // has named a file.
    const std::optional<QVector<Column>> parsed = listColumns();
    if (!parsed) return;
    const QVector<Column>& columns = *parsed;
    // A cSubmark such as "0" or "abc" is cleared, which turns grouping off for the hooks as well.
    if (!textVar("cSubmark").trimmed().isEmpty() && textVar("cSubmark").trimmed().toInt() <= 0) env().set("cSubmark", QString());
    ListExport* started = startExport();
    if (!started) return;
    ListExport& e = *started;
    msgbox(zhEn(QStringLiteral("C MS.Excel資料轉檔中,請稍待..........."),
                QStringLiteral("C MS.Excel please wait for data conversion....")));
    e.columns = columns;
    e.subsum = e.totsum = QVector<Decimal>(columns.size(), Decimal(0));
    // The work captures nothing and finds the export through current(), so it does nothing if the
    // export is gone by the time it runs. `e` must not be used after this call, since eprintIn()
    // ends the export.
    runSliced(zhEn(QStringLiteral("試算表匯出中"), QStringLiteral("Exporting the spreadsheet")),
              [](LongWork&) { guardedStep(eprintIn); });
}

void listtitle() { guardedStep(listtitleIn); }

void listdata(int cells, const QString& cellString, int lineStyle) {
    guardedStep([&](ListExport& e) { listdataIn(e, cells, cellString, lineStyle); });
}

void eprint_s() { guardedStep(eprint_sIn); }
void eprint_e() { guardedStep(eprint_eIn); }

void eprint_l() {
    guardedStep([](ListExport& e) {
        QStringList cells;
        // A framed row with the value of the expression ctmname in the second column and blanks in
        // the others.
        for (int i = 0; i < e.columns.size(); ++i)
            cells << cellOf(e.columns[i], i == 1 ? QStringLiteral("ctmname") : QStringLiteral("@"));
        listdataIn(e, int(e.columns.size()), cellString(cells), 2);
    });
}

// Opens the export and writes no rows; the caller adds them with listtitle(), listdata() and the
// like, then calls exceloff(). False means the clerk cancelled. A spreadsheet library that cannot
// be loaded is reported only when the export is finished.
bool excelon(const QString&) { return startExport() != nullptr; }

void exceloff(const QString& visible) {
    // Runs the end hook as well, so cEndprg has to be set before this call if the list is to have
    // a total row.
    guardedStep([&](ListExport& e) { finishExport(e, visible); });
}

using report::openWithDesktop;

bool excelopen(const QString& file, int) { return openWithDesktop(file); }

bool wordopen(const QString& file) {
    // Set before the file is opened, so the name stays in omyword whatever the result.
    env().set("omyword", file);
    return openWithDesktop(file);
}

}  // namespace zv

#include "eprint.moc"
