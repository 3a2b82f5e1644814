#pragma once
// Incoming calls: the pop-ups of the caller-ID box's lines (opentel1 .. opentel4),
// which record the call at once as a missed call and hand its number to the window
// that answers it; the unlisted-caller window (tunknow); and the leave-message
// window (addmsg) of the customer and supplier registers.
#include "framework/document/boxwindow.h"

#include <QWidget>

class QTimer;

namespace zv::communication {

class CallPopup : public QWidget {
    Q_OBJECT
public:
    // `line` 1 to 4; the arguments: top, left, type, code, phone, name, address, attention.
    CallPopup(int line, const QVariantList& args, QWidget* parent = nullptr);
    // The missed-call record's number, blank when none was written (manual numbering).
    QString pmsgtno;
    // "接聽電話n": the customer, supplier or unlisted-caller window takes the call.
    void answer();
    // The click area and the automatic close: the call stays a missed call.
    void dismiss();
    QTimer* closeTimer() const { return timer_; }

private:
    void setLineBusy(int v) const;
    void placeInCells(double top, double left);
    int line_;
    QString type_, code_, phone_;
    QTimer* timer_;
};

class UnlistedCallerWindow : public fw::BoxWindow {
    Q_OBJECT
public:
    UnlistedCallerWindow(const QString& phone, const QString& pending, QWidget* parent);
    QString pmsgtno;
    int pstemp = 0;  // the kind found: 0 none, 1 customer, 2 supplier
    void find(bool customers);
    void clear();
    void addToPhoneList();
    void createParty(bool customer);
    void leaveMessage();
    void leave();

private:
    QString phone_;
};

class LeaveMessageWindow : public fw::BoxWindow {
    Q_OBJECT
public:
    LeaveMessageWindow(const QString& pending, QWidget* parent);
    QString pmsgtno;
    void leaveMessage();
    void history();
    void sendMail();
    void sendSms();

private:
    bool customer() const;
    QString kind_, code_;
};

// The pending number as the opener hands it: a text that is not blank, else empty.
QString pendingNumber(const QVariant& v);

void registerCallWindows();

}  // namespace zv::communication
