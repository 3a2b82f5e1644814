#pragma once
// The customer pole display: the rows a goods or menu button shows, built in the
// positions of the Big5 code page (a full-width character takes two), and written to
// the display's serial port, which is held only for the one write.
#include "services/decimal.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class QObject;
class QSerialPort;

namespace zv::orderentry {

// Which button writes: the rows differ a little by class.
enum class PoleWriter { Goods, LocalGoods, Menu, Catalogue };

struct PoleLayout {
    QChar layout = '0';      // "0" compact, "1" full-width, "2" tall
    bool priceForm = false;  // any form setting but "0"
    int width = 30;          // positions of a row
    int qtyDecimals = 0;
    int amountDecimals = 0;
};

// What the display shows: the line's name (a name read from a table field keeps its
// trailing blanks), its quantity and amount, and the order total.
struct PoleLine {
    QString name;
    Decimal qty;
    Decimal amount;
    Decimal total;
};

// A width setting of two characters: blank or 0 is 30.
int poleWidth(const QString& setting);
// Every single-byte character in its full-width form, the blank included.
QString fullWidth(const QString& text);
// Bytes without their leading and trailing single-byte blanks, filled with blanks and
// cut to k positions; a cut inside a two-position character leaves a blank for its half.
QByteArray fitted(const QByteArray& bytes, int k);

// The rows to send after the clearing character, in order; none at all (not even
// the clearing) when the layout sends nothing.
QVector<QByteArray> poleRows(PoleWriter writer, const PoleLine& line, const PoleLayout& layout);

// Writes the rows through the serial control: with the port closed, the port is set
// and flow control switched off; the port is opened, the display cleared (character
// 12) and each row sent as it stands, then flow control is set back and the port
// closed. False (the port closed again) when the port cannot be opened or a send fails.
bool writePole(QSerialPort& port, const QString& device, const QVector<QByteArray>& rows);
// Opens the port and closes it again: whether the display can be written this time.
bool testOpenPole(QSerialPort& port, const QString& device);

// The device of a port number: 1 is the first serial port.
QString poleDevice(int port);
// The device a screen writes to: the one named in place of its port, else its port's.
QString poleDevice(int port, const QString& namedDevice);
// The serial control `zvmscom` a screen writes its pole display through.
QSerialPort* newPolePort(QObject* parent);

}  // namespace zv::orderentry
