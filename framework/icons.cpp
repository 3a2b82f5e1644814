#include "icons.h"

#include "services/runtime.h"

#include <QFile>
#include <QToolButton>
#include <QWidget>

namespace zv::fw {

QIcon barIcon(const QString& picture, QStyle::StandardPixmap fallback, const QWidget* w) {
    const QString path = Runtime::instance().path("jpg/" + picture);
    if (QFile::exists(path)) return QIcon(path);
    return w->style()->standardIcon(fallback);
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
