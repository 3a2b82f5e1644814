#pragma once
#include <QIcon>
#include <QStyle>

namespace zv::fw {
// A button picture of folder jpg, or the style's own when the file is missing.
QIcon barIcon(const QString& picture, QStyle::StandardPixmap fallback, const QWidget* w);
}  // namespace zv::fw
