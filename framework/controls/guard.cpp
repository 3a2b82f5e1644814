/*
 * Runs user actions behind one error boundary and turns their exceptions into messages. guarded
 * takes two snapshots before the action starts: SessionScope holds the data session, ActionState
 * the transaction, window mode and buttons. Success releases the session snapshot and leaves the
 * action's changes alone; a std::exception restores both, and only then does reportError log it
 * and show the message. later queues an action into the same path. GuardedApplication::notify sits
 * outside all this: it holds no snapshot, so it counts, logs and reports but restores nothing.
 */
#include "framework/controls/guard.h"

#include "framework/controls/stdforms.h"

#include "framework/controls/bindable.h"

#include "services/db/database.h"
#include "services/env.h"
#include "services/errorlog.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "ui/screen.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <QTimer>

#include <stdexcept>

#include <vector>

namespace zv::fw {

// ---------------------------------------------------------------- SessionScope

SessionScope::SessionScope() {
    db::DataSession& s = Runtime::instance().currentSession();
    session_ = &s;
    selected_ = s.selectedAlias();
}

// Covers the exits where neither release() nor restore() was called, such as an exception
// unwinding the scope.
SessionScope::~SessionScope() {
    if (active_) restore();
}

void SessionScope::restore() {
    // Cleared first, so the destructor does not restore a second time, even if a call below
    // throws.
    active_ = false;
    Runtime& rt = Runtime::instance();
    // The session may have been destroyed meanwhile, so the stored pointer is only looked up here;
    // it is dereferenced further down, once the runtime is known to still hold it.
    if (!rt.hasSession(session_)) {
        rt.setCurrentSession(nullptr);
        return;
    }
    rt.setCurrentSession(session_);
    session_->select(selected_);
}

// ---------------------------------------------------------------- messages

QString errorMessage(const std::exception& e, const QString& action) {
    const QString what = action.trimmed().isEmpty() ? QString() : "(" + action.trimmed() + ")";
    // A busy database gets a message of its own that ends without a cause. Other errors fall
    // through to the general text followed by failureCause.
    if (const auto* d = dynamic_cast<const db::DbError*>(&e); d && d->busy())
        return zhEn(QStringLiteral("W目前檔案被鎖定,作業未完成"),
                    QStringLiteral("WThe current file is locked; the action was not done")) +
               what;
    return zhEn(QStringLiteral("W作業未完成"), QStringLiteral("WThe action was not done")) + what + ":\n" + failureCause(e);
}

void reportError(const std::exception& e, const QString& action) {
    // Logged before the box opens, so the entry does not depend on the clerk answering the
    // message.
    loggedCause(action, e);
    msgbox(errorMessage(e, action));
}

bool isDotsCaption(const QString& caption) {
    // The empty check is needed because all_of is true for an empty range, which would make a
    // blank caption count as dots.
    return !caption.isEmpty() &&
           std::all_of(caption.begin(), caption.end(), [](QChar c) { return c == '.' || c == QChar(0x2026); });
}

QString actionCaption(const QObject* control) {
    if (const auto* b = qobject_cast<const QAbstractButton*>(control)) {
        // "存檔(&S)", "&Save": the caption without its access key.
        static const QRegularExpression accessKey(QStringLiteral("\\(&.\\)|&(?=.)"));
        // The first alternative drops a whole bracketed key, the second just the ampersand:
        // "存檔(&S)" gives "存檔", "&Save" gives "Save" and "計算&X" gives "計算X".
        const QString caption = QString(b->text()).remove(accessKey).trimmed();
        if (!caption.isEmpty() && !isDotsCaption(caption)) return caption;
        if (!b->toolTip().trimmed().isEmpty()) return b->toolTip().trimmed();
    }
    // A box, or the box a part belongs to (an option group's buttons), by its caption;
    // else the window.
    for (const QObject* o = control; o; o = o->parent()) {
        // The walk starts at the control itself, so the nearest captioned box wins over the window
        // that encloses it.
        if (const auto* bound = dynamic_cast<const Bindable*>(o); bound && !bound->caption().trimmed().isEmpty())
            return bound->caption().trimmed();
        if (const auto* w = qobject_cast<const QWidget*>(o); w && w->isWindow()) return w->windowTitle();
    }
    return {};
}

void later(QObject* context, const QString& what, std::function<void()> f) {
    // The context is also the timer's receiver: Qt drops the call when it is destroyed, so the
    // lambda can hold a plain pointer. A context that is no widget reaches guarded as null, and
    // then no window state is kept.
    QTimer::singleShot(0, context, [context, what, f = std::move(f)] { guarded(qobject_cast<QWidget*>(context), what, f); });
}

// ---------------------------------------------------------------- guarded

namespace {

// What a failed action leaves as it found it, besides the data session: a write
// transaction it began, and its window's mode and the buttons of its bars.
class ActionState {
public:
    explicit ActionState(QWidget* where) : form_(where ? formOf(where) : nullptr) {
        db::Database* db = Runtime::instance().database();
        db_ = db;
        // Remembers whether a transaction was already open, so that restore() can tell the
        // action's own transaction from one begun by its caller.
        inTransaction_ = db && db->inTransaction();
        if (!form_) return;
        mode_ = form_->condflag();
        newflag_ = form_->pNewflag;
        // The search is recursive and takes every abstract button under form1, check boxes and
        // radio buttons included. isHidden is the button's own flag and does not change when a
        // parent is hidden.
        for (QAbstractButton* b : form_->form1()->findChildren<QAbstractButton*>())
            buttons_.push_back({b, b->isEnabled(), b->isHidden()});
    }

    void restore() {
        db::Database* db = Runtime::instance().database();
        // Rolls back only on the same database and only what began after the snapshot. With nested
        // guarded calls, a transaction opened by the outer action is left for the outer one to
        // end.
        if (db && db == db_ && !inTransaction_ && db->inTransaction()) db->rollback();
        // Null when there was no form to begin with, or when the action destroyed it.
        if (!form_) return;
        // The mode goes back before the buttons, so that the saved button states have the last
        // word over anything the mode change does to them.
        if (form_->condflag() != mode_) form_->setCondflag(mode_);
        form_->pNewflag = newflag_;
        // A button that its rights hid meanwhile stays hidden and closed.
        for (const Button& b : buttons_)
            if (b.button && b.button->isHidden() == b.hidden) b.button->setEnabled(b.enabled);
    }

private:
    struct Button {
        // Guarded pointer, because the action may delete buttons; those are skipped on restore.
        QPointer<QAbstractButton> button;
        bool enabled;
        bool hidden;
    };
    QPointer<StdForm> form_;
    db::Database* db_ = nullptr;
    bool inTransaction_ = false;
    int mode_ = kIdle;
    bool newflag_ = false;
    std::vector<Button> buttons_;
};

}  // namespace

namespace {
// An action named by a control's internal name ("Scmdbtn1") is named by that
// control's caption, as the clerk sees it.
QString clerkName(const QWidget* where, const QString& action) {
    static const QRegularExpression internal(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A text such as "存檔" fails the pattern and is kept. A plain word such as "Save" passes it,
    // but is still returned as it is when no widget has that name.
    if (!where || !internal.match(action).hasMatch()) return action;
    const QWidget* window = where->window();
    // findChild searches only below the window, so the window's own name has to be compared
    // separately.
    if (window->objectName() == action) return window->windowTitle();
    if (const auto* control = window->findChild<QWidget*>(action)) return actionCaption(control);
    return action;
}
}  // namespace

bool guarded(QWidget* where, const QString& action, const std::function<void()>& f) {
    SessionScope session;
    ActionState state(where);
    // The action may destroy the control it started from; clerkName then gets null and keeps the
    // action's name unchanged.
    QPointer<QWidget> place(where);
    try {
        f();
        // Reached only when f() did not throw: the session and cursor that the action chose stay
        // current.
        session.release();
        return true;
    } catch (const std::exception& e) {
        // Put back first, so that nothing stays locked while the message waits.
        session.restore();
        state.restore();
        reportError(e, clerkName(place, action));
        return false;
    }
}

// ---------------------------------------------------------------- the last net

namespace {
int escaped = 0;
}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The services' messages, progress windows and file choices show as windows.
    ui::installWindows();
}

int GuardedApplication::escapes() { return escaped; }

bool GuardedApplication::notify(QObject* receiver, QEvent* e) {
    try {
        return QApplication::notify(receiver, e);
    } catch (const std::exception& ex) {
        ++escaped;
        const QString where =
            receiver ? QString::fromLatin1(receiver->metaObject()->className()) + " " + receiver->objectName() : QString();
        logError(QStringLiteral("outside the guard: ") + where, QString::fromUtf8(ex.what()));
        // A receiver that is no widget has no caption to offer, so the message then goes without
        // the bracketed action.
        const auto* w = qobject_cast<const QWidget*>(receiver);
        msgbox(errorMessage(ex, w ? actionCaption(w) : QString()));
    } catch (...) {
        // Nothing can be read from such an exception, so a fixed text is logged and an empty
        // runtime_error stands in to get a cause from failureCause.
        ++escaped;
        logError(QStringLiteral("outside the guard"), QStringLiteral("an exception of no known type"));
        msgbox(zhEn(QStringLiteral("W作業未完成:"), QStringLiteral("WThe action was not done: ")) +
               failureCause(std::runtime_error("")));
    }
    return false;
}

}  // namespace zv::fw
