#pragma once
#include <QIcon>
#include <QStyle>

class QToolButton;

namespace zv::fw {
// A button picture of folder jpg, or the style's own when the file is missing.
QIcon barIcon(const QString& picture, QStyle::StandardPixmap fallback, const QWidget* w);
// A button picture of folder jpg, or a picture the program draws when it is missing.
QIcon barIcon(const QString& picture, const QIcon& drawn);
// A picture button of a pick window (OK, cancel, ...), with that picture.
QToolButton* pictureButton(QWidget* parent, const QString& name, const char* picture, QStyle::StandardPixmap fallback);
// The pictures of the calendar buttons beside date boxes and of the clock buttons
// beside time boxes, drawn by the program (no style has either).
QIcon calendarIcon();
QIcon clockIcon();
// The program's own picture, in its windows' title bars: a car on a blue tile.
QIcon programIcon();
}  // namespace zv::fw
