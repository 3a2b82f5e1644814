#pragma once
// A finger on a touch surface: pressed and lifted at its corner.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace zv::test {

inline void fingerOn(QWidget* surface) {
    const QPointF at(2, 2);
    QMouseEvent down(QEvent::MouseButtonPress, at, surface->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, surface->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &down);
    QApplication::sendEvent(surface, &up);
}

}  // namespace zv::test
