// A touch panel's buttons draw their name and price themselves: what a page turn
// puts on them is what shows, in their colour and font, and filling a full panel
// lays nothing out again.
#include "modules/orderentry/panels.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>

namespace zv::test {

using orderentry::Panel;
using orderentry::PanelButton;

namespace {

// The part of `area` of the button's picture drawn in `ink`.
int inkIn(PanelButton* b, const QRect& area, const QColor& ink) {
    const QImage shot = b->grab().toImage();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(shot.pixel(x, y)) == ink) ++n;
    return n;
}

// Counts the layout requests a widget is sent.
struct LayoutRequests : QObject {
    int seen = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) ++seen;
        return false;
    }
};

}  // namespace

class PanelButtonTest : public RuntimeTest {};

TEST_F(PanelButtonTest, NameAndPriceAreDrawnWhereTheyBelongInTheButtonsInk) {
    Panel panel("goodctn", "gbtn", 4, 2, true, nullptr);
    panel.resize(300, 200);
    PanelButton* b = panel.button(1);
    b->show();
    panel.show();
    QApplication::processEvents();
    const QColor ink(0, 0, 255);
    b->setColors(ink.red() + 256 * ink.green() + 65536 * ink.blue(), 0xffffff);
    const QRect top(0, 0, b->width(), b->height() / 2),
        bottomRight(b->width() / 2, b->height() * 3 / 4, b->width() / 2, b->height() / 4);
    EXPECT_EQ(inkIn(b, QRect(QPoint(0, 0), b->size()), ink), 0) << "an empty button shows no text";

    b->setCaption(QStringLiteral("雞腿便當加大"));
    EXPECT_GT(inkIn(b, top, ink), 20) << "the name";
    EXPECT_EQ(inkIn(b, bottomRight, ink), 0) << "no price yet";
    b->setPrice(Decimal(120), 2);
    EXPECT_EQ(b->priceText(), "NT$120.00");
    EXPECT_GT(inkIn(b, bottomRight, ink), 10) << "the price at the bottom right";

    // A name longer than a line wraps inside the button instead of running past it.
    b->setCaption(QStringLiteral("雞腿便當加大加大加大加大加大加大加大"));
    const int wrapped = inkIn(b, top, ink);
    EXPECT_GT(wrapped, 20);
    const QRect outside(0, 0, 3, b->height());
    EXPECT_EQ(inkIn(b, outside, ink), 0) << "cut at its edge";
    b->setCaption(QStringLiteral("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"));
    EXPECT_GT(inkIn(b, top, ink), 20);
    const QImage shot = b->grab().toImage();
    int tinted = 0;  // any trace of the blue ink between the button's edge and its texts
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < 4; ++x) tinted += qBlue(shot.pixel(x, y)) - qRed(shot.pixel(x, y)) > 40;
    EXPECT_EQ(tinted, 0) << "a word longer than the button is cut at its edge too";

    b->clear(0xffffff);
    EXPECT_TRUE(b->caption().isEmpty() && b->priceText().isEmpty());
}

// A name of more lines than its area holds is cut at the area: nothing of it runs
// into the price line below it or into the button's margin above it.
TEST_F(PanelButtonTest, ANameTallerThanItsAreaIsCutAboveThePriceLine) {
    Panel panel("goodctn", "gbtn", 1, 1, true, nullptr);
    panel.resize(100, 80);
    PanelButton* b = panel.button(1);
    const QColor ink(0, 0, 255);
    b->setColors(ink.red() + 256 * ink.green() + 65536 * ink.blue(), 0xffffff);
    b->show();
    panel.show();
    QApplication::processEvents();
    b->setCaption(QStringLiteral("雞腿便當加大加大加大加大加大加大加大雞腿便當加大加大加大加大加大加大加大"));
    const int priceLine = QFontMetrics(b->font()).height();
    const QRect below(0, b->height() - 4 - priceLine, b->width(), 4 + priceLine), above(0, 0, b->width(), 4);
    EXPECT_GT(inkIn(b, QRect(QPoint(0, 0), b->size()), ink), 20) << "the name's middle lines show";
    EXPECT_EQ(inkIn(b, below, ink), 0);
    EXPECT_EQ(inkIn(b, above, ink), 0);
}

// The rows of the button's picture that hold some `ink`.
int inkRows(PanelButton* b, const QColor& ink) {
    const QImage shot = b->grab().toImage();
    int rows = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (QColor(shot.pixel(x, y)) == ink) {
                ++rows;
                break;
            }
    return rows;
}

// A page turned back to draws its texts from layouts made before, shared by every
// button: each button still shows a text at its own width and in its own font.
TEST_F(PanelButtonTest, ATextShownBeforeIsDrawnAtEachButtonsOwnWidthAndFont) {
    Panel narrow("goodctn", "nbtn", 1, 1, true, nullptr), wide("goodctn", "wbtn", 1, 1, true, nullptr);
    narrow.resize(90, 140);
    wide.resize(420, 140);
    const QColor ink(0, 0, 255);
    PanelButton* n = narrow.button(1);
    PanelButton* w = wide.button(1);
    for (PanelButton* b : {n, w}) {
        b->setColors(ink.red() + 256 * ink.green() + 65536 * ink.blue(), 0xffffff);
        b->show();
    }
    narrow.show();
    wide.show();
    QApplication::processEvents();

    const QString name = QStringLiteral("紅燒牛肉麵加蛋加麵");
    n->setCaption(name);
    const QImage first = n->grab().toImage();
    w->setCaption(name);
    EXPECT_GT(inkRows(n, ink), inkRows(w, ink) * 3 / 2) << "the narrow button wraps the name, the wide one does not";
    n->setCaption(QStringLiteral("排骨飯"));
    n->setCaption(name);
    EXPECT_EQ(n->grab().toImage(), first) << "back on the name, the narrow button draws it as the first time";

    const int small = inkRows(w, ink);
    w->setFontText(w->textFamily() + ",24,");
    EXPECT_GT(inkRows(w, ink), small) << "the name in the button's new font";
    w->setFontText(w->textFamily() + "," + QString::number(n->font().pointSize()) + ",");
    EXPECT_EQ(inkRows(w, ink), small);
}

TEST_F(PanelButtonTest, FillingAFullPanelAgainLaysNothingOut) {
    Panel panel("goodctn", "gbtn", 20, 5, true, nullptr);
    panel.resize(800, 500);
    for (int i = 1; i <= panel.count(); ++i) {
        panel.button(i)->setCaption(QString("品%1").arg(i));
        panel.button(i)->setPrice(Decimal(i), 2);
        panel.button(i)->show();
    }
    panel.show();
    QApplication::processEvents();
    QApplication::processEvents();
    LayoutRequests requests;
    panel.installEventFilter(&requests);
    for (int i = 1; i <= panel.count(); ++i) {
        panel.button(i)->installEventFilter(&requests);
        panel.button(i)->setCaption(QString("下一頁的品名%1").arg(i));
        panel.button(i)->setPrice(Decimal(1000 + i), 2);
    }
    QApplication::processEvents();
    EXPECT_EQ(requests.seen, 0);
    EXPECT_EQ(panel.button(7)->caption(), QStringLiteral("下一頁的品名7"));
}

}  // namespace zv::test
