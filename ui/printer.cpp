/*
 * Keeps one shared printer for the whole program and reads or changes it through dialogs, a result
 * cursor and layout files. getPrn edits that printer directly, while setprinter lets the user edit
 * a temporary copy and lists the result through choiceOf. set92pzno goes the other way and copies
 * the shared printer's paper into the text of a layout, so it writes whatever getPrn last left
 * there. Paper sources pass through one table in both directions. Every dialog runs through
 * Interaction::current(), so a scripted interaction can stand in for the user. getpageno touches
 * no printer; it only turns `nTotpage` and two typed numbers into an ordered range.
 */
#include "printer.h"

#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/searchpath.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QGridLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QSpinBox>

namespace zv {

// The printer is built on the first call, not at program start, because QPrinter needs the
// application object to exist. Callers get a reference to the same object, so a change made
// through it is seen by the next report.
QPrinter& currentPrinter() {
    static QPrinter p(QPrinter::HighResolution);
    return p;
}

// Both dialogs are given the shared printer itself, so an accepted choice is in force at once and
// nothing has to be copied back.
bool getPrn() {
    QPrinter& p = currentPrinter();
    if (sysmark::printerPageSetup() == "0") {
        QPageSetupDialog d(&p);
        return Interaction::current().exec(d, "pagesetup") == QDialog::Accepted;
    }
    QPrintDialog d(&p);
    return Interaction::current().exec(d, "printerchoice") == QDialog::Accepted;
}

// ---------------------------------------------------------------- paper sources

namespace {
struct Source {
    int code;
    QPrinter::PaperSource source;
};
// Each code and each source stands here once, which keeps the two lookups below inverse to each
// other. Codes 12 and 13 have no entry: paperSourceOf(12, fallback) gives the fallback, while
// paperSourceOf(14, fallback) gives Cassette and paperSourceCode turns that into 14 again.
const Source kSources[] = {
    {1, QPrinter::Upper},       {2, QPrinter::Lower},          {3, QPrinter::Middle},         {4, QPrinter::Manual},
    {5, QPrinter::Envelope},    {6, QPrinter::EnvelopeManual}, {7, QPrinter::Auto},           {8, QPrinter::Tractor},
    {9, QPrinter::SmallFormat}, {10, QPrinter::LargeFormat},   {11, QPrinter::LargeCapacity}, {14, QPrinter::Cassette},
    {15, QPrinter::FormSource},
};
}  // namespace

int paperSourceCode(QPrinter::PaperSource source) {
    for (const Source& s : kSources)
        if (s.source == source) return s.code;
    // No entry has code 0, so 0 cannot be mistaken for a real source.
    return 0;
}

QPrinter::PaperSource paperSourceOf(int code, QPrinter::PaperSource fallback) {
    for (const Source& s : kSources)
        if (s.code == code) return s.source;
    return fallback;
}

// ---------------------------------------------------------------- setprinter

namespace {

// The printer settings as the page-setup lists them: lengths of the page in
// hundredths of a millimetre, of the printer's paper in tenths.
struct Choice {
    QString device, form, driver, port;
    // Measured as the page is turned: an A4 page in landscape has paperW 29700 and paperH 21000.
    int paperW = 0, paperH = 0;  // 1/100 mm
    int minLeft = 0, minTop = 0, minRight = 0, minBottom = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    // Orientation is 1 for portrait and 2 for landscape. Unlike paperW and paperH, the length and
    // width here ignore it: A4 stays 2970 by 2100 either way.
    int orientation = 1, paperSize = 0, paperLength = 0, paperWidth = 0;  // 1/10 mm
    int copies = 1, source = 0, resolution = 0;
    bool isDefault = false;
};

// Reads everything from the printer's page layout and its QPrinterInfo and changes nothing.
// Lengths are rounded, not cut, so that conversion noise cannot lose a unit.
Choice choiceOf(QPrinter& p) {
    Choice c;
    const QPageLayout layout = p.pageLayout();
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    // QPageSize holds the size as defined, without regard to orientation, so the sides are swapped
    // here for landscape.
    const QSizeF shown = landscape ? mm.transposed() : mm;
    c.paperW = int(std::lround(shown.width() * 100));
    c.paperH = int(std::lround(shown.height() * 100));
    // minimumMargins() comes in the layout's own unit, and a unit other than millimetres is taken
    // as points. A minimum of 12 points becomes 12 * 25.4 / 72 = 4.233 mm, stored as 423. The
    // margins on the next line need no such factor, since Qt is asked for millimetres.
    const QMarginsF minimum = layout.minimumMargins() * (layout.units() == QPageLayout::Millimeter ? 1.0 : 25.4 / 72.0);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    c.minLeft = int(std::lround(minimum.left() * 100));
    c.minTop = int(std::lround(minimum.top() * 100));
    c.minRight = int(std::lround(minimum.right() * 100));
    c.minBottom = int(std::lround(minimum.bottom() * 100));
    c.left = int(std::lround(margins.left() * 100));
    c.top = int(std::lround(margins.top() * 100));
    c.right = int(std::lround(margins.right() * 100));
    c.bottom = int(std::lround(margins.bottom() * 100));
    c.device = p.printerName();
    c.form = layout.pageSize().name();
    c.orientation = landscape ? 2 : 1;
    c.paperSize = layout.pageSize().windowsId();
    c.paperWidth = int(std::lround(mm.width() * 10));
    c.paperLength = int(std::lround(mm.height() * 10));
    c.copies = p.copyCount();
    c.source = paperSourceCode(p.paperSource());
    c.resolution = p.resolution();
    const QPrinterInfo info(p);
    c.driver = info.makeAndModel();
    // When the printer writes to a file, that file's name stands in for the port.
    c.port = p.outputFileName().isEmpty() ? info.location() : p.outputFileName();
    // Without the empty test, a system with no printer would compare two empty names and report a
    // default printer.
    c.isDefault = !c.device.isEmpty() && QPrinterInfo::defaultPrinterName() == c.device;
    return c;
}

}  // namespace

// Works on its own QPrinter, so neither accepting nor cancelling the dialog reaches
// currentPrinter(). Only the name and the page layout are taken over from it; copies and paper
// source start from the new printer's own values.
void setprinter() {
    QPrinter printer(QPrinter::HighResolution);
    // An empty name is not passed on, because setPrinterName() with an empty string switches a
    // QPrinter to PDF output.
    if (!currentPrinter().printerName().isEmpty()) printer.setPrinterName(currentPrinter().printerName());
    printer.setPageLayout(currentPrinter().pageLayout());
    QPageSetupDialog dialog(&printer);
    // A refusal can mean that the user cancelled or that the dialog had no system printer to work
    // on. The output format tells them apart: a plain cancel on a native printer ends without a
    // message.
    if (Interaction::current().exec(dialog, "setprinter") != QDialog::Accepted) {
        // The page-setup dialog works on the system's printers only.
        if (printer.outputFormat() != QPrinter::NativeFormat)
            msgbox(zhEn(QStringLiteral("W沒有可用的印表機,無法設定頁面"),
                        QStringLiteral("WNo printer is available for the page setup")));
        return;
    }
    const Choice c = choiceOf(printer);
    struct Row {
        const char* src;
        const char* zh;
        const char* en;
        QVariant value;  // numbers are written with two decimals
    };
    // The ANSI DEVMODE is 156 bytes; its scale is 100 per cent; media and dither types are not known here.
    const Row rows[] = {
        {"PAGESETUPDLG", "紙張寬(Paper width)", "Paper width", c.paperW},
        {"PAGESETUPDLG", "紙張高(Paper height)", "Paper height", c.paperH},
        {"PAGESETUPDLG", "最小左邊界(MinMargin left)", "MinMargin left", c.minLeft},
        {"PAGESETUPDLG", "最小上邊界(MinMargin top)", "MinMargin top", c.minTop},
        {"PAGESETUPDLG", "最小右邊界(MinMargin right)", "MinMargin right", c.minRight},
        {"PAGESETUPDLG", "最小下邊界(MinMargin bottom)", "MinMargin bottom", c.minBottom},
        {"PAGESETUPDLG", "左邊界(Margin left)", "Margin left", c.left},
        {"PAGESETUPDLG", "上編界(Margin top)", "Margin top", c.top},
        {"PAGESETUPDLG", "右編界(Margin right)", "Margin right", c.right},
        {"PAGESETUPDLG", "下編界(Margin bottom)", "Margin bottom", c.bottom},
        {"DEVMODE", "印表機名稱(Device name)", "Device name", text::big5Cut(c.device, 31)},
        {"DEVMODE", "紙張名稱(Form name)", "Form name", text::big5Cut(c.form, 31)},
        {"DEVMODE", "驅動程式版本(Driver version)", "Driver version", 0},
        {"DEVMODE", "DEVMODE structure size", "DEVMODE structure size", 156},
        {"DEVMODE", "方向性(Orientation)", "Orientation", c.orientation},
        {"DEVMODE", "頁號(Paper size)", "Paper size", c.paperSize},
        {"DEVMODE", "紙張長(Paper length)", "Paper length", c.paperLength},
        {"DEVMODE", "紙張寬(Paper width)", "Paper width", c.paperWidth},
        {"DEVMODE", "度量(Scale)", "Scale", 100},
        {"DEVMODE", "列印份數(Copies)", "Copies", c.copies},
        {"DEVMODE", "預設來源(Default source)", "Default source", c.source},
        {"DEVMODE", "列印品質(Print quality)", "Print quality", c.resolution},
        {"DEVMODE", "Y解析度(Y resolution)", "Y resolution", c.resolution},
        {"DEVMODE", "媒體(Media type)", "Media type", 0},
        {"DEVMODE", "Ditherting type", "Ditherting type", 0},
        {"DEVNAMES", "驅動程式(Device driver name)", "Device driver name", c.driver},
        {"DEVNAMES", "印表機名稱(Device name)", "Device name", c.device},
        {"DEVNAMES", "輸出埠(Output port)", "Output port", c.port},
        {"DEVNAMES", "預設印表機(The printer is default)", "The printer is default", c.isDefault ? 1 : 0},
    };
    db::DataSession& session = Runtime::instance().currentSession();
    // The cursor of an earlier call is closed first, so the list holds only the present choice.
    session.close("csResult");
    db::Cursor& cs = session.add(
        std::make_unique<db::Cursor>("csResult", QVector<db::FieldDef>{db::C("src", 20), db::C("name", 40), db::C("value", 80)}));
    for (const Row& r : rows) {
        const QString name = QString::fromUtf8(englishTexts() ? r.en : r.zh);
        QString value;
        // The type of the value decides the format: strings lose embedded NUL characters, numbers
        // become text with two decimals.
        if (r.value.metaType().id() == QMetaType::QString) {
            value = r.value.toString().remove(QChar(0));
        } else {
            // The match is on the displayed name, and works in both languages because the Chinese
            // names carry the English in brackets. It covers two blocks with different units: for
            // portrait A4 the PAGESETUPDLG width 21000 is written as "2100.00" and the DEVMODE
            // width 2100 as "210.00". Renaming a row can therefore change its number. Other
            // numbers are not divided, so a left margin of 1000 gives "1000.00".
            const bool paper = name.contains("Paper width") || name.contains("Paper height");
            value = QString::number(r.value.toInt() / (paper ? 10.0 : 1.0), 'f', 2);
        }
        cs.append();
        cs.setValue("src", QString::fromLatin1(r.src));
        cs.setValue("name", name);
        // Cut to 80 to match the width the `value` field was declared with.
        cs.setValue("value", text::big5Cut(value, 80));
    }
    cs.goTop();
}

// ---------------------------------------------------------------- set92pzno

void set92pzno(const QString& layoutFile) {
    if (sysmark::paperIntoLayouts() == "0") return;
    const QPrinter& p = currentPrinter();
    const QPageLayout layout = p.pageLayout();
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    struct Key {
        const char* key;
        int value;
    };
    // Each key includes its "=", so the prefix test below cannot take a longer key name for a
    // shorter one. The copies are raised to at least 1.
    const Key keys[] = {
        {"PAPERSIZE=", layout.pageSize().windowsId()},
        {"PAPERWIDTH=", int(std::lround(mm.width() * 10))},
        {"PAPERLENGTH=", int(std::lround(mm.height() * 10))},
        {"DEFAULTSOURCE=", paperSourceCode(p.paperSource())},
        {"COPIES=", std::max(1, p.copyCount())},
    };
    // An absolute name is used as given, another is looked up on the search path. An empty result
    // counts as a file that cannot be opened.
    QString path = QFileInfo(layoutFile).isAbsolute() ? layoutFile : findOnPath(layoutFile);
    QFile in(path.isEmpty() ? layoutFile : path);
    if (path.isEmpty() || !in.open(QIODevice::ReadOnly)) {
        msgbox(zhEn(QStringLiteral("W報表格式檔無法開啟:"), QStringLiteral("WThe report layout cannot be opened: ")) +
               layoutFile);
        return;
    }
    // Splitting and joining at the same character leaves the lines that are kept, and a final
    // newline, as they were.
    const QStringList lines = QString::fromUtf8(in.readAll()).split('\n');
    in.close();
    // The printer settings are the layout's "printer" lines; an empty one ends them.
    QStringList kept, rebuilt;
    // Position in `kept` of the first "printer" line, where the rebuilt block goes back in; -1
    // until one is seen.
    int at = -1;
    bool ended = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        const QString keyword = line.section(QRegularExpression("\\s"), 0, 0).toLower();
        // "driver" lines are left out of the rewritten file. If no printer setting is found the
        // file is not written at all, and they stay.
        if (keyword == "driver") continue;
        if (keyword != "printer") {
            kept << raw;
            continue;
        }
        if (at < 0) at = int(kept.size());
        // 7 is the length of "printer". After the first line without a value, later "printer"
        // lines are dropped as well, together with that empty line.
        const QString value = line.mid(7).trimmed();
        if (value.isEmpty()) ended = true;
        if (ended) continue;
        QString out = value;
        // Only the value of a known key is replaced. With A4 current, "printer papersize=1"
        // becomes "printer PAPERSIZE=9", while a setting with another key keeps its text.
        for (const Key& k : keys)
            if (value.startsWith(QLatin1String(k.key), Qt::CaseInsensitive))
                out = QLatin1String(k.key) + QString::number(k.value);
        rebuilt << "printer " + out;
    }
    if (rebuilt.isEmpty()) return;  // a layout without printer settings is left as it is
    // `at` is set whenever `rebuilt` has a line, and adding i keeps the settings in their old
    // order.
    for (int i = 0; i < rebuilt.size(); ++i) kept.insert(at + i, rebuilt[i]);
    // QSaveFile replaces the layout only on commit(), so a failed write leaves the old file whole.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(kept.join('\n').toUtf8()) < 0 || !out.commit())
        msgbox(zhEn(QStringLiteral("W無法寫入檔案:"), QStringLiteral("WThe file cannot be written: ")) + path + " " +
               out.errorString());
}

// ---------------------------------------------------------------- getpageno

void getpageno(int* lnbegpageno, int* lnendpageno) {
    const Environment& e = env();
    const bool numeric = e.exists("nTotpage") && e.type("nTotpage") == VarType::Number;
    // The total is only an offer for the last page; the user may type a higher number.
    const int total = numeric ? int(e.number("nTotpage").toInt64()) : 100;
    QDialog dialog;
    dialog.setObjectName("getpageno");
    dialog.setWindowTitle(zhEn(QStringLiteral("列印頁數選擇視窗"), QStringLiteral("Print pages to select")));
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Noto Sans CJK TC"));
    font.setPointSize(12);
    dialog.setFont(font);
    auto* grid = new QGridLayout(&dialog);
    // The range has to be set before the value, since a new QSpinBox stops at 99. A total of 12000
    // is shown in the label as it is but offered as 9999 in the box.
    auto spin = [&](const char* name, int value) {
        auto* s = new QSpinBox(&dialog);
        s->setObjectName(name);
        s->setRange(0, 9999);
        s->setValue(std::clamp(value, 0, 9999));
        return s;
    };
    QSpinBox* first = spin("lnbegpageno", 1);
    QSpinBox* last = spin("lnendpageno", total);
    grid->addWidget(new QLabel(zhEn(QStringLiteral("總頁數:"), QStringLiteral("Total pages:")) + QString::number(total)), 0, 0, 1,
                    4);
    grid->addWidget(new QLabel(zhEn(QStringLiteral("列印頁數:從"), QStringLiteral("Print page:From"))), 1, 0);
    grid->addWidget(first, 1, 1);
    grid->addWidget(new QLabel(zhEn(QStringLiteral(" 至"), QStringLiteral(" to"))), 1, 2);
    grid->addWidget(last, 1, 3);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(ok, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    grid->addWidget(ok, 2, 0, 1, 4);
    // The window cannot be cancelled: however it closes, the numbers shown count.
    Interaction::current().exec(dialog, "getpageno");
    // Equal numbers are a valid range of one page. Typing 8 to 3 shows a message naming 3 to 8 and
    // then swaps the two, so the caller gets first <= last.
    int from = first->value(), to = last->value();
    if (to < from) {
        msgbox("S" +
               zhEn(QStringLiteral("頁數起迄輸入錯誤,電腦自動調整為從"),
                    QStringLiteral("page number input error,computer automatically replace from")) +
               QString::number(to).rightJustified(5) + zhEn(QStringLiteral(" 至 "), QStringLiteral(" to ")) +
               QString::number(from).rightJustified(5));
        std::swap(from, to);
    }
    *lnbegpageno = from;
    *lnendpageno = to;
}

}  // namespace zv
