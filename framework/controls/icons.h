#pragma once
#include <QIcon>
#include <QStyle>

class QToolButton;

namespace zv::fw {
// A button picture of folder jpg, or the style's own when the file is missing.
QIcon barIcon(const QString& picture, QStyle::StandardPixmap fallback, const QWidget* w);
// A picture button of a pick window (OK, cancel, ...), with that picture.
QToolButton* pictureButton(QWidget* parent, const QString& name, const char* picture, QStyle::StandardPixmap fallback);
// The pictures of the calendar buttons beside date boxes and of the clock buttons
// beside time boxes, drawn by the program (no style has either).
QIcon calendarIcon();
QIcon clockIcon();
}  // namespace zv::fw
