/*
 * Checks a user id and password and lets the user in or refuses. The window hands its two boxes to
 * checkLogin, whose empty result means success and whose other results are messages to show.
 * Either the single login is compared, or an account in rc.usermark, and then the account's lines
 * in rc.useritem fill the rights matrix in env(). getpass runs the window and turns its outcome
 * into a bool.
 */
#include "login.h"

#include "rights.h"

#include "services/changelog.h"
#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/password.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace zv::app {

int LoginWindow::refusalDelayMs = 800;

namespace {

QString noBlanks(QString s) { return s.remove(' '); }

// An empty stored hash holds no password: it matches nothing, except the unset
// single password of a fresh install, before any user account exists.
bool passwordMatches(const QString& password, const QString& hash, bool freshInstall) {
    if (hash.isEmpty()) return freshInstall && password.isEmpty();
    return verifyPassword(password, hash);
}

}  // namespace

QString checkLogin(const QString& typedUser, const QString& typedPassword) {
    // The padded form goes into env(); the comparisons below strip the padding again.
    const QString user = text::big5Pad(typedUser.trimmed(), 10);
    const QString password = normalizePassword(typedPassword);
    // Set before any check, so after a refusal it still names the id last tried.
    env().set("_xnowuser", user);
    const QString refused = QStringLiteral("W密碼不符;請重新輸入");
    db::Database* db = Runtime::instance().database();
    if (sysmark::userAccounts() == "0") {
        const QString single = text::rtrim(sysmark::singleUser());
        // Without a database this is false, and an empty stored hash then refuses every password.
        const bool freshInstall = db && db->scalar("SELECT count(*) FROM rc.usermark").toInt() == 0;
        const bool passwordOk = passwordMatches(password, env().text("_xsyspwdhash"), freshInstall);
        // A wrong id and a wrong password give the same message in this mode.
        return text::rtrim(user) == single && passwordOk ? QString() : refused;
    }
    if (!db) return refused;
    const QString id = text::rtrim(user);
    // Ids match on their first ten characters without trailing blanks; among duplicates the lowest
    // _recno decides.
    const QVariant logid =
        db->scalar("SELECT logid FROM rc.usermark WHERE rtrim(substr(logno, 1, 10)) = ? ORDER BY _recno LIMIT 1", {id});
    if (!logid.isValid()) return QStringLiteral("W無此使用識別碼,請重新輸入");
    // Passing false means an account with no stored hash cannot log in, not even with an empty
    // password.
    if (!passwordMatches(password, logid.toString(), false)) return refused;
    db::Statement s = db->prepare("SELECT funno, usright FROM rc.useritem WHERE rtrim(substr(logno, 1, 10)) = ? ORDER BY _recno");
    s.bind(1, id);
    QVector<RightsLine> lines;
    while (s.step()) lines.push_back({s.columnText(0), s.columnText(1)});
    if (lines.isEmpty()) return QStringLiteral("W使用等級未建立,請洽系統管理員");
    // Cleared only once the login is certain: a refused try leaves the matrix alone, and rights of
    // an earlier user do not mix with the new ones.
    env().clearRights();
    fillRights(lines);
    return {};
}

LoginWindow::LoginWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("getpass");
    const QDateTime now = Clock::now();
    setWindowTitle(QStringLiteral("系統登入處理") + QString(10, ' ') + "[" + env().date("_xtoday").toString("yyyyMMdd") + "-" +
                   now.time().toString("HH:mm:ss") + "]#" + workstationId());
    // These hints leave a title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    auto* title = new QLineEdit(noBlanks(env().text("_xtitle")), this);
    title->setObjectName("Text1");
    title->setReadOnly(true);
    // The clerk types the user id first: the read-only title never takes the focus.
    title->setFocusPolicy(Qt::NoFocus);
    user_ = new QLineEdit(this);
    user_->setObjectName("Text2");
    password_ = new QLineEdit(this);
    password_->setObjectName("Text3");
    password_->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("版權所有"), title);
    form->addRow(QStringLiteral("使用識別碼"), user_);
    form->addRow(QStringLiteral("使用者密碼"), password_);
    auto* enterBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("進入系統"), this);
    enterBtn->setObjectName("Command1");
    // Enter in either box presses this button.
    enterBtn->setDefault(true);
    auto* giveUp = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("放棄登入"), this);
    giveUp->setObjectName("Command2");
    connect(enterBtn, &QPushButton::clicked, this, [this] { enter(); });
    connect(giveUp, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(enterBtn);
    buttons->addWidget(giveUp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(520);
    user_->setFocus(Qt::OtherFocusReason);
}

bool LoginWindow::enter() {
    const QString refusal = checkLogin(user_->text(), password_->text());
    if (refusal.isEmpty()) {
        accept();
        return true;
    }
    msgbox(refusal);
    // A refused password costs a moment before the next try.
    setEnabled(false);
    // The timer is tied to the window, so nothing runs if the window is gone before the delay
    // ends. The typed texts stay in both boxes.
    QTimer::singleShot(refusalDelayMs, this, [this] {
        setEnabled(true);
        user_->setFocus();
    });
    return false;
}

void LoginWindow::closeEvent(QCloseEvent* e) {
    // No close box: only the two buttons end the window.
    e->ignore();
}

bool getpass() {
    LoginWindow w;
    return Interaction::current().exec(w, "getpass") == QDialog::Accepted;
}

}  // namespace zv::app
