/*
 * Shows the picture whose path a field of the caller's cursor holds, in a modal window with scroll
 * bars. The factory passes on the control source from its second argument; the constructor
 * resolves it through the form's session and loads the picture once.
 */
#include "framework/controls/photo.h"

#include "framework/controls/stdforms.h"

#include "services/db/cursor.h"
#include "services/runtime.h"

#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zv::fw {

namespace {

class ShowPhoto : public PickWindow {
public:
    ShowPhoto(const QString& source, QWidget* parent)
        : PickWindow("showphoto", QStringLiteral("圖片放大檢視視窗"), false, parent) {
        auto* layout = new QVBoxLayout(form1());
        auto* area = new QScrollArea(form1());
        area->setObjectName("Image1");
        auto* picture = new QLabel(area);
        picture->setAlignment(Qt::AlignCenter);
        // An empty path or unreadable file gives a null pixmap, so the window still opens, without
        // a picture.
        picture->setPixmap(QPixmap(pathIn(source)));
        area->setWidget(picture);
        area->setWidgetResizable(true);
        layout->addWidget(area);
        resize(800, 600);
    }
    QVariant answer() const override { return {}; }

private:
    // The path the field of the caller's cursor holds ("" when there is none).
    QString pathIn(const QString& source) const {
        // The source splits at its first dot: "goods.photo" is field photo of cursor goods.
        // Without a dot the field is empty and no path results.
        db::Cursor* c = form()->session().cursor(source.section('.', 0, 0));
        const QString field = source.section('.', 1);
        if (!c || field.isEmpty() || c->fieldIndex(field) < 0) return {};
        return Runtime::instance().path(c->text(field).trimmed());
    }
};

}  // namespace

std::unique_ptr<PickWindow> makeShowphoto(const QVariantList& args, QWidget* parent) {
    return std::make_unique<ShowPhoto>(args.value(1).toString(), parent);
}

}  // namespace zv::fw
