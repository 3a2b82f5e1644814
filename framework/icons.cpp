#include "icons.h"

#include "services/runtime.h"

#include <QFileInfo>
#include <QHash>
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

}  // namespace

QIcon barIcon(const QString& picture, QStyle::StandardPixmap fallback, const QWidget* w) {
    const QIcon& icon = pictureOf(Runtime::instance().path("jpg/" + picture));
    if (!icon.isNull()) return icon;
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
