#include "framework/controls/icons.h"

#include "services/runtime.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

namespace zv::fw {

namespace {

// Button pictures decoded once per program and shared by every button that shows
// them; a null icon stands for a file that is not there.
const QIcon& pictureOf(const QString& path) {
    static QHash<QString, QIcon> pictures;
    auto it = pictures.constFind(path);
    if (it == pictures.constEnd()) {
        const QPixmap decoded = QFileInfo::exists(path) ? QPixmap(path) : QPixmap();
        it = pictures.insert(path, decoded.isNull() ? QIcon() : QIcon(decoded));
    }
    return *it;
}

// An icon drawn at the sizes buttons ask for, on a square of 32 units.
QIcon drawnIcon(void (*draw)(QPainter&)) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        draw(p);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// A wall calendar leaf: a red band with two rings over a white page of days.
void drawCalendar(QPainter& p) {
    const QColor ink(70, 70, 70);
    p.setPen(QPen(ink, 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3.5, 5.5, 25, 23), 2.5, 2.5);
    QPainterPath band;
    band.addRoundedRect(QRectF(3.5, 5.5, 25, 7), 2.5, 2.5);
    band.addRect(QRectF(3.5, 9.5, 25, 3));
    p.fillPath(band.simplified(), QColor(205, 45, 45));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3.5, 5.5, 25, 23), 2.5, 2.5);
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 3), QPointF(10, 8));
    p.drawLine(QPointF(22, 3), QPointF(22, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) p.drawRect(QRectF(6.5 + c * 5.2, 15 + r * 4.3, 3, 2.6));
}

// A clock face with its hands at ten past ten.
void drawClock(QPainter& p) {
    const QColor ink(50, 50, 50);
    p.setPen(QPen(QColor(40, 90, 170), 2.4));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int h = 0; h < 12; h += 3) {
        p.save();
        p.translate(16, 16);
        p.rotate(h * 30);
        p.drawLine(QPointF(0, -10.5), QPointF(0, -8.5));
        p.restore();
    }
    p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(10.5, 12.5));  // hours
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(22, 8.5));  // minutes
    p.setBrush(ink);
    p.drawEllipse(QPointF(16, 16), 1.5, 1.5);
}

// A car seen from the side, white on a blue tile.
void drawProgram(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 170));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    QPainterPath body;
    body.moveTo(4, 22);
    body.lineTo(4, 17);
    body.quadTo(4, 15, 7, 15);
    body.lineTo(10, 10);
    body.quadTo(11, 8.5, 13, 8.5);
    body.lineTo(20, 8.5);
    body.quadTo(22, 8.5, 23, 10);
    body.lineTo(26, 15);
    body.quadTo(28, 15.2, 28, 17);
    body.lineTo(28, 22);
    body.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(body);
    p.setBrush(QColor(30, 90, 170));
    p.drawRect(QRectF(11.5, 10.5, 4, 4.5));  // the windows
    p.drawRect(QRectF(17, 10.5, 4.5, 4.5));
    for (qreal x : {10.0, 22.0}) {  // the wheels
        p.setBrush(QColor(30, 90, 170));
        p.drawEllipse(QPointF(x, 22), 3.6, 3.6);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(x, 22), 2.4, 2.4);
    }
}

}  // namespace

QIcon programIcon() {
    static const QIcon icon = drawnIcon(&drawProgram);
    return icon;
}

QIcon calendarIcon() {
    static const QIcon icon = drawnIcon(&drawCalendar);
    return icon;
}

QIcon clockIcon() {
    static const QIcon icon = drawnIcon(&drawClock);
    return icon;
}

QIcon barIcon(const QString& picture, QStyle::StandardPixmap fallback, const QWidget* w) {
    const QIcon& icon = pictureOf(Runtime::instance().path("jpg/" + picture));
    if (!icon.isNull()) return icon;
    // The style decodes its picture files again at every call: each is kept once
    // per style and picture, as the pictures of the folder are.
    static QHash<std::pair<QString, int>, QIcon> standard;
    const std::pair key{w->style()->name(), int(fallback)};
    auto it = standard.constFind(key);
    if (it == standard.constEnd()) it = standard.insert(key, w->style()->standardIcon(fallback));
    return *it;
}

QIcon barIcon(const QString& picture, const QIcon& drawn) {
    const QIcon& icon = pictureOf(Runtime::instance().path("jpg/" + picture));
    return icon.isNull() ? drawn : icon;
}

QToolButton* pictureButton(QWidget* parent, const QString& name, const char* picture, QStyle::StandardPixmap fallback) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(barIcon(picture, fallback, parent));
    b->setIconSize(QSize(24, 24));
    b->setMinimumSize(48, 34);
    return b;
}

}  // namespace zv::fw
