#include "labelprinter.h"

#include "services/messages.h"
#include "services/progress.h"
#include "services/scripthost.h"

#include <QProcess>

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

const QStringList kArgox = {"A_CreatePrn", "A_Prn_Text_TrueType", "A_Prn_Text_TrueType_W", "A_Prn_Text", "A_Prn_Barcode",
                            "A_Get_Graphic", "A_Set_Darkness", "A_Print_Out", "A_ClosePrn"};
const QStringList kGodex = {"openport", "beginjob", "sendcommand", "intloadimage", "extloadimage", "closeport", "endjob",
                            "ecTextOut", "getjobcount", "ectextoutr", "ectextdownload", "putimage", "downloadimage", "ectextoutfine"};
const QStringList kTsc = {"openport", "closeport", "sendcommand", "setup", "downloadpcx", "barcode", "printerfont",
                          "clearbuffer", "printlabel", "formfeed", "nobackfeed", "windowsfont"};

QByteArray line(const QString& s) { return s.toUtf8() + "\r\n"; }
QString arg(const QVariantList& a, int i) { return a.value(i).toString(); }
QString quoted(const QVariantList& a, int i) { return '"' + arg(a, i).replace('"', "\\[\"]") + '"'; }
QString joined(const QVariantList& a, int from, int to) {
    QStringList out;
    for (int i = from; i < to && i < a.size(); ++i) out << arg(a, i);
    return out.join(',');
}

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
        host.run(QString("var %1 = function() { return __labellibrary.call('%1', Array.prototype.slice.call(arguments)); };").arg(name),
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
        send(line(QString("SIZE %1 mm,%2 mm").arg(arg(a, 0), arg(a, 1))) + line("SPEED " + arg(a, 2)) + line("DENSITY " + arg(a, 3)) +
             line(QString("GAP %1 mm,%2 mm").arg(arg(a, 5), arg(a, 6))));
    else if (f == "clearbuffer") send(line("CLS"));
    else if (f == "barcode")
        send(line(QString("BARCODE %1,%2,%3,%4,%5,%6,%7,%8,%9")
                      .arg(arg(a, 0), arg(a, 1), quoted(a, 2), arg(a, 3), arg(a, 4), arg(a, 5), arg(a, 6), arg(a, 7), quoted(a, 8))));
    else if (f == "printerfont" || f == "windowsfont")
        send(line(QString("TEXT %1,%2,%3,%4,%5,%6,%7")
                      .arg(arg(a, 0), arg(a, 1), f == "windowsfont" ? QStringLiteral("\"TSS24.BF2\"") : quoted(a, 2),
                           f == "windowsfont" ? arg(a, 3) : arg(a, 3), arg(a, 4), arg(a, 5), quoted(a, f == "windowsfont" ? a.size() - 1 : 6))));
    else if (f == "printlabel") send(line(QString("PRINT %1,%2").arg(arg(a, 0), arg(a, 1))));
    else if (f == "formfeed") send(line("FORMFEED"));
    else if (f == "nobackfeed") send(line("SET TEAR OFF"));
    // Godex: EZPL.
    else if (f == "beginjob") send(line("^Q" + arg(a, 0) + "," + arg(a, 1)) + line("^H" + arg(a, 2)) + line("^S" + arg(a, 4)) + line("^L"));
    else if (f == "ecTextOut" || f == "ectextoutr" || f == "ectextoutfine")
        send(line(QString("AT,%1,%2,%3,%3,0,0,0,0,%4").arg(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, a.size() - 1))));
    else if (f == "endjob") send(line("E"));
    else if (f == "getjobcount") return 0;
    // Argox: PPLA.
    else if (f == "A_Set_Darkness") send(line("H" + arg(a, 0)));
    else if (f == "A_Prn_Text" || f == "A_Prn_Text_TrueType" || f == "A_Prn_Text_TrueType_W")
        send(line(QString("1%1000%2%3%4").arg(arg(a, 2), arg(a, 1).rightJustified(4, '0'), arg(a, 0).rightJustified(4, '0'), arg(a, a.size() - 1))));
    else if (f == "A_Prn_Barcode")
        send(line(QString("1%1%2%3%4%5").arg(arg(a, 3), arg(a, 6).rightJustified(3, '0'), arg(a, 1).rightJustified(4, '0'),
                                             arg(a, 0).rightJustified(4, '0'), arg(a, a.size() - 1))));
    else if (f == "A_Print_Out") send(line("Q" + arg(a, 2).rightJustified(4, '0')) + line("E"));
    // Pictures and downloads need the makers' file formats: the call is noted only.
    else send(line("; " + f + "(" + joined(a, 0, int(a.size())) + ") not supported"));
    return 1;
}

}  // namespace zv::partners
