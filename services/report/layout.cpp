/*
 * Turns the text of a report layout into a Layout and back, and finds, loads and saves layout
 * files. parseLayout goes through the text line by line: a LineReader cuts each line's settings
 * into tokens and converts their values, and the helpers for page, font and objects fill the
 * structs. Group references from bands and totals are collected on the way and become indexes
 * after the last line. Reading and writing share the same name tables, so a spelling is changed in
 * one place for both directions. Errors in the text leave as ReportError with file and line, while
 * saveLayout reports through its return value.
 */
#include "layout.h"

#include "../searchpath.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPageSize>
#include <QRegularExpression>
#include <QSaveFile>

namespace zv::report {

// ---------------------------------------------------------------- Layout

const BandDef* Layout::band(BandKind kind, int group) const {
    // The first match in file order wins. A negative group accepts bands of that kind whatever
    // their group, so asking for a group header without a group gives the one that stands first in
    // the layout.
    for (const BandDef& b : bands)
        if (b.kind == kind && (group < 0 || b.group == group)) return &b;
    return nullptr;
}

// A layout parsed from plain text has no path, so its name takes the place of the file name.
QString Layout::at(int line) const { return QString("%1:%2").arg(path.isEmpty() ? name : QFileInfo(path).fileName()).arg(line); }

int Layout::groupIndex(const QString& nameOrNumber) const {
    for (int i = 0; i < groups.size(); ++i)
        if (groups[i].name.compare(nameOrNumber, Qt::CaseInsensitive) == 0) return i;
    // Numbers are the fallback and count from 1. With groups "city" and "zone", "2" gives index 1,
    // while "0" and "3" give -1. A group that is itself named "2" has already been found by name
    // above.
    bool ok = false;
    const int n = nameOrNumber.toInt(&ok);
    return ok && n >= 1 && n <= groups.size() ? n - 1 : -1;
}

int Layout::totalIndex(const QString& name) const {
    for (int i = 0; i < totals.size(); ++i)
        if (totals[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString printerValue(const Layout& layout, const QString& key) {
    // The "=" is part of the comparison, so COPIES does not match a line such as COPIESMAX=3, nor
    // one with a blank before its "=". Upper case serves the comparison only; the value is cut
    // from the line as written. The first matching line wins.
    const QString k = key.toUpper() + "=";
    for (const QString& l : layout.printer)
        if (l.trimmed().toUpper().startsWith(k)) return l.trimmed().mid(k.size()).trimmed();
    return {};
}

// ---------------------------------------------------------------- names of the format

namespace {

constexpr const char* kMagic = "zvreport";
constexpr int kVersion = 1;

template <typename E>
struct Name {
    E value;
    const char* text;
};

const Name<BandKind> kBandNames[] = {
    {BandKind::Title, "title"},     {BandKind::PageHeader, "pageheader"},   {BandKind::GroupHeader, "groupheader"},
    {BandKind::Detail, "detail"},   {BandKind::GroupFooter, "groupfooter"}, {BandKind::PageFooter, "pagefooter"},
    {BandKind::Summary, "summary"},
};
const Name<ObjectKind> kObjectNames[] = {
    {ObjectKind::Text, "text"}, {ObjectKind::Field, "field"},     {ObjectKind::Line, "line"},
    {ObjectKind::Box, "box"},   {ObjectKind::Picture, "picture"}, {ObjectKind::Barcode, "barcode"},
};
const Name<HAlign> kAlignNames[] = {{HAlign::Left, "left"}, {HAlign::Center, "center"}, {HAlign::Right, "right"}};
const Name<VAlign> kVAlignNames[] = {{VAlign::Top, "top"}, {VAlign::Middle, "middle"}, {VAlign::Bottom, "bottom"}};
const Name<PictureScale> kScaleNames[] = {{PictureScale::Fit, "fit"}, {PictureScale::Stretch, "stretch"}};
const Name<TotalCalc> kCalcNames[] = {
    {TotalCalc::Sum, "sum"}, {TotalCalc::Count, "count"}, {TotalCalc::Average, "average"},
    {TotalCalc::Min, "min"}, {TotalCalc::Max, "max"},
};

// A value missing from the table comes out as the table's first name, so a new enum value needs
// its entry or it is written as something else.
template <typename E, size_t N>
const char* nameOf(const Name<E> (&names)[N], E v) {
    for (const auto& n : names)
        if (n.value == v) return n.text;
    return names[0].text;
}

// Ignores case. `out` is set on a match only, so it must not be used after false.
template <typename E, size_t N>
bool valueOf(const Name<E> (&names)[N], const QString& text, E* out) {
    for (const auto& n : names)
        if (text.compare(QLatin1String(n.text), Qt::CaseInsensitive) == 0) {
            *out = n.value;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- reading

struct Token {
    // Lower-cased by tokens(), which is why the readers can compare it directly with lower-case
    // names.
    QString key;
    QString value;
    // Tells a bare word such as bold from a setting with an empty value; `value` is empty in both
    // cases.
    bool hasValue = false;
};

// Reads the settings of one line. It carries the layout's name and the line number, so a
// conversion that fails deep inside a helper still points at the right line.
class LineReader {
public:
    LineReader(const QString& name, int line) : name_(name), line_(line) {}

    [[noreturn]] void fail(const QString& what) const { throw ReportError(QString("%1:%2: %3").arg(name_).arg(line_).arg(what)); }

    // Splits `rest` into words and key=value pairs; values may be "quoted" with
    // \" \\ \n escapes.
    QVector<Token> tokens(const QString& rest) const {
        // For example, x=2.5 BOLD value="a b" gives x with 2.5, bold without a value, and value
        // with a b.
        QVector<Token> out;
        int i = 0;
        const int n = rest.size();
        auto skipBlanks = [&] {
            while (i < n && rest[i].isSpace()) ++i;
        };
        auto readValue = [&]() -> QString {
            if (i < n && rest[i] == '"') {
                QString v;
                ++i;
                while (i < n && rest[i] != '"') {
                    // A backslash takes the next character literally, except that n becomes a line
                    // break; this is how \" stays inside the value. The bound stops a backslash at
                    // the very end from reading past the text, and the missing quote is then
                    // reported.
                    if (rest[i] == '\\' && i + 1 < n) {
                        const QChar e = rest[++i];
                        v += e == 'n' ? QChar('\n') : e;
                    } else {
                        v += rest[i];
                    }
                    ++i;
                }
                if (i >= n) fail(QStringLiteral("a quoted value has no closing quote"));
                ++i;
                return v;
            }
            // An unquoted value runs to the next blank and may contain "=" or backslashes
            // unchanged. With a blank right after the "=" the value is empty, and what follows is
            // read as a token of its own.
            const int start = i;
            while (i < n && !rest[i].isSpace()) ++i;
            return rest.mid(start, i - start);
        };
        for (skipBlanks(); i < n; skipBlanks()) {
            Token t;
            const int start = i;
            while (i < n && !rest[i].isSpace() && rest[i] != '=') ++i;
            t.key = rest.mid(start, i - start).toLower();
            // Reached by x = 5 with blanks: x becomes a bare word, and the "=" that follows has no
            // name in front of it.
            if (t.key.isEmpty()) fail(QStringLiteral("a value without a name"));
            if (i < n && rest[i] == '=') {
                ++i;
                t.value = readValue();
                t.hasValue = true;
            }
            out << t;
        }
        return out;
    }

    // Converts mm to units of 0.01 mm, so 2.5 becomes 250. Zero is accepted, negative lengths are
    // not.
    double length(const Token& t) const {
        bool ok = false;
        const double mm = t.value.toDouble(&ok);
        if (!ok || mm < 0) fail(QString("%1 must be a length in mm: %2").arg(t.key, t.value));
        return mm * kUnitsPerMm;
    }
    double number(const Token& t) const {
        bool ok = false;
        const double v = t.value.toDouble(&ok);
        if (!ok) fail(QString("%1 must be a number: %2").arg(t.key, t.value));
        return v;
    }
    // The bare word counts as yes, so bold equals bold=yes. An empty value, as in bold=, is an
    // error.
    bool flag(const Token& t) const {
        if (!t.hasValue) return true;
        const QString v = t.value.toLower();
        if (v == "yes" || v == "true" || v == "1") return true;
        if (v == "no" || v == "false" || v == "0") return false;
        fail(QString("%1 must be yes or no: %2").arg(t.key, t.value));
    }
    QColor color(const Token& t) const {
        const QColor c = QColor::fromString(t.value);
        if (!c.isValid()) fail(QString("%1 is not a colour: %2").arg(t.key, t.value));
        return c;
    }
    template <typename E, size_t N>
    E choice(const Name<E> (&names)[N], const Token& t) const {
        // Left unset only when valueOf finds nothing, and then fail throws before it is used.
        E v;
        if (!valueOf(names, t.value, &v)) fail(QString("%1 cannot be %2").arg(t.key, t.value));
        return v;
    }
    [[noreturn]] void unknown(const Token& t) const { fail(QString("unknown setting %1").arg(t.key)); }

private:
    QString name_;
    int line_;
};

// Shared by the font line and by objects. Returns false without touching `f` when the key is no
// font setting, so the caller can try its own keys or reject it.
bool fontToken(const LineReader& r, const Token& t, FontSpec& f) {
    if (t.key == "font" || t.key == "family") f.family = t.value;
    else if (t.key == "size") f.size = r.number(t);
    else if (t.key == "bold") f.bold = r.flag(t);
    else if (t.key == "italic") f.italic = r.flag(t);
    else if (t.key == "underline") f.underline = r.flag(t);
    else return false;
    return true;
}

void readPage(const LineReader& r, const QVector<Token>& tokens, PageDef& p) {
    for (const Token& t : tokens) {
        if (t.key == "paper") {
            // A size is tried before a name: 100x50 gives 10000 by 5000 units. A name with an x in
            // it, such as Executive, splits as well, but its parts are not numbers and the lookup
            // below takes over.
            const QStringList wh = t.value.toLower().split('x');
            bool okw = false, okh = false;
            if (wh.size() == 2) {
                p.width = wh[0].toDouble(&okw) * kUnitsPerMm;
                p.height = wh[1].toDouble(&okh) * kUnitsPerMm;
            }
            if (okw && okh && p.width > 0 && p.height > 0) {
                // The empty name marks a custom size; writeLayout then writes width and height in
                // its place.
                p.paper.clear();
                continue;
            }
            QPageSize::PageSizeId id = QPageSize::Custom;
            for (int i = 0; i <= QPageSize::LastPageSize; ++i)
                if (QPageSize::key(QPageSize::PageSizeId(i)).compare(t.value, Qt::CaseInsensitive) == 0)
                    id = QPageSize::PageSizeId(i);
            // Custom doubles as "nothing found", so paper=Custom is refused too; a custom size has
            // to be given in numbers.
            if (id == QPageSize::Custom)
                r.fail(QString("unknown paper %1 (a name such as A4, or WIDTHxHEIGHT in mm)").arg(t.value));
            // Stores Qt's spelling, so a4 becomes A4. The size is zeroed because the attempt above
            // or an earlier paper= may have left numbers in it.
            p.paper = QPageSize::key(id);
            p.width = p.height = 0;
        } else if (t.key == "orientation") {
            const QString v = t.value.toLower();
            if (v != "portrait" && v != "landscape") r.fail("orientation must be portrait or landscape");
            p.landscape = v == "landscape";
        } else if (t.key == "margins") {
            const QStringList m = t.value.split(',');
            if (m.size() != 4) r.fail("margins must be four lengths: left,top,right,bottom");
            double v[4];
            // Each part is wrapped in a token with the key margins, so length() does the checking
            // and its message names the setting.
            for (int i = 0; i < 4; ++i) v[i] = r.length({t.key, m[i].trimmed(), true});
            p.margins = QMarginsF(v[0], v[1], v[2], v[3]);
        } else if (t.key == "columns") {
            // Fractions are cut off before the check: 2.9 becomes 2, while 0.5 becomes 0 and is
            // refused.
            p.columns = int(r.number(t));
            if (p.columns < 1) r.fail("columns must be 1 or more");
        } else if (t.key == "column-width") {
            p.columnWidth = r.length(t);
        } else if (t.key == "column-gap") {
            p.columnGap = r.length(t);
        } else {
            r.unknown(t);
        }
    }
}

// Starts from the defaults of ObjectDef and overwrites what the tokens name. Keys tied to a kind
// fail on other kinds, as expr= does on a text, while shared ones such as align or radius are
// accepted for every kind.
ObjectDef readObject(const LineReader& r, ObjectKind kind, const QVector<Token>& tokens, int line) {
    ObjectDef o;
    o.kind = kind;
    o.line = line;
    // When a key is repeated, the later token wins. For a barcode text= is a yes/no switch; a text
    // object has its words in value=.
    for (const Token& t : tokens) {
        if (t.key == "x") o.x = r.length(t);
        else if (t.key == "y") o.y = r.length(t);
        else if (t.key == "w") o.w = r.length(t);
        else if (t.key == "h") o.h = r.length(t);
        else if (fontToken(r, t, o.font)) continue;
        else if (t.key == "value" && kind == ObjectKind::Text) o.text = t.value;
        else if (t.key == "expr" && (kind == ObjectKind::Field || kind == ObjectKind::Picture || kind == ObjectKind::Barcode))
            o.expr = t.value;
        else if (t.key == "file" && kind == ObjectKind::Picture) o.file = t.value;
        else if (t.key == "format" && kind == ObjectKind::Field) o.format = t.value;
        else if (t.key == "stretch") o.stretch = r.flag(t);
        else if (t.key == "align") o.align = r.choice(kAlignNames, t);
        else if (t.key == "valign") o.valign = r.choice(kVAlignNames, t);
        else if (t.key == "color") o.color = r.color(t);
        else if (t.key == "pen") o.pen = r.length(t);
        else if (t.key == "fill") o.fill = r.color(t);
        else if (t.key == "radius") o.radius = r.length(t);
        else if (t.key == "scale") o.scale = r.choice(kScaleNames, t);
        else if (t.key == "type" && kind == ObjectKind::Barcode) o.symbology = t.value.toLower();
        else if (t.key == "text" && kind == ObjectKind::Barcode) o.humanReadable = r.flag(t);
        else r.unknown(t);
    }
    // An expression of blanks counts as missing. A text without value= is accepted and stays
    // empty.
    if ((kind == ObjectKind::Field || kind == ObjectKind::Barcode) && o.expr.trimmed().isEmpty())
        r.fail(QString("%1 needs expr=").arg(nameOf(kObjectNames, kind)));
    if (kind == ObjectKind::Picture && o.expr.trimmed().isEmpty() && o.file.trimmed().isEmpty())
        r.fail("picture needs file= or expr=");
    return o;
}

}  // namespace

Layout parseLayout(const QString& text, const QString& name) {
    Layout l;
    l.name = name;
    bool sawMagic = false;
    // The band that object lines are added to. Appending to l.bands may move its elements, so this
    // pointer is taken anew right after each append.
    BandDef* band = nullptr;
    // Group and total references are checked once every group is known.
    struct GroupRef {
        QString name;
        int line;
        int* target;
    };
    // The int is a position in l.bands or l.totals, which stays right when those vectors grow and
    // move their elements.
    QVector<std::pair<int, GroupRef>> bandRefs, totalRefs;
    const QStringList lines = text.split('\n');
    for (int ln = 0; ln < lines.size(); ++ln) {
        const int lineNo = ln + 1;
        // Trimming also removes the \r of Windows line ends and the indent of object lines. A #
        // starts a comment only at the start of a line; later on it belongs to a value, as in
        // color=#ff0000.
        const QString line = lines[ln].trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const LineReader r(name, lineNo);
        const int sp = line.indexOf(QRegularExpression("\\s"));
        const QString keyword = (sp < 0 ? line : line.left(sp)).toLower();
        const QString rest = sp < 0 ? QString() : line.mid(sp + 1).trimmed();
        // The first line that is neither blank nor a comment has to be the header.
        if (!sawMagic) {
            if (keyword != kMagic)
                r.fail(QString("not a report layout (it must begin with \"%1 %2\")").arg(kMagic).arg(kVersion));
            // A missing or non-numeric version converts to 0 and is refused here as well.
            if (rest.toInt() != kVersion) r.fail(QString("layout format version %1 is not known").arg(rest));
            sawMagic = true;
            continue;
        }
        // Taken before the tokens are cut, because the line is kept whole: tokens() would split it
        // at blanks and process its quotes.
        if (keyword == "printer") {
            l.printer << rest;
            continue;
        }
        const QVector<Token> tokens = r.tokens(rest);
        if (keyword == "page") {
            readPage(r, tokens, l.page);
        } else if (keyword == "font") {
            for (const Token& t : tokens)
                if (!fontToken(r, t, l.font)) r.unknown(t);
            // An object's font size of 0 refers back to this one, so it must be a real size.
            if (l.font.size <= 0) r.fail("the font size must be above 0");
        } else if (keyword == "driver") {
            for (const Token& t : tokens) {
                // Base64 lets arbitrary bytes stand on a text line; writeLayout encodes them
                // again.
                if (t.key == "tag") l.tag = QByteArray::fromBase64(t.value.toLatin1());
                else if (t.key == "tag2") l.tag2 = QByteArray::fromBase64(t.value.toLatin1());
                else r.unknown(t);
            }
        } else if (keyword == "group") {
            GroupDef g;
            g.line = lineNo;
            // The default name is the position counted from 1, so an unnamed second group is
            // called "2". name= replaces it below.
            g.name = QString::number(l.groups.size() + 1);
            for (const Token& t : tokens) {
                if (t.key == "name") g.name = t.value;
                else if (t.key == "expr") g.expr = t.value;
                else if (t.key == "newpage") g.newPage = r.flag(t);
                else r.unknown(t);
            }
            if (g.expr.trimmed().isEmpty()) r.fail("group needs expr=");
            l.groups << g;
        } else if (keyword == "total") {
            TotalDef t;
            t.line = lineNo;
            // Lower-cased as a whole, group name included. The name is still found later because
            // groupIndex ignores case.
            QString reset;
            for (const Token& tk : tokens) {
                if (tk.key == "name") t.name = tk.value;
                else if (tk.key == "expr") t.expr = tk.value;
                else if (tk.key == "calc") t.calc = r.choice(kCalcNames, tk);
                else if (tk.key == "reset") reset = tk.value.toLower();
                else r.unknown(tk);
            }
            // Built on first use and kept for later calls. Names that match need no quoting, and
            // writeLayout relies on that.
            static const QRegularExpression ident("^[A-Za-z_$][A-Za-z0-9_$]*$");
            if (!ident.match(t.name).hasMatch()) r.fail("total needs name= (letters, digits and _)");
            if (t.calc != TotalCalc::Count && t.expr.trimmed().isEmpty()) r.fail("total needs expr=");
            if (reset.isEmpty() || reset == "report") t.reset = TotalReset::Report;
            else if (reset == "page") t.reset = TotalReset::Page;
            else if (reset.startsWith("group:")) t.reset = TotalReset::Group;
            else r.fail("reset must be report, page or group:NAME");
            l.totals << t;
            // mid(6) drops "group:" and leaves the name, which is looked up after the last line.
            if (t.reset == TotalReset::Group) totalRefs.push_back({int(l.totals.size() - 1), {reset.mid(6), lineNo, nullptr}});
        } else if (keyword == "band") {
            // The kind is the bare first word, as in band detail height=5. In band height=5 the
            // first token has a value, so the kind is missing.
            if (tokens.isEmpty() || tokens[0].hasValue)
                r.fail("band needs its kind: title, pageheader, groupheader, detail, groupfooter, pagefooter or summary");
            BandDef b;
            b.line = lineNo;
            // The kind arrives as a token's key. Moving it into the value of a made-up token lets
            // choice() look it up, with a message such as "band cannot be foo".
            b.kind = r.choice(kBandNames, Token{"band", tokens[0].key, true});
            QString group;
            for (int i = 1; i < tokens.size(); ++i) {
                const Token& t = tokens[i];
                if (t.key == "height") b.height = r.length(t);
                else if (t.key == "group") group = t.value;
                else r.unknown(t);
            }
            const bool isGroup = b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter;
            if (isGroup && group.isEmpty()) r.fail("a group band needs group=");
            if (!isGroup && !group.isEmpty()) r.fail("only group bands take group=");
            l.bands << b;
            band = &l.bands.last();
            if (isGroup) bandRefs.push_back({int(l.bands.size() - 1), {group, lineNo, nullptr}});
        } else {
            // Any other keyword must name an object, which goes to the band read last.
            ObjectKind kind;
            if (!valueOf(kObjectNames, keyword, &kind)) r.fail(QString("unknown line %1").arg(keyword));
            if (!band) r.fail(QString("%1 comes before any band").arg(keyword));
            band->objects << readObject(r, kind, tokens, lineNo);
        }
    }
    if (!sawMagic) throw ReportError(QString("%1: the layout is empty").arg(name));
    // Done after the last line, so a band or total may refer to a group defined further down, by
    // name or by number.
    for (const auto& [i, ref] : bandRefs) {
        const int g = l.groupIndex(ref.name);
        if (g < 0) LineReader(name, ref.line).fail(QString("no group %1").arg(ref.name));
        l.bands[i].group = g;
    }
    for (const auto& [i, ref] : totalRefs) {
        const int g = l.groupIndex(ref.name);
        if (g < 0) LineReader(name, ref.line).fail(QString("no group %1").arg(ref.name));
        l.totals[i].group = g;
    }
    // Needs the group indexes set above: until then all group bands have group -1, and the headers
    // of two groups would look like duplicates. The key joins kind and group, so a detail band
    // gives 3/-1 and the header of the first group 2/0.
    QHash<QString, int> seen;
    for (const BandDef& b : l.bands) {
        const QString key = QString::number(int(b.kind)) + "/" + QString::number(b.group);
        if (seen.contains(key)) LineReader(name, b.line).fail(QString("a second %1 band").arg(nameOf(kBandNames, b.kind)));
        seen.insert(key, b.line);
    }
    return l;
}

// ---------------------------------------------------------------- writing

namespace {

// The counterpart of readValue in LineReader. An empty value does not match the pattern and is
// written as a pair of quotes.
QString quoted(const QString& v) {
    static const QRegularExpression bare("^[^\\s\"=\\\\]+$");
    if (bare.match(v).hasMatch()) return v;
    QString q = v;
    // Backslashes go first; later on, the ones added for quotes and line breaks would be doubled
    // as well. For example, a"b is written as "a\"b".
    q.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return '"' + q + '"';
}

// Two decimals of a mm are exactly one unit. 1000 gives 10.00 and then 10, and 250 gives 2.50 and
// then 2.5. Zeros of the whole part survive because the decimal point stands between them and the
// end.
QString mm(double units) { return QString::number(units / kUnitsPerMm, 'f', 2).remove(QRegularExpression("\\.?0+$")); }

// Unset parts are left out, so the result may be empty. The key for the family differs between the
// font line and objects, but fontToken reads both alike.
QString fontText(const FontSpec& f, bool withFamilyKey) {
    QStringList parts;
    if (!f.family.isEmpty()) parts << QString(withFamilyKey ? "family=" : "font=") + quoted(f.family);
    if (f.size > 0) parts << "size=" + QString::number(f.size);
    if (f.bold) parts << "bold";
    if (f.italic) parts << "italic";
    if (f.underline) parts << "underline";
    return parts.join(' ');
}

QString objectText(const ObjectDef& o) {
    // Supplies the defaults to compare with. Settings equal to them are left out, and readObject
    // gets them back by starting from the same struct.
    const ObjectDef d;
    QStringList p{nameOf(kObjectNames, o.kind), "x=" + mm(o.x), "y=" + mm(o.y), "w=" + mm(o.w), "h=" + mm(o.h)};
    if (o.kind == ObjectKind::Text) p << "value=" + quoted(o.text);
    if (!o.expr.isEmpty()) p << "expr=" + quoted(o.expr);
    if (!o.file.isEmpty()) p << "file=" + quoted(o.file);
    if (!o.format.isEmpty()) p << "format=" + quoted(o.format);
    if (o.kind == ObjectKind::Barcode) {
        p << "type=" + quoted(o.symbology);
        if (!o.humanReadable) p << "text=no";
    }
    if (o.stretch) p << "stretch";
    if (o.align != d.align) p << QString("align=") + nameOf(kAlignNames, o.align);
    if (o.valign != d.valign) p << QString("valign=") + nameOf(kVAlignNames, o.valign);
    if (o.scale != d.scale) p << QString("scale=") + nameOf(kScaleNames, o.scale);
    if (o.color != d.color) p << "color=" + o.color.name();
    if (o.pen != d.pen) p << "pen=" + mm(o.pen);
    if (o.fill.isValid()) p << "fill=" + o.fill.name();
    if (o.radius != 0) p << "radius=" + mm(o.radius);
    const QString f = fontText(o.font, false);
    if (!f.isEmpty()) p << f;
    return p.join(' ');
}

}  // namespace

// Bands and totals store group indexes but the text uses names, so an index of 0 or more in a
// band, and that of a total reset by group, must be valid for l.groups.
QString writeLayout(const Layout& l) {
    QStringList out;
    out << QString("%1 %2").arg(kMagic).arg(kVersion);
    const PageDef& pg = l.page;
    // An empty paper name means a custom size: 10000 by 5000 units is written as 100x50.
    QString page = "page paper=" + (pg.paper.isEmpty() ? mm(pg.width) + "x" + mm(pg.height) : pg.paper);
    page += QString(" orientation=") + (pg.landscape ? "landscape" : "portrait");
    page += QString(" margins=%1,%2,%3,%4")
                .arg(mm(pg.margins.left()), mm(pg.margins.top()), mm(pg.margins.right()), mm(pg.margins.bottom()));
    // One column, width 0 and gap 0 are the defaults of PageDef and need no entry.
    if (pg.columns > 1) page += " columns=" + QString::number(pg.columns);
    if (pg.columnWidth > 0) page += " column-width=" + mm(pg.columnWidth);
    if (pg.columnGap > 0) page += " column-gap=" + mm(pg.columnGap);
    out << page;
    out << "font " + fontText(l.font, true);
    for (const QString& p : l.printer) out << "printer " + p.trimmed();
    if (!l.tag.isEmpty() || !l.tag2.isEmpty())
        out << "driver tag=" + quoted(QString::fromLatin1(l.tag.toBase64())) +
                   " tag2=" + quoted(QString::fromLatin1(l.tag2.toBase64()));
    for (const GroupDef& g : l.groups)
        out << "group name=" + quoted(g.name) + " expr=" + quoted(g.expr) + (g.newPage ? " newpage" : "");
    for (const TotalDef& t : l.totals) {
        QString reset = t.reset == TotalReset::Page    ? "page"
                        : t.reset == TotalReset::Group ? "group:" + l.groups[t.group].name
                                                       : "report";
        QString line = "total name=" + t.name + QString(" calc=") + nameOf(kCalcNames, t.calc);
        if (!t.expr.isEmpty()) line += " expr=" + quoted(t.expr);
        out << line + " reset=" + quoted(reset);
    }
    for (const BandDef& b : l.bands) {
        QString line = QString("band ") + nameOf(kBandNames, b.kind);
        if (b.group >= 0) line += " group=" + quoted(l.groups[b.group].name);
        out << line + " height=" + mm(b.height);
        // Objects have to follow their band line, since the reader adds them to the latest band.
        // The indent is trimmed away on reading.
        for (const ObjectDef& o : b.objects) out << "  " + objectText(o);
    }
    return out.join('\n') + '\n';
}

// ---------------------------------------------------------------- files

QString findLayoutFile(const QString& name) {
    const QString n = name.trimmed();
    if (n.isEmpty()) return {};
    const bool hasExtension = n.endsWith(QLatin1String(kLayoutExtension), Qt::CaseInsensitive);
    // invoice becomes invoice.rpt, while invoice.RPT stays as it is.
    const QString file = hasExtension ? n : n + kLayoutExtension;
    // A name with a folder is looked up as given. A plain name is tried in rpt/ first, so a layout
    // there hides a file of the same name elsewhere on the search path.
    if (n.contains('/') || n.contains('\\')) return findOnPath(file);
    const QString inRpt = findOnPath("rpt/" + file);
    return inRpt.isEmpty() ? findOnPath(file) : inRpt;
}

Layout loadLayout(const QString& name) {
    const QString path = findLayoutFile(name);
    if (path.isEmpty()) throw ReportError(QString("%1: the report layout does not exist").arg(name));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw ReportError(QString("%1: %2").arg(path, f.errorString()));
    // Messages from parsing show the file name with its extension, as in invoice.rpt:12.
    // Afterwards the layout gets the name without it; only the last extension goes, so a.b.rpt is
    // called a.b.
    Layout l = parseLayout(QString::fromUtf8(f.readAll()), QFileInfo(path).fileName());
    l.name = QFileInfo(path).completeBaseName();
    l.path = path;
    return l;
}

bool saveLayout(const Layout& layout, const QString& path, QString* error) {
    QSaveFile f(path);
    // The old file is replaced by commit(), the last step. If an earlier step fails, the rest is
    // not tried, and QSaveFile discards its temporary file when it is destroyed.
    if (!f.open(QIODevice::WriteOnly) || f.write(writeLayout(layout).toUtf8()) < 0 || !f.commit()) {
        if (error) *error = path + ": " + f.errorString();
        return false;
    }
    return true;
}

}  // namespace zv::report
