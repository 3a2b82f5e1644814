/*
 * Runs a window's action so that an exception puts the program back where it was and becomes a
 * message. guarded() records the data session through SessionScope and the transaction, mode and
 * buttons through ActionState, then calls the action. On failure it restores the session first,
 * then the rest, and reports last. GuardedApplication::notify() catches what escapes other event
 * handlers; it reports but restores nothing.
 */
#include "framework/windows/guard.h"

#include "framework/windows/stdforms.h"

#include "services/db/database.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QAbstractButton>
#include <QPointer>
#include <QtDebug>

#include <vector>

namespace zv::fw {

// ---------------------------------------------------------------- SessionScope

SessionScope::SessionScope() {
    db::DataSession& s = Runtime::instance().currentSession();
    session_ = &s;
    selected_ = s.selectedAlias();
}

// Also covers an exception not derived from std::exception, which passes guarded()'s handler and
// unwinds through here.
SessionScope::~SessionScope() {
    if (active_) restore();
}

void SessionScope::restore() {
    // Cleared first, so the destructor does not restore a second time.
    active_ = false;
    Runtime& rt = Runtime::instance();
    // The action may have ended the session, for instance by closing its window; the pointer is
    // then compared but not used.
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
    // A busy database gets its own wording, without the technical detail, as the user can only
    // wait and try again.
    if (const auto* d = dynamic_cast<const db::DbError*>(&e); d && d->busy())
        return zhEn(QStringLiteral("W目前檔案被鎖定,作業未完成"), QStringLiteral("WThe current file is locked; the action was not done")) +
               what;
    QString detail;
    if (const auto* d = dynamic_cast<const db::DbError*>(&e)) detail = d->message;
    else if (const auto* s = dynamic_cast<const db::SchemaError*>(&e)) detail = s->message;
    else if (const auto* f = dynamic_cast<const db::FieldError*>(&e)) detail = f->message;
    else detail = QString::fromUtf8(e.what());
    return zhEn(QStringLiteral("W作業未完成"), QStringLiteral("WThe action was not done")) + what + ":\n" + detail;
}

void reportError(const std::exception& e, const QString& action) {
    const QString m = errorMessage(e, action);
    // The log line drops the leading marker letter that the message box needs.
    qWarning().noquote() << "zv:" << m.mid(1);
    msgbox(m);
}

// ---------------------------------------------------------------- guarded

namespace {

// What a failed action leaves as it found it, besides the data session: a write
// transaction it began, and its window's mode and the buttons of its bars.
class ActionState {
public:
    // Built before the action runs; without a widget or a form only the transaction state is
    // recorded.
    explicit ActionState(QWidget* where) : form_(where ? formOf(where) : nullptr) {
        db::Database* db = Runtime::instance().database();
        db_ = db;
        inTransaction_ = db && db->inTransaction();
        if (!form_) return;
        mode_ = form_->condflag();
        newflag_ = form_->pNewflag;
        for (QAbstractButton* b : form_->form1()->findChildren<QAbstractButton*>())
            buttons_.push_back({b, b->isEnabled(), b->isHidden()});
    }

    void restore() {
        db::Database* db = Runtime::instance().database();
        // Rolls back only a transaction that the action itself began on the same database. One
        // already open beforehand is left to whoever started it.
        if (db && db == db_ && !inTransaction_ && db->inTransaction()) db->rollback();
        if (!form_) return;
        // The mode goes back before the buttons, so the recorded button states have the last word.
        if (form_->condflag() != mode_) form_->setCondflag(mode_);
        form_->pNewflag = newflag_;
        // A button that its rights hid meanwhile stays hidden and closed.
        for (const Button& b : buttons_)
            if (b.button && b.button->isHidden() == b.hidden) b.button->setEnabled(b.enabled);
    }

private:
    struct Button {
        // Guarded pointers here and for the form, because the action may delete either before
        // restore() runs.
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

bool guarded(QWidget* where, const QString& action, const std::function<void()>& f) {
    SessionScope session;
    ActionState state(where);
    try {
        f();
        // Success keeps the session and selection the action left behind.
        session.release();
        return true;
    } catch (const std::exception& e) {
        // Put back first, so that nothing stays locked while the message waits.
        session.restore();
        state.restore();
        reportError(e, action);
        return false;
    }
}

// ---------------------------------------------------------------- the last net

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Qt does not support exceptions passing through its event loop, so they have to stop here. The
// receiver's object name stands in for the action in the message.
bool GuardedApplication::notify(QObject* receiver, QEvent* e) {
    try {
        return QApplication::notify(receiver, e);
    } catch (const std::exception& ex) {
        reportError(ex, receiver ? receiver->objectName() : QString());
    } catch (...) {
        msgbox(zhEn(QStringLiteral("W作業未完成:不明的錯誤"), QStringLiteral("WThe action was not done: an unknown error")));
    }
    return false;
}

}  // namespace zv::fw
