#pragma once
// The label printers' libraries as the barcode label program sees them: for the
// Argox, Godex and TSC kinds, functions of the makers' names that turn their
// arguments into the printer's command language (PPLA, EZPL, TSPL) and send it to
// a label device, pictures included: a PCX file goes as it is, any other picture
// as a one-bit BMP, read only from the folders programs may use. The device is a
// layer: a raw printer queue by default, a fake in tests.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

namespace zv {
class ScriptHost;
namespace db {
class Cursor;
class DataSession;
}  // namespace db
}  // namespace zv

namespace zv::partners {

class LabelDevice {
public:
    virtual ~LabelDevice() = default;
    // The printer named by the program (a queue name; blank: the default queue).
    virtual bool open(const QString& printer) = 0;
    virtual void send(const QByteArray& commands) = 0;
    // Ends the job: what was sent goes to the printer. Empty when it went; else why
    // not, in words.
    virtual QString close() = 0;
};

// Makes the device each library call opens; tests put a fake in place.
std::function<std::unique_ptr<LabelDevice>()>& labelDeviceFactory();

class LabelLibrary : public QObject {
    Q_OBJECT
public:
    // nSertype: 4 Argox, 5 Godex, 7 TSC; the other kinds have no library.
    explicit LabelLibrary(int kind);
    ~LabelLibrary() override;
    // The functions of the kind's library, as globals of the program.
    QStringList functions() const;
    void install(ScriptHost& host);
    // A call of the program: the function's name and its arguments.
    Q_INVOKABLE QVariant call(const QString& function, const QVariantList& args);

private:
    void send(const QByteArray& bytes);
    // Ends the device's job; a job that did not reach the printer is told to the
    // clerk. False then.
    bool closeDevice();
    QVariant picture(const QString& function, const QVariantList& args);
    int kind_;
    std::unique_ptr<LabelDevice> device_;
};

// The program's own label printing through the report engine: each goods of the
// range as many times as the count asks, in a label layout, to the printer (1) or
// the preview (2). The barcode label program calls it as `printer.print(...)`.
class QtLabelPrinter : public QObject {
    Q_OBJECT
public:
    QtLabelPrinter(db::DataSession& session, db::Cursor& goods, int copies);
    // The number of labels printed.
    Q_INVOKABLE int print(const QString& layout, int mode = 1);

private:
    db::DataSession& session_;
    db::Cursor& goods_;
    int copies_;
};

}  // namespace zv::partners
