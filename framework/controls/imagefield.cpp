/*
 * Shows the picture whose path stands in a text box, and lets the user choose another file. The
 * box's text is the only record of the picture: showImage reads it afresh after a pick, when the
 * form signals refreshed, and when the scaling mode changes. A double-click opens the window named
 * by pphotoform, if one is set.
 */
#include "framework/controls/imagefield.h"

#include "framework/controls/guard.h"
#include "framework/controls/pickers.h"

#include "framework/controls/controls.h"
#include "framework/controls/icons.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/stdforms.h"

#include "services/interaction.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace zv::fw {

QString choosePicture(QWidget* parent, const QString& type) {
    QFileDialog d(parent);
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setWindowTitle(QStringLiteral("請選一張圖形檔:"));
    d.setLabelText(QFileDialog::Accept, QStringLiteral("選擇"));
    const QString ext = type.toLower();
    // Lists both cases for file systems that tell them apart: "JPG" gives "JPG (*.jpg *.JPG)".
    d.setNameFilter(QString("%1 (*.%2 *.%3)").arg(type.toUpper(), ext, type.toUpper()));
    // An empty result means that nothing was chosen; pick() then leaves the box as it is.
    if (Interaction::current().exec(d, "getpict") != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return QFileInfo(d.selectedFiles().first()).absoluteFilePath();
}

void showPicture(QLabel* label, const QPixmap& picture, bool proportional) {
    if (picture.isNull()) {
        label->clear();
        return;
    }
    // Stretched, the label scales the picture itself at any size. Proportional, the picture is
    // scaled once to the label's present size: 800 by 400 in a label of 160 by 120 becomes 160 by
    // 80.
    label->setScaledContents(!proportional);
    label->setPixmap(proportional ? picture.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation) : picture);
}

GetImage::GetImage(QWidget* parent, const QString& name)
    : QWidget(parent),
      image_(new QLabel(this)),
      getkey_(new GetKey(this, "Getkey1", zhEn(QStringLiteral("照片檔名"), "ImagePath"))),
      button_(new SCmdBtn(this, "Scmdbtn1", QString())) {
    setObjectName(name);
    image_->setObjectName("Image1");
    image_->setFrameShape(QFrame::Box);
    image_->setMinimumSize(160, 120);
    image_->setAlignment(Qt::AlignCenter);
    // The picture takes no clicks: a double-click goes to the window's own handler.
    // (Not disabled: a disabled label draws its picture greyed out.)
    image_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Blanks count as no path, because showImage trims the text.
    getkey_->text1()->setText(QString(40, ' '));
    button_->setIcon(barIcon("getimage.bmp", QStyle::SP_DirOpenIcon, this));
    onAction(button_, &QPushButton::clicked, this, [this] { pick(); });
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(image_, 0, 0, 1, 2);
    layout->addWidget(getkey_, 1, 0);
    layout->addWidget(button_, 1, 1);
    if (StdForm* f = formOf(this)) connect(f, &StdForm::refreshed, this, &GetImage::showImage);
    showImage();
}

void GetImage::setProportional(bool on) {
    proportional_ = on;
    showImage();
}

void GetImage::showImage() {
    const QString path = getkey_->text1()->text().trimmed();
    // A file that is missing or cannot be decoded gives a null pixmap, and showPicture then clears
    // the label.
    showPicture(image_, path.isEmpty() ? QPixmap() : QPixmap(Runtime::instance().path(path)), proportional_);
}

void GetImage::pick() {
    if (!inputAllowedFor(this)) return;
    const QString file = choosePicture(this, "JPG");
    if (!file.isEmpty()) {
        getkey_->text1()->setText(file);
        // Set after setText, because a Qt line edit clears its modified flag there, and before
        // commit, so that the choice counts as an edit.
        getkey_->text1()->setModified(true);
        getkey_->text1()->commit();
        showImage();
    }
    // Runs after a cancelled choice too, but not when input was refused above.
    if (StdForm* f = formOf(this)) f->refresh();
}

void GetImage::mouseDoubleClickEvent(QMouseEvent* e) {
    QWidget::mouseDoubleClickEvent(e);
    StdForm* f = formOf(this);
    if (pphotoform.isEmpty() || !f) return;
    // Hands over the form's mode and the control source of the path box, not the path itself.
    runPick(pphotoform, {f->condflag(), getkey_->text1()->controlSource()}, this);
    f->refresh();
}

void GetImage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Only a proportional picture was scaled for the old size; a stretched one follows the label
    // by itself.
    if (proportional_) showImage();
}

}  // namespace zv::fw
