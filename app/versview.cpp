/*
 * Builds the modal About window and carries out its few actions. The constructor does all the
 * layout and reads the picture, the version and the presence of the adjust file once, so later
 * changes show only in a new window. The links and buttons lead to openWeb(), openMail(), adjust()
 * and accept().
 */
#include "versview.h"

#include "framework/controls/adjustwindow.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/runtime.h"

#include <QDesktopServices>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace zv::app {

VersionWindow::VersionWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("versview");
    setWindowTitle(QStringLiteral("關於ZelvoraERP管理系統"));
    // With only the title hint given, the frame offers no close button; the window is left by the
    // Exit button or the Escape key.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    auto* picture = new QLabel(this);
    picture->setObjectName("Image1");
    const QString setup = Runtime::instance().path("jpg/setup01.bmp");
    if (QFile::exists(setup)) {
        picture->setPixmap(QPixmap(setup).scaled(420, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        picture->setText(QStringLiteral("Vantorel 汽車租賃管理系統"));
        picture->setStyleSheet("font-size: 20pt; font-weight: bold; color: #1f4e79; padding: 18px;");
    }
    // The "#" target only makes the label clickable: linkActivated then runs the given method,
    // which knows the real address. The text goes into rich text unescaped, so it must hold no
    // markup.
    auto link = [this](const QString& text, const QString& tip, void (VersionWindow::*action)()) {
        auto* l = new QLabel("<a href=\"#\">" + text + "</a>", this);
        l->setToolTip(tip);
        connect(l, &QLabel::linkActivated, this, action);
        return l;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Zelvora網站"),
                 link(kWebAddress, QStringLiteral("點此可連結ZelvoraERP全球資訊網"), &VersionWindow::openWeb));
    form->addRow(QStringLiteral("與我們聯絡"),
                 link(kMailAddress, QStringLiteral("點此可以email連絡Zelvora"), &VersionWindow::openMail));
    auto* name = new QLabel(QStringLiteral("ZelvoraVantorel管理系統[實用版]"), this);
    form->addRow(QStringLiteral("軟體名稱"), name);
    auto* version = new QLabel("Ver " + env().text("_xverno"), this);
    version->setObjectName("Version");
    form->addRow(QStringLiteral("版        序"), version);
    auto* exit = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("離開"), this);
    exit->setObjectName("Exit");
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    auto* adjustBtn = new QPushButton(QStringLiteral("調整"), this);
    adjustBtn->setObjectName("Adjust");
    // The button appears only in a program folder that holds sysinit.set; hidden, it takes no room
    // in the layout.
    adjustBtn->setVisible(QFile::exists(Runtime::instance().path("sysinit.set")));
    connect(adjustBtn, &QPushButton::clicked, this, &VersionWindow::adjust);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addLayout(form);
    layout->addWidget(adjustBtn);
    layout->addWidget(exit);
}

void VersionWindow::openWeb() {
    // A true result says only that the desktop accepted the address, so the message covers a
    // failed hand-over and not a page that does not load.
    if (!QDesktopServices::openUrl(QUrl(kWebAddress))) msgbox(QStringLiteral("W網路無法連接或網路未設定完成,請洽硬體管理人員"));
}

void VersionWindow::openMail() {
    // The constant is also the link's visible text, so the scheme is added only here.
    if (!QDesktopServices::openUrl(QUrl(QString("mailto:") + kMailAddress)))
        msgbox(QStringLiteral("W電子郵件服務程式未安裝完整,請洽硬體資訊人員"));
}

void VersionWindow::adjust() {
    fw::editAndCompile(Runtime::instance().path("prg/scr_versview.js"), QStringLiteral("S欄位名稱調整檔("), this);
}

}  // namespace zv::app
