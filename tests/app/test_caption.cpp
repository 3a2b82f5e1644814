// The panel's captions look as the text layout draws them, whichever way they were
// laid out: the same size and the same pixels, at whole and at fractional places.
#include "app/caption.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

using namespace zv;

namespace {

QFont fontOf(int points, bool bold, QFont::HintingPreference hinting) {
    QFont f = QApplication::font();
    f.setFamilies({QStringLiteral("Noto Sans CJK TC")});
    f.setPointSize(points);
    f.setBold(bold);
    f.setHintingPreference(hinting);
    return f;
}

template <class Draw>
QImage drawn(Draw draw) {
    QImage image(420, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(0x1f, 0x3b, 0x57));
    draw(p);
    p.end();
    return image;
}

}  // namespace

TEST(Caption, DrawsWhatTheTextLayoutDraws) {
    struct Case {
        const char* text;
        int points;
        bool bold;
        QFont::HintingPreference hinting;
        bool direct;  // laid out a glyph a character
    };
    const Case cases[] = {
        {"預約租車管理系統", 11, false, QFont::PreferVerticalHinting, true},
        {"預約管理", 12, true, QFont::PreferVerticalHinting, true},
        {"汽車租賃管理系統", 22, true, QFont::PreferVerticalHinting, true},
        {"期間收  支  帳列印", 11, false, QFont::PreferVerticalHinting, true},
        {"客戶　資料 ", 11, false, QFont::PreferNoHinting, true},             // trailing blank, ideographic space
        {"軟體版本:V06.00", 11, false, QFont::PreferVerticalHinting, false},  // Latin: kerned by the layout
        {"車輛，出租", 11, false, QFont::PreferVerticalHinting, false},       // punctuation: regional forms
        {"預約租車管理系統", 11, false, QFont::PreferFullHinting, false},     // hinted advances
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const QFont font = fontOf(c.points, c.bold, c.hinting);
        app::Caption caption;
        caption.set(text, font);
        EXPECT_EQ(caption.direct(), c.direct);
        QStaticText reference(text);
        reference.setTextFormat(Qt::PlainText);
        reference.prepare(QTransform(), font);
        EXPECT_NEAR(caption.size().width(), reference.size().width(), 1e-6);
        EXPECT_NEAR(caption.size().height(), reference.size().height(), 1e-6);
        for (const QPointF at : {QPointF(0, 0), QPointF(7.3, 2.5), QPointF(11.75, 3)}) {
            const QImage ours = drawn([&](QPainter& p) { caption.drawAt(p, at); });
            const QImage layout = drawn([&](QPainter& p) {
                p.setFont(font);
                p.drawStaticText(at, reference);
            });
            EXPECT_TRUE(ours == layout) << "at " << at.x() << "," << at.y();
        }
    }
}

// A caption given another text or font is laid out again; an empty one draws nothing.
TEST(Caption, IsLaidOutAgainForAnotherTextOrFont) {
    app::Caption caption;
    const QFont small = fontOf(11, false, QFont::PreferVerticalHinting);
    caption.set(QStringLiteral("預約"), small);
    const QSizeF two = caption.size();
    caption.set(QStringLiteral("預約租車"), small);
    EXPECT_GT(caption.size().width(), two.width() * 1.9);
    caption.set(QStringLiteral("預約租車"), fontOf(22, true, QFont::PreferVerticalHinting));
    EXPECT_GT(caption.size().height(), two.height() * 1.5);
    caption.set(QString(), small);
    EXPECT_EQ(caption.size(), QSizeF());
    const QImage blank = drawn([](QPainter&) {});
    EXPECT_TRUE(drawn([&](QPainter& p) { caption.draw(p, QRect(0, 0, 400, 40), true); }) == blank);
}
