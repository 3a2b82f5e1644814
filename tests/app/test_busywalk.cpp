// Every registered window walked with the databases held busy by another process:
// each button clicked, each box typed into, entered with Enter and left, each
// drop-down chosen, each grid's first row moved to, double-clicked and typed into,
// and the same for the modal windows those actions open. No error may reach the
// application's last net; an action that met the busy databases says so in a
// message (in the clerk's words, without a statement or a control's internal
// name), and leaves the data session, the window's mode and the transaction as
// they were.
#include "app/mainwindow.h"
#include "app/shell.h"

#include "framework/controls/cmdmenu.h"
#include "framework/document/entryform.h"
#include "framework/controls/guard.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"
#include "services/backup7.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/runtime.h"
#include "tests/support/busyholder.h"
#include "tests/support/runtimefixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

using namespace zv;

namespace {

enum class Act { Click, Type, Choose, Grid };

struct Action {
    QPointer<QWidget> control;
    Act act;
};

QString describe(const QWidget* w) {
    return w ? QString("%1 %2 \"%3\"").arg(w->metaObject()->className(), w->objectName(), fw::actionCaption(w))
             : QString("(gone)");
}

// The windows up now: top-level ones and those in the work area.
QList<QWidget*> openWindows() {
    QList<QWidget*> out = QApplication::topLevelWidgets();
    if (QMdiArea* area = fw::StdForm::workArea())
        for (QMdiSubWindow* sub : area->subWindowList()) out << sub;
    return out;
}

bool shown(const QWidget* w, const QWidget* root) { return w->isVisibleTo(root) && w->isEnabled(); }

// What a clerk can act on in a window, in the order of its children.
QVector<Action> actionsOf(QWidget* root) {
    QVector<Action> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Qt's own parts of a control (a calendar's month buttons) are Qt's to test.
        if (!shown(w, root) || w->objectName().startsWith("qt_")) continue;
        if (qobject_cast<QAbstractButton*>(w)) out.push_back({w, Act::Click});
        else if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->isReadOnly() && !qobject_cast<QComboBox*>(e->parentWidget()))
            out.push_back({w, Act::Type});
        else if (auto* c = qobject_cast<QComboBox*>(w); c && c->count() > 0) out.push_back({w, Act::Choose});
        else if (auto* v = qobject_cast<QAbstractItemView*>(w);
                 v && v->model() && v->model()->rowCount() > 0 && v->model()->columnCount() > 0)
            out.push_back({w, Act::Grid});
    }
    return out;
}

void sendKey(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? "\r" : QString());
    QApplication::sendEvent(w, &press);
}

void run(const Action& a) {
    QWidget* w = a.control;
    switch (a.act) {
    case Act::Click: static_cast<QAbstractButton*>(w)->click(); break;
    case Act::Type: {
        QPointer<QLineEdit> e = static_cast<QLineEdit*>(w);
        e->setFocus(Qt::OtherFocusReason);
        e->setText(e->text().trimmed() + "1");
        e->setModified(true);
        emit e->textEdited(e->text());
        if (e) sendKey(e, Qt::Key_Return);
        if (!e) break;
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(e, &out);
        if (e) emit e->editingFinished();
        break;
    }
    case Act::Choose: {
        auto* c = static_cast<QComboBox*>(w);
        const int i = c->count() > 1 ? 1 : 0;
        c->setCurrentIndex(i);
        emit c->activated(i);
        break;
    }
    case Act::Grid: {
        QPointer<QAbstractItemView> v = static_cast<QAbstractItemView*>(w);
        QAbstractItemModel* m = v->model();
        const QModelIndex first = m->index(0, std::min(1, m->columnCount() - 1));
        v->setFocus(Qt::MouseFocusReason);
        v->setCurrentIndex(first);
        if (v) emit v->clicked(first);
        if (v) emit v->doubleClicked(first);
        if (v) sendKey(v, Qt::Key_Return);
        for (int c = 0; v && c < v->model()->columnCount(); ++c) {
            const QModelIndex at = v->model()->index(0, c);
            if (!(v->model()->flags(at) & Qt::ItemIsEditable) && !(v->model()->flags(at) & Qt::ItemIsUserCheckable)) continue;
            if (v->model()->flags(at) & Qt::ItemIsUserCheckable) v->model()->setData(at, Qt::Checked, Qt::CheckStateRole);
            else v->model()->setData(at, "1", Qt::EditRole);
        }
        break;
    }
    }
}

// Texts that are the database's or the program's own, never the clerk's.
const QRegularExpression kOwnText(
    QStringLiteral("\\b(SELECT|INSERT|UPDATE|DELETE|COMMIT|BEGIN)\\b|constraint failed|database is locked|"
                   "not a database|readonly database|disk is full|\\bstep:|\\bprepare:|_v\\b|_tv\\b"),
    QRegularExpression::CaseInsensitiveOption);

class Walk;

// Cancel to every retry question; a modal window an action opens is walked too
// (one level deep) before it "closes" unanswered.
class WalkingAnswers : public test::CancelsRetries {
public:
    int exec(QDialog& dialog, const QString& name) override;
    Walk* walk = nullptr;
};

class Walk {
public:
    Walk(const QString& programDir, WalkingAnswers& answers) : dir_(programDir), answers_(answers) {}

    QStringList faults;

    // Opens the window and walks its controls, opening it again when an action
    // closed it, until every control was acted on.
    void window(const QString& name) {
        window_ = name;
        for (int next = 0;;) {
            const QList<QWidget*> before = openWindows();
            QPointer<QWidget> w = fw::openWindow(name, {});
            QApplication::processEvents();
            if (!w) return;  // a modal window: walked while it ran
            const int count = int(actionsOf(w).size());
            if (next < count) next = controls(w, next);
            closeNewWindows(before, nullptr);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (next >= count) return;
        }
    }

    // Walks the controls of a window from the one numbered `from`, holding the
    // databases busy unless they are held already; returns the number of the first
    // control not walked (the window went away) or the count.
    int controls(QWidget* root, int from) {
        std::optional<test::DatabasesHeldBusy> busy;
        if (!held_) {
            busy.emplace(dir_);
            if (!busy->ok()) {
                faults << "the databases could not be held: " + busy->error();
                return 1 << 20;
            }
        }
        const bool wasHeld = held_;
        held_ = true;
        QPointer<QWidget> w = root;
        QVector<Action> all = actionsOf(root);
        int i = from;
        for (; i < all.size() && w && w->isVisible() == root->isVisible(); ++i) {
            if (!all[i].control || !shown(all[i].control, root)) continue;
            one(w, all[i]);
        }
        held_ = wasHeld;
        return i;
    }

    int depth = 0;

private:
    void one(QPointer<QWidget> root, const Action& a) {
        const QString what = window_ + ": " + describe(a.control);
        db::Database& db = *Runtime::instance().database();
        const QPointer<fw::StdForm> form =
            qobject_cast<fw::StdForm*>(root.data()) ? qobject_cast<fw::StdForm*>(root.data()) : fw::formOf(a.control);
        const int mode = form ? form->condflag() : 0;
        db::DataSession* session = &Runtime::instance().currentSession();
        const QString selected = session->selectedAlias();
        const int escapes = fw::GuardedApplication::escapes();
        const size_t shownBefore = answers_.shown.size();
        const QList<QWidget*> before = openWindows();
        const QString control = a.control->objectName();
        const qsizetype faultsBefore = faults.size();
        if (qEnvironmentVariableIsSet("ZV_WALK_TRACE")) fprintf(stderr, "walk %s\n", qPrintable(what));
        // The action is called directly, not through the event loop: what escapes it
        // would have reached the last net.
        try {
            run(a);
            QApplication::processEvents();
            QApplication::processEvents();
        } catch (const std::exception& e) {
            faults << what + ": an error escaped the action: " + QString::fromUtf8(e.what()).left(80);
            while (db.inTransaction()) db.rollback();
        }

        if (fw::GuardedApplication::escapes() != escapes) faults << what + ": an error reached the last net";
        bool busyMet = false, told = false;
        for (size_t i = shownBefore; i < answers_.shown.size(); ++i) {
            const Message& m = answers_.shown[i];
            if (m.buttons == Buttons::RetryCancel) {
                busyMet = true;
                continue;
            }
            told |= busyMet;
            if (kOwnText.match(m.text).hasMatch()) faults << what + ": the message shows the database's text: " + m.text;
            if (!control.isEmpty() && m.text.contains("(" + control + ")", Qt::CaseInsensitive))
                faults << what + ": the message names the control by its internal name: " + m.text;
        }
        if (busyMet && !told) faults << what + ": the busy databases were met and nothing was said";
        // A window the action opened is current now, rightly; a change log entry that
        // could not be written stops nothing.
        const bool opened = openedSince(before, root);
        bool failed = false;
        for (size_t i = shownBefore; i < answers_.shown.size(); ++i)
            failed |= answers_.shown[i].icon == Icon::Stop && answers_.shown[i].buttons != Buttons::RetryCancel &&
                      !answers_.shown[i].text.startsWith(QStringLiteral("異動記錄無法寫入"));
        if (busyMet && failed && !opened) {
            if (form && form->condflag() != mode)
                faults << what + QString(": the window's mode went from %1 to %2").arg(mode).arg(form->condflag());
            if (Runtime::instance().hasSession(session) &&
                (&Runtime::instance().currentSession() != session || session->selectedAlias() != selected))
                faults << what + ": the data session was not put back";
        }
        if (db.inTransaction()) {
            faults << what + ": a transaction was left open";
            db.rollback();
        }
        if (qEnvironmentVariableIsSet("ZV_WALK_TRACE"))
            for (qsizetype i = faultsBefore; i < faults.size(); ++i) fprintf(stderr, "FAULT %s\n", qPrintable(faults[i]));
        closeNewWindows(before, root);
    }

    static bool openedSince(const QList<QWidget*>& before, QWidget* root) {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (!before.contains(t) && t != root && t->isVisible()) return true;
        if (QMdiArea* area = fw::StdForm::workArea())
            for (QMdiSubWindow* sub : area->subWindowList())
                if (!before.contains(sub) && sub->widget() != root && sub->isVisible()) return true;
        return false;
    }

    // Windows the action opened go, so that each action starts from its own window.
    void closeNewWindows(const QList<QWidget*>& before, QWidget* keep) {
        for (QWidget* t : QApplication::topLevelWidgets()) {
            if (before.contains(t) || t == keep || !t->isVisible()) continue;
            if (auto* f = qobject_cast<fw::StdForm*>(t)) f->release();
            else t->close();
        }
        if (QMdiArea* area = fw::StdForm::workArea())
            for (QMdiSubWindow* sub : area->subWindowList())
                if (auto* f = qobject_cast<fw::StdForm*>(sub->widget());
                    f && f != keep && (!keep || !keep->isAncestorOf(f)) && f->window() != keep && sub->widget() != keep)
                    if (!before.contains(sub) && f->objectName() != window_) f->release();
        QApplication::processEvents();
    }

    QString dir_;
    WalkingAnswers& answers_;
    QString window_;
    bool held_ = false;
};

int WalkingAnswers::exec(QDialog& dialog, const QString& name) {
    dialogsRun << name;
    // Qt's own dialogs (a file or colour dialog) are Qt's to test.
    const bool qts = qobject_cast<QFileDialog*>(&dialog) || qobject_cast<QColorDialog*>(&dialog) ||
                     qobject_cast<QFontDialog*>(&dialog) || QString(dialog.metaObject()->className()).startsWith("QPageSetup") ||
                     QString(dialog.metaObject()->className()).startsWith("QPrint");
    if (walk && walk->depth < 1 && !qts) {
        ++walk->depth;
        walk->controls(&dialog, 0);
        --walk->depth;
    }
    dialog.setResult(QDialog::Rejected);
    return QDialog::Rejected;
}

}  // namespace

class BusyWalk : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        answers = std::make_shared<WalkingAnswers>();
        Interaction::install(answers);
        ui = answers;
        app::prepareDatabases();
        app::registerWindows();
        db::Database& db = *Runtime::instance().database();
        // A record in the main registers, so that navigators and grids have rows.
        db.exec("INSERT INTO st.ctm (ctmno, ctmname, tel1) VALUES ('C001', '王小明', '0223456789')");
        db.exec("INSERT INTO st.sup (supno, supname) VALUES ('S001', '大同零件')");
        db.exec("INSERT INTO st.goods (goodno, goodname, supno) VALUES ('G001', '機油', 'S001')");
        db.setBusyTimeout(0);
    }
    std::shared_ptr<WalkingAnswers> answers;
};

TEST_F(BusyWalk, EveryWindowsControlsOnBusyDatabasesSayWhyAndLeaveTheWindowAsItWas) {
    app::MainWindow main;
    fw::StdForm::setWorkArea(main.workArea());
    main.show();
    // A modal loop the walk did not expect (a menu, a dialog run without the
    // program's interaction) is closed and counted.
    QStringList modal;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        // Only a loop of its own waits: the walk itself runs no event loop.
        if (QThread::currentThread()->loopLevel() == 0) return;
        if (QWidget* m = QApplication::activeModalWidget()) {
            modal << describe(m);
            m->close();
        }
        if (QWidget* p = QApplication::activePopupWidget()) {
            modal << describe(p);
            p->close();
        }
    });
    watchdog.start(200);

    // A backup that would end the program ends nothing here.
    const std::function<void()> endProgram = backupEndProgram();
    backupEndProgram() = [] {};
    Walk walk(dir.path(), *answers);
    answers->walk = &walk;
    QStringList names = fw::windowFactories().keys();
    names.sort();
    ASSERT_GT(names.size(), 50);
    for (const QString& name : names) walk.window(name);
    answers->walk = nullptr;
    backupEndProgram() = endProgram;
    fw::StdForm::setWorkArea(nullptr);

    EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.size() << " faults:\n" << walk.faults.join("\n").toStdString();
    EXPECT_TRUE(modal.isEmpty()) << modal.join("\n").toStdString();
}

// Another workstation writing while a document is begun on a new installation,
// whose counter record the first peek must write: the New is given up with the
// numbering's words and the window stays as it was, in every document window and
// in the counter's quick windows, which begin their document as they open.
TEST_F(BusyWalk, ANewWhoseNumberCannotBeShownIsGivenUp) {
    app::MainWindow main;
    fw::StdForm::setWorkArea(main.workArea());
    main.show();
    env().set("lcCtmno", "C001");  // the counter hands a customer over
    // Serial numbers for every kind (string 1 starts blank, which is typed numbers).
    for (int mode : {255, 267, 272, 276, 289, 291, 293, 338, 340, 342}) setmark("1", mode, 1, "0");
    const struct {
        const char* window;
        bool opensNew;
    } windows[] = {
        {"cash", false},    {"cashout", false},   {"input", false},   {"inpback", false},
        {"preout", false},  {"rcdebt", false},    {"retcar", false},  {"routp", false},
        {"rpunish", false}, {"rsalc", false},     {"wkmsg", false},   {"countrent", true},
        {"countret", true}, {"countrsalc", true}, {"rcashin", false}, {"carcharge", false},
    };
    // One hold for all the windows (it lasts its time whatever is done meanwhile).
    test::DatabasesHeldBusy writing(dir.path(), 10000);
    ASSERT_TRUE(writing.ok()) << writing.error().toStdString();
    for (const auto& w : windows) {
        SCOPED_TRACE(w.window);
        const size_t before = answers->shown.size();
        QPointer<fw::EntryForm> form = qobject_cast<fw::EntryForm*>(fw::openWindow(w.window, {}));
        QApplication::processEvents();
        ASSERT_TRUE(form);
        if (!w.opensNew) form->bar()->click(fw::CmdMenu::New);
        QApplication::processEvents();
        EXPECT_EQ(form->condflag(), fw::kIdle);
        QStringList said;
        for (size_t i = before; i < answers->shown.size(); ++i) said << answers->shown[i].text;
        EXPECT_TRUE(said.join("|").contains(QStringLiteral("無法取得單據編號"))) << said.join("|").toStdString();
        form->release();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    fw::StdForm::setWorkArea(nullptr);
}
