// The pole display's rows in Big5 positions, and their bytes on a serial line: a
// pseudo-terminal stands for the display.
#include "modules/orderentry/poledisplay.h"
#include "services/text.h"
#include "tests/modules/orderentry/ptydisplay.h"

#include <QSerialPort>

#include <gtest/gtest.h>

namespace zv::test {

using namespace orderentry;

namespace {

// Expected rows are written as text and turned into code page 950 bytes here, because poleRows
// returns bytes and widths count positions: a Chinese or full-width character takes two, an ASCII
// one takes one. The row tests change one PoleLayout between calls of poleRows; the port test
// sends such rows through writePole and reads them back from the pseudo-terminal.
QByteArray big5(const QString& s) { return text::toCp950(s); }

// 牛肉麵 as its 40-position field holds it: 2 units for 250, an order of 263.
PoleLine beefNoodles() { return {QStringLiteral("牛肉麵") + QString(34, ' '), 2, 250, 263}; }

}  // namespace

TEST(PoleDisplayRows, NameFormLayoutsOfTheGoodsButtons) {
    PoleLayout lay;
    lay.layout = '0';
    // Both rows fill 30 positions: 6 for the name, 10 blanks and 14 for the quantity text; then 5
    // for the label, 22 blanks and 3 digits.
    EXPECT_EQ(poleRows(PoleWriter::Goods, beefNoodles(), lay),
              (QVector<QByteArray>{big5(QStringLiteral("牛肉麵") + QString(10, ' ') + "X    2     250"),
                                   big5(QStringLiteral("小計:") + QString(22, ' ') + "263")}));
    lay.layout = '1';
    const QByteArray qty = big5(QStringLiteral("Ｘ　　　　２　　　　　　２５０"));
    const QByteArray subtotal = big5(QStringLiteral("小計：　　　　　　　　　２６３"));
    ASSERT_EQ(qty.size(), 30);
    ASSERT_EQ(subtotal.size(), 30);
    EXPECT_EQ(poleRows(PoleWriter::Goods, beefNoodles(), lay),
              (QVector<QByteArray>{big5(QStringLiteral("牛肉麵") + QString(12, QChar(0x3000))), qty, subtotal}));
    // A short name runs the quantity text over into the second row.
    const QVector<QByteArray> shortName = poleRows(PoleWriter::Goods, {QStringLiteral("茶"), 2, 250, 263}, lay);
    // This name is not padded to its field as in beefNoodles, so the quantity starts at position
    // 2: 28 of its 30 bytes fit, and the last 2 open the next row.
    EXPECT_EQ(shortName[0], big5(QStringLiteral("茶")) + qty.left(28));
    EXPECT_EQ(shortName[1], qty.mid(28) + QByteArray(28, ' '));
    lay.layout = '2';
    const QVector<QByteArray> tall = poleRows(PoleWriter::Goods, beefNoodles(), lay);
    ASSERT_EQ(tall.size(), 3);
    // The name's entry is twice as long as the others, 60 bytes against 30.
    EXPECT_EQ(tall[0].size(), 60);
    EXPECT_EQ(tall[1], qty);
    lay.layout = '7';
    EXPECT_TRUE(poleRows(PoleWriter::Goods, beefNoodles(), lay).isEmpty()) << "an unknown layout sends nothing";
}

TEST(PoleDisplayRows, PriceFormWidthsAndCuts) {
    PoleLayout lay;
    lay.priceForm = true;
    lay.amountDecimals = 2;
    const PoleLine line{QStringLiteral("茶"), 1, 123, 129};
    EXPECT_EQ(poleRows(PoleWriter::LocalGoods, line, lay), (QVector<QByteArray>{"PRICE:        123.00", "TOTAL:        129.00"}));
    lay.layout = '1';
    // The price row is 30 wide (6 + 18 + 6), but the total row is only 15 (6 + 3 + 6).
    EXPECT_EQ(poleRows(PoleWriter::Goods, line, lay),
              (QVector<QByteArray>{"PRICE:" + QByteArray(18, ' ') + "123.00", "TOTAL:   129.00"}));
    lay.layout = '2';
    EXPECT_EQ(poleRows(PoleWriter::Goods, line, lay)[0].size(), 60);
    for (const auto& [setting, width] : {std::pair{"00", 30}, {"  ", 30}, {"20", 20}, {"", 30}})
        EXPECT_EQ(poleWidth(setting), width) << setting;
    // The leading blank is dropped first; the third position then falls on the first half of 牛,
    // which must not go out alone.
    EXPECT_EQ(fitted(big5(QStringLiteral(" ab牛 ")), 3), "ab ") << "a cut character leaves a blank";
    EXPECT_EQ(fitted(big5(QStringLiteral("　a")), 4), big5(QStringLiteral("　a "))) << "full-width blanks stay";
}

TEST(PoleDisplayPort, TheRowsGoOutAfterTheClearingCharacterAndThePortIsClosedAgain) {
    PtyDisplay display;
    ASSERT_FALSE(display.device.isEmpty());
    QSerialPort port;
    // Set before the write so that the check after it can tell a restored setting from the port's
    // default.
    port.setFlowControl(QSerialPort::HardwareControl);
    PoleLayout lay;
    lay.layout = '0';
    const QVector<QByteArray> rows = poleRows(PoleWriter::Goods, beefNoodles(), lay);
    ASSERT_TRUE(writePole(port, display.device, rows));
    EXPECT_EQ(display.received(), QByteArray(1, '\x0c') + rows[0] + rows[1]);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.flowControl(), QSerialPort::HardwareControl) << "flow control set back";
    EXPECT_TRUE(testOpenPole(port, display.device));
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(writePole(port, "/dev/no-such-display", rows));
    EXPECT_FALSE(testOpenPole(port, "/dev/no-such-display"));
}

}  // namespace zv::test
