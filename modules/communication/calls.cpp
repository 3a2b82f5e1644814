/*
 * Handles incoming calls and the messages left for staff. CallPopup records a missed call as soon
 * as it opens and keeps its number in pmsgtno; answering hands that number to the customer,
 * supplier or unlisted-caller window, so a message can fill the same row instead of adding one. An
 * empty number means there is no such row, and record() then takes a new number. The state of the
 * four lines is shared through the environment variables _xCallids1 to _xCallids4 and _xTelstatus:
 * a pop-up sets its own line, callsDone clears them all.
 */
#include "calls.h"

#include "messages.h"

#include "framework/document/docparts.h"
#include "framework/controls/windowregistry.h"
#include "framework/report/reportwindow.h"
#include "framework/controls/guard.h"
#include "framework/controls/pickparts.h"
#include "framework/windows/resultlist.h"
#include "framework/controls/stdforms.h"

#include "schema/st/st.h"
#include "services/db/rows.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/formats.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace zv::communication {

namespace {

// Compared as plain text with the type handed to the pop-up and with cTtype, so whoever opens
// these windows must use exactly these words.
const QString kCustomer = QStringLiteral("客戶");
const QString kSupplier = QStringLiteral("廠商");

db::Database& database() { return *Runtime::instance().database(); }

// Every call-handling window left: no call is being handled, every line read again.
void callsDone() {
    env().set("_xTelstatus", 0);
    for (int n = 1; n <= 4; ++n) env().set(QString("_xCallids%1").arg(n), 0);
}

// The record windows are opened with codes of width 10: "A1" is passed on with eight blanks behind
// it.
QString padded(const QString& code) { return text::big5Pad(code.trimmed(), 10); }

// The message number a call or a message takes at once; empty in manual numbering.
QString takeMessageNumber() { return documentNumber(DocumentKind::CallRecord, kTake, env().date("_xtoday")); }

bool manualNumbering() { return numberingMode(DocumentKind::CallRecord) == NumberingMode::Manual; }

// What the message windows hold: the message, the staff member, the reply date in
// `dateBox` and the name; nothing, after saying why, when the date typed is none.
std::optional<MessageInput> typedMessage(const fw::BoxWindow& w, const QString& dateBox) {
    MessageInput in;
    in.askmemo = w.text("Edit1");
    in.salesno = w.text("Fgetkey1").trimmed();
    const QString typed = w.text(dateBox).trimmed();
    in.svokdate = readTypedDate(typed);
    // A blank reply date is allowed. Only typed text that gives no date, or one outside the
    // accepted range, is refused, and the empty result makes the caller stop with its window still
    // open.
    if (!typed.isEmpty() && !inDateRange(in.svokdate)) {
        msgbox(QStringLiteral("W「預計回覆日期」%1 不是正確的日期,").arg(typed) + dateRangeText());
        return std::nullopt;
    }
    in.name = w.text("Text3").trimmed();
    return in;
}

// The message on the pending call's row, or under a number taken now; false (after
// saying why) when it could not be recorded.
bool record(const QString& action, const QString& pending, const MessageInput& in) {
    // The flag tells recordMessage whether the row exists: true fills the row the missed call
    // left, false adds a row under the new number.
    if (!pending.isEmpty()) return reportSave(action, recordMessage(database(), pending, true, in, Clock::now()));
    const QString number = takeMessageNumber();
    // Manual numbering hands out no number, so the attempt ends here before anything is written.
    if (number.isEmpty()) return false;
    return reportSave(action, recordMessage(database(), number, false, in, Clock::now()));
}

}  // namespace

// Anything but a text, such as a missing argument, counts as no pending call. Blanks are trimmed
// for the test alone; a real number is returned just as it was passed.
QString pendingNumber(const QVariant& v) {
    if (v.metaType().id() != QMetaType::QString) return {};
    return v.toString().trimmed().isEmpty() ? QString() : v.toString();
}

// ---------------------------------------------------------------- the pop-ups

CallPopup::CallPopup(int line, const QVariantList& args, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), line_(line) {
    setObjectName(QString("opentel%1").arg(line));
    setWindowTitle(QStringLiteral("來電(一)視窗"));
    // The pop-up destroys itself once closed, so nothing may keep using it after answer() or
    // dismiss().
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet("CallPopup, QWidget#body { background: #fff6d5; }");
    // The arguments go by position: top and left in cells, type, code, phone number, name, address
    // and contact. One left out reads as empty or zero.
    type_ = args.value(2).toString().trimmed();
    code_ = args.value(3).toString();
    phone_ = args.value(4).toString().trimmed();
    auto* grid = new QGridLayout(this);
    // The boxes are read-only and refuse the focus, so the keyboard never lands in them.
    auto shown = [&](int row, const QString& caption, const QString& value, const char* name) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        auto* box = new QLineEdit(value, this);
        box->setObjectName(name);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(box, row, 1, 1, 2);
    };
    auto* lineLabel = new QLabel(QString("L%1").arg(line), this);
    lineLabel->setStyleSheet("font-weight: bold; color: #b00000;");
    grid->addWidget(lineLabel, 0, 0);
    auto* number = new QLineEdit(phone_, this);
    number->setObjectName("Text6");
    number->setReadOnly(true);
    number->setFocusPolicy(Qt::NoFocus);
    number->setStyleSheet("font-size: 14pt; font-weight: bold;");
    grid->addWidget(number, 0, 1);
    auto* away = new QPushButton(QStringLiteral("✕"), this);
    away->setObjectName("Command2");
    away->setFlat(true);
    away->setToolTip(QStringLiteral("關閉"));
    grid->addWidget(away, 0, 2, Qt::AlignRight);
    shown(1, QStringLiteral("來電類別"), type_, "Text1");
    shown(2, QStringLiteral("來電代號"), code_.trimmed(), "Text2");
    shown(3, QStringLiteral("來電名稱"), args.value(5).toString().trimmed(), "Text3");
    shown(4, QStringLiteral("公司地址"), args.value(6).toString().trimmed(), "Text4");
    shown(5, QStringLiteral("聯  絡  人"), args.value(7).toString().trimmed(), "Text5");
    auto* answerButton = new QPushButton(QStringLiteral("接聽電話%1").arg(line), this);
    answerButton->setObjectName("Command1");
    grid->addWidget(answerButton, 6, 0, 1, 3);
    fw::onAction(answerButton, &QPushButton::clicked, this, [this] { answer(); });
    fw::onAction(away, &QPushButton::clicked, this, [this] { dismiss(); });

    // The call is recorded at once, as a missed call until someone answers it.
    pmsgtno = takeMessageNumber();
    // In manual numbering the number is empty: no missed call is stored, and the window that
    // answers starts without a pending row.
    if (!pmsgtno.isEmpty()) {
        Caller c;
        // A type that is neither of the two known words is stored as an unlisted caller, matching
        // the window answer() would open for it.
        c.kind = type_ == kCustomer   ? Caller::Kind::Customer
                 : type_ == kSupplier ? Caller::Kind::Supplier
                                      : Caller::Kind::Unlisted;
        c.code = code_.trimmed();
        // A call not recorded leaves no row for a message to fill: one left on it
        // later takes a number of its own.
        if (!reportSave(windowTitle(), recordMissedCall(database(), pmsgtno, c, phone_, Clock::now()))) pmsgtno.clear();
    }
    // Created even when no time is set, because answer() stops it without checking.
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    fw::onAction(
        timer_, &QTimer::timeout, this, [this] { dismiss(); }, windowTitle());
    // A setting of "20" closes the pop-up after 20000 ms. A blank, zero or unreadable setting
    // turns into 0, the timer never starts, and the pop-up stays until someone acts on it.
    if (const int seconds = sysmark::callPopupSeconds().trimmed().toInt(); seconds > 0) timer_->start(seconds * 1000);
    placeInCells(args.value(0).toDouble(), args.value(1).toDouble());
}

void CallPopup::placeInCells(double top, double left) {
    // The cells count from the main window's work area, where the panel lies and
    // its anchors are taken; the pop-up stays whole inside that area.
    QRect room = screen()->availableGeometry();
    // The first visible main window with a central widget supplies the area; without one, the free
    // area of the screen is used.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w); main && main->isVisible() && main->centralWidget()) {
            const QWidget* area = main->centralWidget();
            room = QRect(area->mapToGlobal(QPoint()), area->size());
            break;
        }
    // One cell is the average character width by the line height of this font. With 8 by 16
    // pixels, top 2 and left 10 mean 32 pixels down and 80 across, and the minimum size becomes
    // 350 by 157.
    const QFontMetrics fm(font());
    // At least the size the panel leaves for a pop-up in its corners (43.75 by 9.84
    // cells), so the pop-ups of the right and lower corners meet them.
    setMinimumSize(qRound(43.75 * fm.averageCharWidth()), qRound(9.84 * fm.height()));
    // Has to follow the minimum size and come before the move, since the limits below use the
    // final width and height.
    adjustSize();
    const QPoint at = room.topLeft() + QPoint(qRound(left * fm.averageCharWidth()), qRound(top * fm.height()));
    // QRect's right() is the last pixel inside, hence the + 1: an area from 0 to 999 and a pop-up
    // 350 wide allow x up to 650. The inner max keeps the upper limit from falling below the lower
    // one, which std::clamp does not permit; a pop-up larger than the area then sits at its left
    // or top edge.
    move(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - width())),
         std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - height())));
}

void CallPopup::setLineBusy(int v) const { env().set(QString("_xCallids%1").arg(line_), v); }

void CallPopup::answer() {
    // Stopped first, because the window opened below may run modal with timers still firing;
    // dismiss() would then mark the line free and close the pop-up in mid-call.
    timer_->stop();
    // The line counts as answered while the window that took the call is open,
    // also when that window waits modal here: it sets every line free when left.
    setLineBusy(1);
    const QString code = padded(code_);
    // Hidden rather than closed, as openWindow may not return until the other window is left and
    // the members are still needed for its arguments.
    hide();
    // The type picks the window. Customers and suppliers are opened by code, any other caller by
    // phone number, and in each case the pending number comes last.
    if (type_ == kCustomer) fw::openWindow("ctm", {7, 2, code, pmsgtno});
    else if (type_ == kSupplier) fw::openWindow("sup", {7, 4, code, pmsgtno});
    else fw::openWindow("tunknow", {phone_, pmsgtno});
    close();
}

// Reached from the ✕ button and from the timer. The line is set free, while the missed call stays
// recorded for someone to follow up.
void CallPopup::dismiss() {
    setLineBusy(0);
    close();
}

// ---------------------------------------------------------------- the unlisted caller

UnlistedCallerWindow::UnlistedCallerWindow(const QString& phone, const QString& pending, QWidget* parent)
    : BoxWindow("tunknow", QStringLiteral("未知來電通知視窗"), parent), pmsgtno(pending), phone_(phone.trimmed()) {
    // Marks a call as being handled; leave() takes the mark back through callsDone().
    env().set("_xTelstatus", 1);
    box("Text1", QStringLiteral("來電號碼"), 20, false)->setText(phone_);
    box("Text2", QStringLiteral("代        號"), 10);
    box("Text3", QStringLiteral("名　　稱"), 50);
    box("Text4", QStringLiteral("公司地址"), 60);
    box("Text5", QStringLiteral("電        話"), 20);
    staffBox("Fgetkey1", QStringLiteral("轉交業務"));
    box("Text6", QStringLiteral("預計回覆日期"), 10);
    memo("Edit1", QStringLiteral("留        言"), QStringLiteral("備註片語"));
    button("Command1", QStringLiteral("查客戶"), [this] { find(true); });
    button("Command2", QStringLiteral("查廠商"), [this] { find(false); });
    button("Command3", QStringLiteral("清除"), [this] { clear(); });
    button("Command4", QStringLiteral("加入電話群組"), [this] { addToPhoneList(); });
    button("Command5", QStringLiteral("新增客戶"), [this] { createParty(true); });
    button("Command6", QStringLiteral("新增廠商"), [this] { createParty(false); });
    button("Command7", QStringLiteral("留言"), [this] { leaveMessage(); });
    button("Command8", QStringLiteral("離開"), [this] { leave(); });
}

void UnlistedCallerWindow::find(bool customers) {
    // Remembers which table was searched last, 1 for customers and 2 for suppliers, while 0 means
    // no search yet. addToPhoneList and leaveMessage depend on it to know whose code stands in
    // Text2.
    pstemp = customers ? 1 : 2;
    const QString table = customers ? "ctm" : "sup", key = customers ? "ctmno" : "supno",
                  name = customers ? "ctmname" : "supname";
    const QString code = text("Text2").trimmed(), typedName = text("Text3").trimmed(), phone = text("Text5").trimmed(),
                  address = text("Text4").trimmed();
    // Without any criterion the search would bring the whole table, so it is turned away with the
    // same message as a search without hits.
    if (code.isEmpty() && typedName.isEmpty() && phone.isEmpty() && address.isEmpty()) {
        msgbox(QStringLiteral("S查無資料"));
        return;
    }
    fw::RowQuery q{table, {}, {}, {}, {key}};
    // The code has to match in full, while name and address need only contain what was typed.
    if (!code.isEmpty()) q.where << fw::Match{fw::Match::Equals, key, code};
    if (!typedName.isEmpty()) q.where << fw::Match{fw::Match::Contains, name, typedName};
    if (!address.isEmpty()) q.where << fw::Match{fw::Match::Contains, "addressc", address};
    const QString alias = tempfile("C");
    std::unique_ptr<db::Cursor> rows = fw::selectRows(alias, q);
    // The number may stand in any of three fields, whereas the conditions in q.where narrow the
    // result together, so it is tested on the rows already fetched. A search by phone alone
    // therefore reads the whole table first.
    if (!phone.isEmpty())
        fw::keepRows(*rows, [&](const db::Cursor& r) {
            return r.text("tel1").contains(phone) || r.text("tel2").contains(phone) || r.text("tellist").contains(phone);
        });
    if (rows->count() == 0) {
        msgbox(QStringLiteral("S查無資料"));
        return;
    }
    const QString chosen = fw::runResultListOver(*form(), std::move(rows), customers ? "lookctm" : "looksup", this).trimmed();
    // Leaving the list without a choice keeps the boxes as they were.
    if (chosen.isEmpty() || chosen == fw::kNoShow) return;
    // The fetched rows were handed over to the list, so the chosen record is read again by its
    // key. The values come back in the order asked for: name, phone, address.
    const QVariantList v = fw::recordFields(database(), table, {key}, {chosen}, {name, "tel1", "addressc"});
    if (v.isEmpty()) return;
    setText("Text2", chosen);
    setText("Text3", v[0].toString());
    setText("Text5", v[1].toString());
    setText("Text4", v[2].toString());
}

// Empties just the four search boxes; the calling number, the reply date, the message and pstemp
// stay.
void UnlistedCallerWindow::clear() {
    for (const char* b : {"Text2", "Text3", "Text4", "Text5"}) setText(b, {});
}

void UnlistedCallerWindow::addToPhoneList() {
    // A call that came without a number has nothing to add.
    if (phone_.isEmpty()) return;
    if (pstemp == 0) {
        msgbox(QStringLiteral("S 未輸入客戶或廠商資料,故無法加入電話群組"));
        return;
    }
    const bool customer = pstemp == 1;
    // The SQL below needs the table with its schema, while recordFields and openWindow take the
    // short name.
    const QString table = customer ? "st.ctm" : "st.sup", key = customer ? "ctmno" : "supno";
    const QString code = text("Text2").trimmed();
    // The code may have been typed over since the search, so it is checked against the table again
    // before the update.
    if (code.isEmpty() || fw::recordFields(database(), customer ? "ctm" : "sup", {key}, {code}, {key}).isEmpty()) {
        msgbox(customer ? QStringLiteral("S 找不到任何客戶可以加入電話群組")
                        : QStringLiteral("S 找不到任何廠商可以加入電話群組"));
        msgbox(QStringLiteral("S 未輸入客戶或廠商資料,故無法加入電話群組"));
        return;
    }
    // One statement: the number goes onto the list as it stands at that moment.
    const db::SaveOutcome r = db::runWrite(database(), table, [&] {
        // Names of tables and fields cannot be bound, so they are put into the text from the two
        // fixed pairs above; the values are bound. Each number is followed by a comma: a list
        // "111," and a caller 222 give "111,222,". The trim keeps padding blanks from ending up
        // between the numbers.
        database().exec(QString("UPDATE %1 SET tellist = trim(tellist) || ?1 WHERE %2 = ?2").arg(table, key),
                        {phone_ + ",", code});
    });
    if (!reportSave(QStringLiteral("加入電話群組"), r)) return;
    fw::openWindow(customer ? "ctm" : "sup", {7, customer ? 2 : 4, padded(code), pmsgtno});
    // This is finish() and not leave(): the window just opened carries on with the call, so the
    // line states must not be cleared here.
    finish();
}

void UnlistedCallerWindow::createParty(bool customer) {
    const QString code = text("Text2").trimmed();
    const QString table = customer ? "ctm" : "sup", key = customer ? "ctmno" : "supno";
    // A record is made only under a code of its own.
    if (code.isEmpty()) {
        msgbox(customer ? QStringLiteral("S 客戶代號不可空白") : QStringLiteral("S 廠商代號不可空白"));
        return;
    }
    // A code in use is refused, never overwritten; the clerk is pointed to the button that adds
    // the number to the existing record.
    if (!fw::recordFields(database(), table, {key}, {code}, {key}).isEmpty()) {
        msgbox(customer ? QStringLiteral("S 此客戶已存在,請改點加入電話群組")
                        : QStringLiteral("S 此廠商已存在,請改點加入電話群組"));
        return;
    }
    const db::SaveOutcome r = db::runWrite(database(), table, [&] {
        // The calling number goes in as the phone; the one typed in Text5 counts only when the
        // call brought none. The values follow the order of the field names.
        db::appendRow(
            database(), schema::stTable(table), {key, customer ? "ctmname" : "supname", "tel1", "addressc"},
            {code, text("Text3").trimmed(), phone_.isEmpty() ? text("Text5").trimmed() : phone_, text("Text4").trimmed()});
    });
    if (!reportSave(customer ? QStringLiteral("新增客戶") : QStringLiteral("新增廠商"), r)) return;
    msgbox(QStringLiteral("S 新增完成"));
    fw::openWindow(table, {7, customer ? 2 : 4, padded(code), pmsgtno});
    finish();
}

void UnlistedCallerWindow::leaveMessage() {
    // Typing still pending in a box has to be taken over before typedMessage reads the boxes.
    if (!takeTyping()) return;
    std::optional<MessageInput> typed = typedMessage(*this, "Text6");
    if (!typed) return;
    MessageInput& in = *typed;
    in.address = text("Text4").trimmed();
    in.incomingNumber = phone_;
    // The pending call's row takes the message's date and time and keeps its codes;
    // a new one is the customer's or supplier's found.
    if (pmsgtno.isEmpty() && pstemp != 0)
        in.caller = {pstemp == 1 ? Caller::Kind::Customer : Caller::Kind::Supplier, text("Text2").trimmed()};
    // The check runs before record(), so a message that is refused neither uses up a number nor
    // touches the pending row. On either failure the window stays open with its text.
    if (!checkMessage(in, manualNumbering()) || !record(windowTitle(), pmsgtno, in)) return;
    // The row now holds the message and must no longer count as pending.
    pmsgtno.clear();
    msgbox(QStringLiteral("S 留言完成!"));
    leave();
}

// Clears the state of all four lines, not just the one this call came in on.
void UnlistedCallerWindow::leave() {
    callsDone();
    finish();
}

// ---------------------------------------------------------------- the message window

LeaveMessageWindow::LeaveMessageWindow(const QString& pending, QWidget* parent)
    : BoxWindow("addmsg", QStringLiteral("留言記錄視窗"), parent), pmsgtno(pending) {
    // The opener must have put type, code and name into cTtype, cTno and cTname beforehand. They
    // are copied here, so later changes to these shared variables do not alter whom the message
    // belongs to.
    kind_ = env().text("cTtype").trimmed();
    code_ = env().text("cTno").trimmed();
    box("Text1", QStringLiteral("類別"), 10, false)->setText(kind_);
    box("Text2", QStringLiteral("代        號"), 10, false)->setText(code_);
    box("Text3", QStringLiteral("名　　稱"), 50)->setText(env().text("cTname").trimmed());
    staffBox("Fgetkey1", QStringLiteral("轉交業務"));
    box("Text4", QStringLiteral("預計回覆日期"), 10);
    memo("Edit1", QStringLiteral("留        言"), QStringLiteral("備註片語"));
    button("Command1", QStringLiteral("留言"), [this] { leaveMessage(); });
    button("Command2", QStringLiteral("歷史"), [this] { history(); });
    button("Command3", QStringLiteral("傳郵件"), [this] { sendMail(); });
    button("Command4", QStringLiteral("傳簡訊"), [this] { sendSms(); });
    button("Command5", QStringLiteral("離開"), [this] { finish(); });
}

// Any type other than the customer word, a blank one included, is treated as a supplier throughout
// this window.
bool LeaveMessageWindow::customer() const { return kind_ == kCustomer; }

void LeaveMessageWindow::leaveMessage() {
    if (!takeTyping()) return;
    std::optional<MessageInput> typed = typedMessage(*this, "Text4");
    if (!typed) return;
    MessageInput& in = *typed;
    // The caller is always given here, unlike in UnlistedCallerWindow, because type and code are
    // fixed when the window opens.
    in.caller = {customer() ? Caller::Kind::Customer : Caller::Kind::Supplier, code_};
    // A pending missed call's row keeps the time of the call.
    if (!checkMessage(in, manualNumbering()) || !record(windowTitle(), pmsgtno, in)) return;
    msgbox(QStringLiteral("S 留言完成!"));
    finish();
}

void LeaveMessageWindow::history() {
    // The message table has one code field for customers and another for suppliers, so the type
    // decides which is compared.
    fw::RowQuery q{"svevent", {}, {}, {{fw::Match::Equals, customer() ? "ctmno" : "supno", code_}}, {}};
    const QString alias = tempfile("C");
    std::unique_ptr<db::Cursor> rows = fw::selectRows(alias, q);
    if (rows->count() == 0) {
        msgbox(customer() ? QStringLiteral("S 無此客戶留言記錄") : QStringLiteral("S 無此廠商留言記錄"));
        return;
    }
    // Newest first.
    fw::sortRows(*rows, {"tradedate"});
    std::unique_ptr<db::Cursor> newest = std::make_unique<db::Cursor>(alias, rows->fields());
    // The sort runs oldest first, so the rows are copied from the bottom up: dates 1, 5, 9 come
    // out as 9, 5, 1. The count does not change inside the loop; the break after row 1 is what
    // ends it, before a further skip would leave the top.
    for (rows->goBottom(); rows->count() > 0;) {
        QVector<QVariant> v;
        // Values are copied by position, which works because the new cursor was made with the same
        // field list.
        for (int i = 0; i < rows->fields().size(); ++i) v << rows->value(i);
        newest->appendRead(v);
        if (rows->recno() <= 1) break;
        rows->skip(-1);
    }
    newest->goTop();
    fw::runResultListOver(*form(), std::move(newest), "looksvev1", this);
}

// The shared variables are written again, as another window may have changed them since this one
// opened. The name comes from the box, so a correction made there goes along, and cEmail is
// blanked so that no earlier address is carried over.
void LeaveMessageWindow::sendMail() {
    env().set("cTtype", kind_);
    env().set("cTno", code_);
    env().set("cTname", text("Text3").trimmed());
    env().set("cEmail", QString());
    fw::openWindow("addmail", {});
}

void LeaveMessageWindow::sendSms() {
    // If the record is missing, the list is empty and the SMS window opens with a blank number.
    const QVariantList v =
        fw::recordFields(database(), customer() ? "ctm" : "sup", {customer() ? "ctmno" : "supno"}, {code_}, {"mobtel"});
    fw::openWindow("addmsg2", {v.value(0).toString()});
}

// ---------------------------------------------------------------- registration

void registerCallWindows() {
    for (int line = 1; line <= 4; ++line)
        fw::registerWindowFactory(QString("opentel%1").arg(line), [line](const QVariantList& args) -> QWidget* {
            // The pop-up belongs to the main window: a dialog that happens to be
            // active when the call comes would take it along when it closes.
            QWidget* owner = QApplication::activeWindow();
            // The active window is only the fallback owner, used when no main window is visible;
            // it may be null, which leaves the pop-up without a parent.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (qobject_cast<QMainWindow*>(top) && top->isVisible()) owner = top;
            auto* w = new CallPopup(line, args, owner);
            // Shown without waiting, so work in other windows goes on while the phone rings and
            // several lines can have their pop-ups at once.
            w->show();
            return w;
        });
    // Takes the phone number and then the pending number, as CallPopup::answer passes them.
    fw::registerWindowFactory("tunknow", [](const QVariantList& args) -> QWidget* {
        const QString pending = pendingNumber(args.value(1));
        if (pending.isEmpty()) {
            // Without a pending call the opener waits for it.
            UnlistedCallerWindow w(args.value(0).toString(), {}, nullptr);
            Interaction::current().exec(w, "tunknow");
            return nullptr;
        }
        // With a pending call the window stands beside the others and the opener goes on at once.
        // It therefore lives on the heap and deletes itself when closed, whereas the modal one
        // above can live on the stack.
        auto* w = new UnlistedCallerWindow(args.value(0).toString(), pending, nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setModal(false);
        w->show();
        return w;
    });
    fw::registerWindowFactory("addmsg", [](const QVariantList& args) -> QWidget* {
        // Always modal, with or without a pending number, so the opener continues only after the
        // message was left or given up.
        LeaveMessageWindow w(pendingNumber(args.value(0)), nullptr);
        Interaction::current().exec(w, "addmsg");
        return nullptr;
    });
}

}  // namespace zv::communication
