#pragma once
// Report layouts: the banded layout of one report, label or printed document, as read
// from and written to its text file in rpt/ (the format is described for users in
// docs/report-layout.md). Lengths are kept in units of 0.01 mm.
#include <QByteArray>
#include <QColor>
#include <QMarginsF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <stdexcept>

namespace zv::report {

inline constexpr double kUnitsPerMm = 100.0;
inline constexpr const char* kLayoutExtension = ".rpt";
inline constexpr const char* kDefaultFontFamily = "Noto Sans CJK TC";

// A layout that cannot be found, read or compiled; `message` names the layout.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& m) : std::runtime_error(m.toStdString()), message(m) {}
    QString message;
};

enum class BandKind { Title, PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, Summary };
enum class ObjectKind { Text, Field, Line, Box, Picture, Barcode };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };
enum class PictureScale { Fit, Stretch };
enum class TotalCalc { Sum, Count, Average, Min, Max };
enum class TotalReset { Report, Page, Group };

struct FontSpec {
    QString family;   // empty: the layout's font
    double size = 0;  // points; 0: the layout's size
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct ObjectDef {
    ObjectKind kind = ObjectKind::Text;
    int line = 0;                       // line of the layout file, for messages
    double x = 0, y = 0, w = 0, h = 0;  // units, relative to the band (and column)
    QString text;                       // text: what it prints
    QString expr;                       // field, picture, barcode: the expression
    QString file;                       // picture: a file found on the search path
    QString format;                     // field: number or date pattern
    bool stretch = false;               // text grows downwards; boxes and lines grow with the band
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    FontSpec font;
    QColor color = Qt::black;
    double pen = 20;    // line and box width, units
    QColor fill;        // box fill; invalid: none
    double radius = 0;  // box corner radius, units
    PictureScale scale = PictureScale::Fit;
    QString symbology = QStringLiteral("code128");  // barcode kind
    bool humanReadable = true;                      // barcode prints its text
};

struct BandDef {
    BandKind kind = BandKind::Detail;
    int group = -1;     // group bands: index into Layout::groups
    double height = 0;  // units
    int line = 0;
    QVector<ObjectDef> objects;
};

struct GroupDef {
    QString name;  // defaults to its number, "1" the outermost
    QString expr;
    bool newPage = false;  // every group starts on a new page
    int line = 0;
};

struct TotalDef {
    QString name;
    QString expr;  // not needed for count
    TotalCalc calc = TotalCalc::Sum;
    TotalReset reset = TotalReset::Report;
    int group = -1;  // reset at the end of this group
    int line = 0;
};

struct PageDef {
    QString paper = QStringLiteral("A4");  // a paper name, or empty with width and height
    double width = 0, height = 0;          // custom paper, units
    bool landscape = false;
    QMarginsF margins{1000, 1000, 1000, 1000};  // left, top, right, bottom, units
    int columns = 1;                            // labels: detail rows across the page
    double columnWidth = 0;                     // 0: the width shared out
    double columnGap = 0;
};

struct Layout {
    QString name;  // the layout's name (its file name without extension)
    QString path;  // the file it was read from
    PageDef page;
    FontSpec font{QString::fromLatin1(kDefaultFontFamily), 10};
    // The printer environment, lines of KEY=value ("PAPERSIZE=9", "COPIES=1").
    QStringList printer;
    // The printer driver's own settings, kept as they are.
    QByteArray tag, tag2;
    QVector<GroupDef> groups;
    QVector<TotalDef> totals;
    QVector<BandDef> bands;

    const BandDef* band(BandKind kind, int group = -1) const;
    // "file:line" for messages about a line of the layout.
    QString at(int line) const;
    int groupIndex(const QString& nameOrNumber) const;  // -1 when none
    int totalIndex(const QString& name) const;          // ignores case; -1 when none
};

// Reads a layout from its text; `name` is used in messages. Throws ReportError
// ("name:line: what is wrong").
Layout parseLayout(const QString& text, const QString& name);
// The text of a layout; parseLayout(writeLayout(l)) gives l again.
QString writeLayout(const Layout& layout);

// The file of the layout `name` (without folder and extension), found in rpt/ through
// the search path without regard to case; empty when there is none.
QString findLayoutFile(const QString& name);
// Reads the layout `name` (a name as above, or a path). Throws ReportError when the
// file is missing or wrong.
Layout loadLayout(const QString& name);
// Writes a layout to its file atomically; false with `error` set on failure.
bool saveLayout(const Layout& layout, const QString& path, QString* error);

// The printer environment value of KEY (case ignored); empty when not there.
QString printerValue(const Layout& layout, const QString& key);

}  // namespace zv::report
