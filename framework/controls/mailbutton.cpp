/*
 * Sends the four mail properties to the mail program on a click, or runs the window's own handler
 * instead, and records the outcome in the window's pKeyvalue.
 */
#include "framework/controls/mailbutton.h"

#include "framework/controls/guard.h"
#include "framework/controls/controls.h"
#include "framework/controls/stdforms.h"

#include "services/interaction.h"
#include "services/mail.h"
#include "services/settings.h"

#include <QGuiApplication>
#include <QHBoxLayout>

namespace zv::fw {

MsMail::MsMail(QWidget* parent, const QString& name)
    : QWidget(parent), button_(new SCmdBtn(this, "SCMDBTN1", zhEn(QStringLiteral("傳郵件"), "Mail"))) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    // Without margins the button fills the whole control.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
    onAction(button_, &QPushButton::clicked, this, [this] { click(); });
}

void MsMail::click() {
    // A handler replaces send() entirely, so pKeyvalue and the messages are then left to it.
    if (handler_) handler_();
    else send();
}

bool MsMail::send() {
    StdForm* f = formOf(this);
    // Set before the hand-over and turned to ".f." only on failure; outside a StdForm the mail
    // still goes out, just without this mark.
    if (f) f->pKeyvalue = ".t.";
    // The body alone is not trimmed, since its blanks and line ends belong to the message.
    const bool ok = zvmail(pmailaddr.trimmed(), pmaisub.trimmed(), pmailtext, pmailattach.trimmed());
    if (!ok) {
        if (f) f->pKeyvalue = ".f.";
        Interaction::current().ask({zhEn(QStringLiteral("訊息視窗"), "Message window"),
                                    zhEn(QStringLiteral("郵件無法交給郵件程式(附件無法讀取或找不到郵件程式)"),
                                         "The mail could not be handed to the mail client (the attachment cannot be "
                                         "read or no mail client was found)"),
                                    Buttons::Ok, Icon::Warning, 1});
        return false;
    }
    Interaction::current().ask({QGuiApplication::applicationDisplayName(),
                                zhEn(QStringLiteral("傳送完成!"), "The transfer is complete!"), Buttons::Ok, Icon::None, 1});
    return true;
}

}  // namespace zv::fw
