#include "icons.h"

#include "services/runtime.h"

#include <QFile>
#include <QWidget>

namespace zv::fw {

QIcon barIcon(const QString& picture, QStyle::StandardPixmap fallback, const QWidget* w) {
    const QString path = Runtime::instance().path("jpg/" + picture);
    if (QFile::exists(path)) return QIcon(path);
    return w->style()->standardIcon(fallback);
}

}  // namespace zv::fw
