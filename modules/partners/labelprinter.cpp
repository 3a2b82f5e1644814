#include "labelprinter.h"

#include "services/messages.h"
#include "services/progress.h"
#include "services/runtime.h"
#include "services/scripthost.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTransform>

#include <optional>

namespace zv::partners {

namespace {

// A raw queue of the print system: the job goes to `lp` when it ends.
class QueueDevice : public LabelDevice {
public:
    bool open(const QString& printer) override {
        printer_ = printer.trimmed();
        job_.clear();
        return true;
    }
    void send(const QByteArray& commands) override { job_ += commands; }
    QString close() override {
        if (job_.isEmpty()) return {};
        QStringList args{"-o", "raw"};
        if (!printer_.isEmpty()) args << "-d" << printer_;
        const ProcessRun lp = runProcess(QStringLiteral("標籤列印中"), "lp", args, job_, 30000);
        job_.clear();
        return lp.failure("lp");
    }

private:
    QString printer_;
    QByteArray job_;
};

const QStringList kArgox = {"A_CreatePrn",   "A_Prn_Text_TrueType", "A_Prn_Text_TrueType_W", "A_Prn_Text", "A_Prn_Barcode",
                            "A_Get_Graphic", "A_Set_Darkness",      "A_Print_Out",           "A_ClosePrn"};
const QStringList kGodex = {"openport",       "beginjob", "sendcommand",   "intloadimage", "extloadimage",
                            "closeport",      "endjob",   "ecTextOut",     "getjobcount",  "ectextoutr",
                            "ectextdownload", "putimage", "downloadimage", "ectextoutfine"};
const QStringList kTsc = {"openport",    "closeport",   "sendcommand", "setup",    "downloadpcx", "barcode",
                          "printerfont", "clearbuffer", "printlabel",  "formfeed", "nobackfeed",  "windowsfont"};

QByteArray line(const QString& s) { return s.toUtf8() + "\r\n"; }
QString arg(const QVariantList& a, int i) { return a.value(i).toString(); }
QString quoted(const QVariantList& a, int i) { return '"' + arg(a, i).replace('"', "\\[\"]") + '"'; }

// A picture as a label printer takes it: a PCX file as it stands, anything else
// the image readers know as a one-bit BMP.
struct Picture {
    QByteArray bytes;
    bool pcx = false;
};

QByteArray monochromeBmp(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).save(&buffer, "BMP");
    return out;
}

// The picture file a program names, turned `degrees` clockwise; only files in the
// folders programs may use, anything else refused with its message.
std::optional<Picture> pictureFile(const QString& path, int degrees = 0) {
    QString resolved, why;
    if (!insideProgramFolders(path, &resolved, &why)) {
        msgbox(why);
        return std::nullopt;
    }
    if (QFileInfo(resolved).suffix().compare("pcx", Qt::CaseInsensitive) == 0) {
        QFile f(resolved);
        if (!f.open(QIODevice::ReadOnly)) {
            msgbox(QStringLiteral("W圖檔無法讀取:") + path);
            return std::nullopt;
        }
        return Picture{f.readAll(), true};
    }
    QImage image(resolved);
    if (image.isNull()) {
        msgbox(QStringLiteral("W圖檔無法讀取:") + path);
        return std::nullopt;
    }
    if (degrees % 360 != 0) image = image.transformed(QTransform().rotate(degrees));
    return Picture{monochromeBmp(image), false};
}

// A text drawn in a font of this computer, `height` dots high, black on white.
QByteArray textPicture(const QString& text, const QString& family, int height, int width, bool bold) {
    QFont font(family.trimmed().isEmpty() ? QStringLiteral("Noto Sans CJK TC") : family.trimmed());
    font.setPixelSize(std::max(1, height));
    font.setBold(bold);
    const QFontMetrics m(font);
    QImage image(std::max(1, width > 0 ? width : m.horizontalAdvance(text)), std::max(1, m.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.end();
    return monochromeBmp(image);
}

// A name the printer keeps a picture under: letters, digits and "_" only, at most
// eight; the file's own name when none is given.
QString pictureName(const QString& name, const QString& file = {}) {
    QString n = (name.trimmed().isEmpty() ? QFileInfo(file).completeBaseName() : name).toUpper();
    n.remove(QRegularExpression("[^A-Z0-9_]"));
    return n.left(8).isEmpty() ? QStringLiteral("IMAGE") : n.left(8);
}

QString digits(const QVariantList& a, int i, int width) { return arg(a, i).rightJustified(width, '0'); }

}  // namespace

std::function<std::unique_ptr<LabelDevice>()>& labelDeviceFactory() {
    static std::function<std::unique_ptr<LabelDevice>()> f = [] { return std::make_unique<QueueDevice>(); };
    return f;
}

LabelLibrary::LabelLibrary(int kind) : kind_(kind) {}
LabelLibrary::~LabelLibrary() { closeDevice(); }

bool LabelLibrary::closeDevice() {
    if (!device_) return true;
    const QString why = device_->close();
    device_.reset();
    if (why.isEmpty()) return true;
    msgbox(QStringLiteral("W標籤未列印:") + why);
    return false;
}

QStringList LabelLibrary::functions() const {
    switch (kind_) {
    case 4: return kArgox;
    case 5: return kGodex;
    case 7: return kTsc;
    default: return {};
    }
}

void LabelLibrary::install(ScriptHost& host) {
    const QStringList names = functions();
    if (names.isEmpty()) return;
    host.expose("__labellibrary", this);
    for (const QString& name : names)
        host.run(QString("var %1 = function() { return __labellibrary.call('%1', Array.prototype.slice.call(arguments)); };")
                     .arg(name),
                 "labellibrary");
}

void LabelLibrary::send(const QByteArray& bytes) {
    if (!device_) {
        device_ = labelDeviceFactory()();
        device_->open({});
    }
    device_->send(bytes);
}

QVariant LabelLibrary::call(const QString& f, const QVariantList& a) {
    // Opening and closing the port: the device itself.
    if (f == "openport" || f == "A_CreatePrn") {
        closeDevice();
        device_ = labelDeviceFactory()();
        return device_->open(f == "A_CreatePrn" ? arg(a, 1) : arg(a, 0)) ? 1 : 0;
    }
    if (f == "closeport" || f == "A_ClosePrn") return closeDevice() ? 1 : 0;
    if (f == "sendcommand") send(line(arg(a, 0)));
    // TSC: TSPL.
    else if (kind_ == 7 && f == "setup")
        send(line(QString("SIZE %1 mm,%2 mm").arg(arg(a, 0), arg(a, 1))) + line("SPEED " + arg(a, 2)) +
             line("DENSITY " + arg(a, 3)) + line(QString("GAP %1 mm,%2 mm").arg(arg(a, 5), arg(a, 6))));
    else if (f == "clearbuffer") send(line("CLS"));
    else if (f == "barcode")
        send(line(
            QString("BARCODE %1,%2,%3,%4,%5,%6,%7,%8,%9")
                .arg(arg(a, 0), arg(a, 1), quoted(a, 2), arg(a, 3), arg(a, 4), arg(a, 5), arg(a, 6), arg(a, 7), quoted(a, 8))));
    else if (f == "printerfont" || f == "windowsfont")
        send(line(QString("TEXT %1,%2,%3,%4,%5,%6,%7")
                      .arg(arg(a, 0), arg(a, 1), f == "windowsfont" ? QStringLiteral("\"TSS24.BF2\"") : quoted(a, 2),
                           f == "windowsfont" ? arg(a, 3) : arg(a, 3), arg(a, 4), arg(a, 5),
                           quoted(a, f == "windowsfont" ? a.size() - 1 : 6))));
    else if (f == "printlabel") send(line(QString("PRINT %1,%2").arg(arg(a, 0), arg(a, 1))));
    else if (f == "formfeed") send(line("FORMFEED"));
    else if (f == "nobackfeed") send(line("SET TEAR OFF"));
    // Godex: EZPL.
    else if (f == "beginjob")
        send(line("^Q" + arg(a, 0) + "," + arg(a, 1)) + line("^H" + arg(a, 2)) + line("^S" + arg(a, 4)) + line("^L"));
    else if (f == "ecTextOut" || f == "ectextoutr" || f == "ectextoutfine")
        send(line(QString("AT,%1,%2,%3,%3,0,0,0,0,%4").arg(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, a.size() - 1))));
    else if (f == "endjob") send(line("E"));
    else if (f == "getjobcount") return 0;
    // Argox: PPLA.
    else if (f == "A_Set_Darkness") send(line("H" + arg(a, 0)));
    else if (f == "A_Prn_Text" || f == "A_Prn_Text_TrueType" || f == "A_Prn_Text_TrueType_W")
        send(line(QString("1%1000%2%3%4")
                      .arg(arg(a, 2), arg(a, 1).rightJustified(4, '0'), arg(a, 0).rightJustified(4, '0'), arg(a, a.size() - 1))));
    else if (f == "A_Prn_Barcode")
        send(line(QString("1%1%2%3%4%5")
                      .arg(arg(a, 3), arg(a, 6).rightJustified(3, '0'), arg(a, 1).rightJustified(4, '0'),
                           arg(a, 0).rightJustified(4, '0'), arg(a, a.size() - 1))));
    else if (f == "A_Print_Out") send(line("Q" + arg(a, 2).rightJustified(4, '0')) + line("E"));
    else return picture(f, a);
    return 1;
}

// The picture and download functions: 1 when the printer was sent the picture, 0
// when its file could not be used (said so already).
QVariant LabelLibrary::picture(const QString& f, const QVariantList& a) {
    // Argox, PPLA: A_Get_Graphic(x, y, memory, format, file) stores the picture in the
    // printer's memory (2 its flash, else its RAM) and places it on the label.
    if (f == "A_Get_Graphic") {
        const auto p = pictureFile(arg(a, 4));
        if (!p) return 0;
        const QString name = pictureName({}, arg(a, 4));
        send(QByteArray("\x02I") + (arg(a, 2) == "2" ? 'B' : 'A') + (p->pcx ? 'p' : 'b') + name.toLatin1() + "\r" + p->bytes);
        send(line("1Y11000" + digits(a, 1, 4) + digits(a, 0, 4) + name));
        return 1;
    }
    // Godex, EZPL: a picture file or a drawn text stored under a name (~EB a BMP, ~EP
    // a PCX, the old one of the name deleted first), placed with Y.
    auto store = [this](const QString& name, const Picture& p) {
        send(line("~MDELG," + name));
        send(line(QString("%1,%2,%3").arg(p.pcx ? "~EP" : "~EB", name).arg(p.bytes.size())) + p.bytes + "\r\n");
    };
    if (f == "intloadimage" || f == "extloadimage" || f == "downloadimage") {
        // intloadimage / extloadimage (file, name, kind); downloadimage (file, degrees, name).
        const bool turned = f == "downloadimage";
        const auto p = pictureFile(arg(a, 0), turned ? arg(a, 1).toInt() : 0);
        if (!p) return 0;
        store(pictureName(arg(a, turned ? 2 : 1), arg(a, 0)), *p);
        return 1;
    }
    if (f == "putimage") {  // (x, y, file, degrees)
        const auto p = pictureFile(arg(a, 2), arg(a, 3).toInt());
        if (!p) return 0;
        const QString name = pictureName({}, arg(a, 2));
        store(name, *p);
        send(line(QString("Y%1,%2,%3").arg(arg(a, 0), arg(a, 1), name)));
        return 1;
    }
    if (f == "ectextdownload") {  // (height, width, font, text, name[, bold])
        store(pictureName(arg(a, 4)),
              {textPicture(arg(a, 3), arg(a, 2), arg(a, 0).toInt(), arg(a, 1).toInt(), a.value(5).toBool())});
        return 1;
    }
    // TSC, TSPL: downloadpcx(file, name) stores the file under the name, which the
    // program's PUTPCX or PUTBMP command then places.
    if (f == "downloadpcx") {
        const auto p = pictureFile(arg(a, 0));
        if (!p) return 0;
        const QString name = pictureName(arg(a, 1), arg(a, 0)) + (p->pcx ? ".PCX" : ".BMP");
        send(QString("DOWNLOAD \"%1\",%2,").arg(name).arg(p->bytes.size()).toLatin1() + p->bytes + "\r\n");
        return 1;
    }
    return 0;
}

}  // namespace zv::partners
