#pragma once
// The mail button `msmail`: one button that hands a message to the workstation's
// mail client, where the user checks and sends it.
#include <QString>
#include <QWidget>

#include <functional>

namespace zv::fw {

class SCmdBtn;

class MsMail : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString pmailaddr MEMBER pmailaddr)
    Q_PROPERTY(QString pmaisub MEMBER pmaisub)
    Q_PROPERTY(QString pmailtext MEMBER pmailtext)
    Q_PROPERTY(QString pmailattach MEMBER pmailattach)
public:
    explicit MsMail(QWidget* parent, const QString& name = "Msmail1");

    QString pmailaddr;    // recipient
    QString pmaisub;      // subject
    QString pmailtext;    // body, handed on as it is
    QString pmailattach;  // path of one attachment

    SCmdBtn* button() const { return button_; }
    // A click: the window's own handler when it gave one, else send().
    void click();
    void setHandler(std::function<void()> h) { handler_ = std::move(h); }
    // Hands the message to the mail client and says "傳送完成!" when that went well;
    // a failure is shown instead, and the window's pKeyvalue becomes ".f.".
    bool send();

private:
    SCmdBtn* button_;
    std::function<void()> handler_;
};

}  // namespace zv::fw
