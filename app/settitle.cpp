/*
 * Edits the company's title data in a modal dialog whose boxes are filled from environment
 * variables. One table drives both directions: the constructor makes a box per row, and confirming
 * writes box i back to the variable of row i. Cancelling writes nothing, while confirming sets the
 * variables, saves the settings file and closes the window once the save succeeds.
 */
#include "settitle.h"

#include "services/env.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "services/text.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv::app {

namespace {
struct Box {
    const char* label;
    const char* variable;
    int width;
};
// Row order fixes the numbering: the first row is Text1 and box(1), the last Text9 and box(9).
const Box kBoxes[] = {
    {"公司名稱", "_xtitle", 60},     {"公司地址", "_xaddress", 70}, {"英文名稱", "_xetitle", 70},
    {"英文地址", "_xeaddress1", 70}, {"", "_xeaddress2", 70},       {"公司電話", "_xtel", 30},
    {"傳真", "_xfax", 30},           {"電子信箱", "_xmail", 70},    {"公司網址 ", "_xip", 70},
};
}  // namespace

SetTitleWindow::SetTitleWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("stdforms");
    setWindowTitle(QStringLiteral("公司抬頭設定"));
    // With only the title hint beside CustomizeWindowHint, the title bar gets no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    auto* form = new QFormLayout;
    int n = 1;
    for (const Box& b : kBoxes) {
        auto* e = new QLineEdit(text::big5Cut(env().text(b.variable), b.width), this);
        e->setObjectName(QString("Text%1").arg(n++));
        // The minimum stops at 60 average characters, so a width of 70 asks for 60 and one of 30
        // stays 30.
        e->setMinimumWidth(e->fontMetrics().averageCharWidth() * std::min(b.width, 60));
        form->addRow(QString::fromUtf8(b.label), e);
        boxes_ << e;
    }
    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName("Command1");
    auto* cancel = new QPushButton(QStringLiteral("放棄"), this);
    cancel->setObjectName("Command2");
    connect(ok, &QPushButton::clicked, this, &SetTitleWindow::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void SetTitleWindow::confirm() {
    for (int i = 0; i < boxes_.size(); ++i) env().set(kBoxes[i].variable, text::big5Pad(boxes_[i]->text(), kBoxes[i].width));
    const SettingsFileResult r = saveSettingsFile(Runtime::instance().path("sysinit.ovl"));
    if (!r.ok) {
        msgbox("W" + r.error);
        // The dialog stays open with the typed text, so confirming can be tried again.
        return;
    }
    msgbox(QStringLiteral("S更新完成"));
    accept();
}

}  // namespace zv::app
