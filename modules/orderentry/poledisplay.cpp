/*
 * Builds the byte rows of a customer pole display and sends them over a serial port. poleRows
 * formats the figures of a line, lays them out by writer, form and layout, and converts the text
 * to Big5 first where it must be cut, because a row's width counts bytes and not characters. The
 * cutting helpers put a blank where a cut would leave half a character. writePole takes the
 * finished rows with a device name, such as poleDevice gives, and opens and closes the port around
 * that one write.
 */
#include "poledisplay.h"

#include "services/text.h"

#include <QSerialPort>

namespace zv::orderentry {

namespace {

QByteArray big5(const QString& s) { return text::toCp950(s); }
QByteArray blanks(int n) { return QByteArray(qMax(0, n), ' '); }

// The byte length of the head of at most k positions that ends on a character boundary.
int headOnBoundary(const QByteArray& b, int k) {
    // A byte from 0x81 up opens a two-byte character if another byte follows; a lone one at the
    // end counts as one. With k = 3 and two full-width characters (4 bytes) the loop stops at 2,
    // as 2 + 2 > 3.
    int i = 0;
    while (i < b.size()) {
        const int w = uchar(b[i]) >= 0x81 && i + 1 < b.size() ? 2 : 1;
        if (i + w > k) break;
        i += w;
    }
    return i;
}

// The first k positions, a cut character's half left as a blank.
QByteArray head(const QByteArray& b, int k) {
    const int n = headOnBoundary(b, k);
    // A text shorter than k keeps its own length; blanks only make up for a cut character: k = 3
    // over 4 bytes gives 2 bytes and 1 blank.
    return b.left(n) + blanks(qMin(k, int(b.size())) - n);
}

// The width is a minimum: a longer number is not cut here.
QString number(const Decimal& v, int width, int decimals) { return v.toString(decimals).rightJustified(width, ' '); }

}  // namespace

int poleWidth(const QString& setting) {
    // toInt gives 0 for text that is no number, so that falls back to 30 too, as does a negative
    // width.
    const int n = setting.trimmed().toInt();
    return n > 0 ? n : 30;
}

QString fullWidth(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        // The blank is handled apart because its full-width form is 0x3000, while 0x21 to 0x7e
        // shift by a fixed 0xfee0: "X" (0x58) becomes 0xff38.
        if (u == ' ') out += QChar(0x3000);
        else if (u >= 0x21 && u <= 0x7e) out += QChar(u + 0xfee0);
        else out += c;
    }
    return out;
}

// k blanks are added before the cut, so even an empty input gives exactly k bytes. Full-width
// blanks are other bytes and survive the trims, which keeps the padding inside full-width rows.
QByteArray fitted(const QByteArray& bytes, int k) {
    int from = 0, to = int(bytes.size());
    while (from < to && bytes[from] == ' ') ++from;
    while (to > from && bytes[to - 1] == ' ') --to;
    // A blank is never the second byte of a Big5 character, so the trims cut none.
    return head(bytes.mid(from, to - from) + blanks(k), k);
}

QVector<QByteArray> poleRows(PoleWriter writer, const PoleLine& line, const PoleLayout& lay) {
    int n = lay.width;
    if (lay.priceForm && (writer == PoleWriter::LocalGoods || writer == PoleWriter::Catalogue)) n = 20;
    const QString q = number(line.qty, 5, lay.qtyDecimals);
    const QString a = number(line.amount, 7, lay.amountDecimals);
    const QString t14 = number(line.total, 14, lay.amountDecimals).trimmed();
    const QString t7 = number(line.total, 7, lay.amountDecimals).trimmed();
    const bool goods = writer == PoleWriter::Goods;

    if (lay.priceForm) {
        const QString at = a.trimmed();
        // The label takes 6 positions and the amount ends at the right edge: n = 20 and "120" give
        // 20 - 6 - 3 = 11 blanks between them.
        const QByteArray price = big5("PRICE:" + QString(qMax(0, n - 6 - int(at.size())), ' ') + at);
        auto totalRow = [&](int k) { return big5("TOTAL:" + QString(qMax(0, k - 6 - int(t14.size())), ' ') + t14); };
        switch (writer) {
        case PoleWriter::LocalGoods: return {fitted(price, n), fitted(totalRow(n), n)};
        case PoleWriter::Catalogue: return {price, totalRow(n)};
        case PoleWriter::Menu:
            if (lay.layout == '1') return {price, totalRow(n / 2)};
            // The added blanks bring the two rows to 4n positions, as many as the goods rows of
            // this layout take.
            if (lay.layout == '2') return {price, totalRow(n) + blanks(2 * n)};
            return {price, totalRow(n)};
        case PoleWriter::Goods:
            if (lay.layout == '0') return {fitted(price, n), fitted(totalRow(n), n)};
            if (lay.layout == '1') return {fitted(price, n), fitted(totalRow(n / 2), n / 2)};
            if (lay.layout == '2') return {price + blanks(n), blanks(n), fitted(totalRow(n), n)};
            return {};
        }
    }

    if (lay.layout == '0') {
        // "X", five positions of quantity, a blank and seven of amount make 14, so n = 30 leaves
        // 16 for the name. head does not fill a shorter name; the name's own trailing blanks hold
        // the columns in place.
        const QByteArray row1 = head(big5(line.name), n - 14) + big5("X" + q + " " + a);
        const QByteArray row2 = big5(QStringLiteral("小計:")) + blanks(n - 5 - int(t14.size())) + big5(t14);
        return {fitted(row1, n), fitted(row2, n)};
    }
    // A row holds n / 2 full-width characters, of which "X", quantity and amount use 13: n = 30
    // gives 15 - 13 = 2 blanks between.
    const QByteArray qtyText = big5(fullWidth("X" + q + QString(qMax(0, n / 2 - 13), ' ') + a));
    const QByteArray subtotal =
        big5(QStringLiteral("小計：") + fullWidth(QString(qMax(0, n / 2 - 3 - int(t7.size())), ' ') + t7));
    const bool menu = writer == PoleWriter::Menu || writer == PoleWriter::Catalogue;
    const QByteArray menuName = head(big5(fullWidth(line.name + QString(n, ' '))), n);
    if (lay.layout == '1') {
        if (menu) return {fitted(menuName, n), fitted(qtyText, n), fitted(subtotal, n)};
        // The quantity is joined on before the split into rows, so it follows a short name at
        // once, whereas menuName is filled to a whole row.
        const QByteArray joined = fitted(head(big5(fullWidth(line.name)), n) + qtyText, 2 * n);
        return {joined.left(n), joined.mid(n, n), fitted(subtotal, n)};
    }
    if (lay.layout == '2' && writer != PoleWriter::LocalGoods && writer != PoleWriter::Catalogue) {
        if (!goods) return {fitted(menuName, 2 * n), fitted(qtyText, n), fitted(subtotal, n)};
        const QByteArray joined = fitted(head(big5(fullWidth(line.name)), 2 * n) + qtyText, 3 * n);
        return {joined.left(2 * n), joined.mid(2 * n, n), fitted(subtotal, n)};
    }
    // With no rows, writePole leaves the port untouched and answers true.
    return {};
}

// Numbers below 1 also give /dev/ttyS0.
QString poleDevice(int port) { return QStringLiteral("/dev/ttyS%1").arg(qMax(0, port - 1)); }

QString poleDevice(int port, const QString& namedDevice) { return namedDevice.isEmpty() ? poleDevice(port) : namedDevice; }

QSerialPort* newPolePort(QObject* parent) {
    auto* port = new QSerialPort(parent);
    port->setObjectName("zvmscom");
    port->setBaudRate(QSerialPort::Baud9600);
    return port;
}

namespace {

bool openOn(QSerialPort& port, const QString& device) {
    // open() fails on a port that is already open.
    if (port.isOpen()) port.close();
    port.setPortName(device);
    return port.open(QIODevice::WriteOnly);
}

}  // namespace

bool writePole(QSerialPort& port, const QString& device, const QVector<QByteArray>& rows) {
    if (rows.isEmpty()) return true;
    const QSerialPort::FlowControl kept = port.flowControl();
    port.setFlowControl(QSerialPort::NoFlowControl);
    bool ok = openOn(port, device);
    auto send = [&](const QByteArray& bytes) {
        // After a first failure, a failed opening included, the later sends write nothing. Each
        // piece may block the caller for up to 2 seconds.
        ok = ok && port.write(bytes) == bytes.size() && (port.bytesToWrite() == 0 || port.waitForBytesWritten(2000));
    };
    send(QByteArray(1, '\x0c'));
    for (const QByteArray& r : rows) send(r);
    if (port.isOpen()) port.close();
    port.setFlowControl(kept);
    return ok;
}

bool testOpenPole(QSerialPort& port, const QString& device) {
    const bool ok = openOn(port, device);
    if (port.isOpen()) port.close();
    return ok;
}

}  // namespace zv::orderentry
