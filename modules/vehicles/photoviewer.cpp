/*
 * Shows one picture enlarged, with its path box bound to a field of the caller's record, and
 * registers that window under three picker names. The three factories differ only in how they
 * bring their arguments into the constructor's order of mode, field and path. A refresh of the
 * inner form also updates the notice under the picture.
 */
#include "photoviewer.h"

#include "framework/controls/imagefield.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/pickparts.h"
#include "framework/controls/stdforms.h"

#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::vehicles {

namespace {

class PhotoViewer : public fw::PickWindow {
public:
    PhotoViewer(int mode, const QString& field, const QString& path, QWidget* parent)
        : PickWindow("goodspg", QStringLiteral("圖片放大檢視視窗"), false, parent) {
        openingStep = false;  // the viewer runs no adjust program and logs no opening
        fw::StdForm* f = form();
        f->setCondflag(mode);
        auto* layout = new QVBoxLayout(form1());
        picture_ = new fw::GetImage(form1());
        picture_->image1()->setMinimumSize(640, 480);
        // Proportional display is on when the setting reads "0" and off otherwise.
        picture_->setProportional(sysmark::picturesProportional() == "0");
        layout->addWidget(picture_, 1);
        notice_ = new QLabel(form1());
        notice_->setObjectName("Label1");
        layout->addWidget(notice_);
        layout->addLayout(fw::closeRow(form1(), this, [this] {
            // The window finishes only when the focused input commits; otherwise it stays open.
            if (fw::commitFocusedInput(form())) finish();
        }));
        fw::BoundLineEdit* box = picture_->getkey1()->text1();
        box->setText(path);
        // A blank field name leaves the box unbound, showing just the path passed in.
        if (!field.trimmed().isEmpty()) box->setControlSource(field.trimmed());
        box->setInputAllowed(f->inputAllowed());
        // Leaving the box refreshes the form, and the form's refreshed signal in turn leads to
        // tell().
        connect(box, &QLineEdit::editingFinished, f, [f] { f->refresh(); });
        // After the picture field has shown the picture again.
        connect(f, &fw::StdForm::refreshed, this, [this] { tell(); });
        f->refresh();
        tell();
    }
    // The answer stays empty because a changed path goes back through the bound field.
    QVariant answer() const override { return {}; }

private:
    // A path that names no readable picture leaves the frame empty and says so.
    void tell() {
        const QString path = picture_->getkey1()->text1()->text().trimmed();
        // An empty path counts as no picture rather than a missing one, so it gives no notice.
        const bool missing = !path.isEmpty() && picture_->image1()->pixmap().isNull();
        notice_->setText(missing ? QStringLiteral("找不到或無法讀取圖片檔: ") + path : QString());
    }

    fw::GetImage* picture_;
    QLabel* notice_;
};

// An argument left out arrives as an invalid QVariant and gives kIdle.
int modeOf(const QVariant& v) { return v.canConvert<int>() && v.isValid() ? v.toInt() : fw::kIdle; }

}  // namespace

void registerPhotoViewers() {
    fw::registerPicker("showphoto", [](const QVariantList& a, QWidget* parent) -> std::unique_ptr<fw::PickWindow> {
        // No path is passed here, so the box depends on its binding for the text.
        return std::make_unique<PhotoViewer>(modeOf(a.value(0)), a.value(1).toString(), QString(), parent);
    });
    fw::registerPicker("goodspg", [](const QVariantList& a, QWidget* parent) -> std::unique_ptr<fw::PickWindow> {
        return std::make_unique<PhotoViewer>(modeOf(a.value(2)), a.value(0).toString(), a.value(1).toString(), parent);
    });
    fw::registerPicker("photospg", [](const QVariantList& a, QWidget* parent) -> std::unique_ptr<fw::PickWindow> {
        return std::make_unique<PhotoViewer>(modeOf(a.value(0)), a.value(1).toString(), a.value(2).toString(), parent);
    });
}

}  // namespace zv::vehicles
