/*
 * Runs the life of a program window: open() registers it, takes the opening and rights steps, sets
 * the mode, fills the controls and shows it; release() ends it. Controls find their window through
 * formOf() and exchange values with the cursors of its data session through refresh() and
 * storeValue(), while bars and focus targets are reached by object paths. The current session is
 * shared by the whole program, so an activated window makes its own session current. Leaving by
 * the close box first settles unsaved input.
 */
#include "framework/controls/stdforms.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/cmdmenu2.h"
#include "framework/controls/controls.h"
#include "framework/controls/cursorgrid.h"
#include "framework/data/serverdata.h"
#include "framework/controls/formlog.h"
#include "framework/controls/fpointer.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/guard.h"
#include "framework/controls/scriptbridge.h"

#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/scripthost.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/sqlconn.h"
#include "services/sqldialect.h"
#include "services/text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTimer>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSqlQuery>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zv::fw {

namespace {
// The QPointer turns null by itself when the area is destroyed, so a window opened later takes the
// stand-alone branch of open().
QPointer<QMdiArea>& workAreaSlot() {
    static QPointer<QMdiArea> a;
    return a;
}

bool loginOn() { return sysmark::loginRequired() == "1"; }

// The colour number of the settings (red + green*256 + blue*65536) as a colour.
QColor colourOf(const Decimal& n) {
    // For example 33023 is 255 + 128*256, which gives red 255, green 128, blue 0.
    const qint64 v = n.toInt64();
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}
}  // namespace

void StdForm::setWorkArea(QMdiArea* area) { workAreaSlot() = area; }
QMdiArea* StdForm::workArea() { return workAreaSlot(); }

StdForm::StdForm(const QString& name, const QString& caption, bool ownSession, QWidget* parent)
    : QWidget(parent), form1_(new QWidget(this)), ownSession_(ownSession) {
    setObjectName(name);
    setWindowTitle(caption);
    form1_->setObjectName("Form1");
    form1_->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form1_);
    Runtime& rt = Runtime::instance();
    // A window without its own session joins the one current at this moment, so it must be built
    // while the caller's session is current. zv::init is qualified because the member init() would
    // hide it.
    if (ownSession_) {
        session_ = &rt.newSession(name);
        zv::init(2);
    } else {
        session_ = &rt.currentSession();
    }
}

StdForm::~StdForm() {
    // A joined session is left alone, since other windows may still work in it.
    if (ownSession_) Runtime::instance().dropSession(session_);
}

db::DataSession& StdForm::session() { return *session_; }

db::Database& StdForm::database() { return *Runtime::instance().database(); }

db::Cursor& StdForm::openView(const QString& view, const QString& alias) { return session_->openView(view, alias); }

FittingScroll::FittingScroll(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
}

QSize FittingScroll::sizeHint() const {
    const int bar = verticalScrollBar()->sizeHint().width();
    // The bar's thickness is added both ways: contents of 400 x 300 with a bar of 16 ask for 416 x
    // 316.
    return widget() ? widget()->sizeHint() + QSize(bar, bar) : QScrollArea::sizeHint();
}

bool FittingScroll::eventFilter(QObject* o, QEvent* e) {
    // QScrollArea installs itself as event filter on the widget it is given, so the pane's layout
    // requests pass through here.
    if (o == widget() && e->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(o, e);
}

QObject* StdForm::objectAt(const QString& path) const {
    // Paths name Form1 first, as the windows write them; the window set itself is
    // the root.
    return objectAtPath(const_cast<StdForm*>(this), path);
}

CmdMenu* StdForm::cmdmenu() const { return qobject_cast<CmdMenu*>(objectAt(pcmdmenu)); }
FPointer* StdForm::pointer() const { return qobject_cast<FPointer*>(objectAt(pPointer)); }

// Positions count from 1: with "1101111111" position 3 is denied. A position past the end of the
// trimmed string is allowed.
bool StdForm::hasRight(int position) const {
    if (!loginOn()) return true;
    const QString r = pUserright.trimmed();
    return position > r.size() || r[position - 1] != '0';
}

QString StdForm::adjustProgramName() const { return pscrprg.trimmed().isEmpty() ? "Scr_" + objectName() : pscrprg.trimmed(); }

// The mode is stored first, because inputAllowed() derives from it. The focus step waits for the
// next pass of the event loop, after the controls have been opened or closed; with the window as
// its context it is dropped if the window is deleted before that.
void StdForm::setCondflag(int mode) {
    condflag_ = mode;
    const bool allowed = inputAllowed();
    for (QWidget* w : form1_->findChildren<QWidget*>())
        if (auto* b = dynamic_cast<Bindable*>(w)) b->setInputAllowed(allowed);
    emit modeChanged(mode);
    // A box the new mode closes drops the focus: the bar's first button it leaves
    // open takes it, as when the window opened, so the access keys and Tab go on.
    QTimer::singleShot(0, this, [this] {
        // Only in the window in front, which the focus then does not change.
        const bool inFront = sub_ ? sub_->mdiArea() && sub_->mdiArea()->activeSubWindow() == sub_ : isActiveWindow();
        if (QApplication::focusWidget() || !isVisible() || !inFront) return;
        if (QWidget* bar = qobject_cast<QWidget*>(objectAt(pcmdmenu)))
            for (QAbstractButton* b : bar->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->isEnabled() && b->focusPolicy() != Qt::NoFocus) {
                    // Moving the focus can run handlers that change the current session; the one
                    // from before is put back, provided it still exists.
                    db::DataSession* current = &Runtime::instance().currentSession();
                    b->setFocus(Qt::OtherFocusReason);
                    if (Runtime::instance().hasSession(current)) Runtime::instance().setCurrentSession(current);
                    return;
                }
    });
}

bool StdForm::hasUnsavedInput() const {
    QObject* bar = objectAt(pcmdmenu);
    return inputAllowed() && (qobject_cast<CmdMenu*>(bar) || qobject_cast<CmdMenu2*>(bar));
}

bool StdForm::saveInput() {
    QObject* bar = objectAt(pcmdmenu);
    if (auto* b = qobject_cast<CmdMenu*>(bar)) return b->saveToLeave();
    // The click returns no result, so success is read from the mode: a window still adding or
    // editing afterwards was not saved.
    if (auto* b2 = qobject_cast<CmdMenu2*>(bar)) b2->click(CmdMenu2::Save);
    return !hasUnsavedInput();
}

void StdForm::discardInput() {
    QObject* bar = objectAt(pcmdmenu);
    if (auto* b = qobject_cast<CmdMenu*>(bar)) b->click(CmdMenu::Undo);
    else if (auto* b2 = qobject_cast<CmdMenu2*>(bar)) b2->click(CmdMenu2::Undo);
}

void StdForm::refresh() {
    for (QWidget* w : form1_->findChildren<QWidget*>()) {
        auto* b = dynamic_cast<Bindable*>(w);
        if (!b || b->controlSource().isEmpty()) continue;
        // "cust.name" splits into cursor cust and field name. When the cursor is not open or lacks
        // the field, the control keeps what it shows.
        const QString alias = b->controlSource().section('.', 0, 0);
        const QString field = b->controlSource().section('.', 1);
        db::Cursor* c = session_->cursor(alias);
        if (c && c->fieldIndex(field) >= 0) b->showValue(c->value(field));
    }
    emit refreshed();
}

namespace {
// The stored files hold Big5: a typed character it has no code for is refused by
// name rather than stored as "?".
void refuseOutsideBig5(const db::Cursor& c, const QString& field, const QVariant& v) {
    const int i = c.fieldIndex(field);
    if (i < 0 || c.fields()[i].type != db::FieldType::Char) return;
    const QString ch = text::outsideCp950(v.toString());
    if (ch.isEmpty()) return;
    // toUcs4() yields the whole code point, so a character beyond the basic plane is named by one
    // number, such as U+1F600, and not by half a surrogate pair.
    throw db::FieldError(zhEn(QStringLiteral("「%1」(U+%2) 無法以 Big5 儲存,請改用其他字: %3"),
                              QStringLiteral("\"%1\" (U+%2) cannot be stored in Big5; use another character: %3"))
                             .arg(ch, QString::number(ch.toUcs4().value(0), 16).toUpper(), field));
}
}  // namespace

bool StdForm::storeValue(const QString& controlSource, const QVariant& v) {
    const QString alias = controlSource.section('.', 0, 0);
    const QString field = controlSource.section('.', 1);
    db::Cursor* c = session_->cursor(alias);
    if (!c) return false;
    if (c->eof()) {
        // A window whose record could not be read (or is gone) has nowhere to put it.
        msgbox(zhEn(QStringLiteral("W目前沒有資料,無法輸入"), QStringLiteral("WThere is no record to type into")));
        return false;
    }
    // The Big5 check stands before setValue(), so a refused character leaves the field as it was.
    // Field and schema errors both end in a message and false, and do not reach the calling
    // control.
    try {
        refuseOutsideBig5(*c, field, v);
        c->setValue(field, v);
        return true;
    } catch (const db::FieldError& e) {
        msgbox("W" + e.message);
    } catch (const db::SchemaError& e) {
        msgbox("W" + loggedCause(windowTitle(), e));
    }
    return false;
}

// The order matters: formInit() runs the adjust program before the rights step, the mode is then
// set again so that controls added since construction receive it, and refresh() fills them before
// the window is shown.
void StdForm::open(const QVariantList& args) {
    Runtime::instance().registerWindow(objectName(), this);
    formInit();
    init(args);
    setCondflag(condflag_);
    refresh();
    if (QMdiArea* area = workArea()) {
        // A window without a command bar (and so without its 結束) has a close box.
        const Qt::WindowFlags close = cmdmenu() ? Qt::WindowFlags() : Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        sub_ = area->addSubWindow(this, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | close);
        // addSubWindow() makes the frame the parent of this widget, so deleting the frame on close
        // deletes the window with it.
        sub_->setAttribute(Qt::WA_DeleteOnClose);
        // A window in the area learns of its activation here; changeEvent() handles only windows
        // that have no sub_.
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
            if (w && w == sub_) {
                Runtime::instance().setCurrentSession(session_);
                applyRights();
            }
        });
        // Filled by its size, not maximized: a maximized sub-window would make the
        // area open every later window maximized too.
        if (pfillscreen) sub_->setGeometry(QRect(QPoint(0, 0), area->viewport()->size()));
        sub_->show();
    } else {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint |
                       (cmdmenu() ? Qt::WindowFlags() : Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint));
        pfillscreen ? showMaximized() : show();
    }
    Runtime::instance().setCurrentSession(session_);
    applyRights();
}

// releasing_ is set first because close() leads to closeEvent(), which would otherwise refuse and
// ask about unsaved input. The current session is cleared before the deletion, as the destructor
// may drop it. deleteLater() lets a caller inside this window, such as a button's click, return
// before the object goes.
void StdForm::release() {
    releasing_ = true;
    emit released();
    if (&Runtime::instance().currentSession() == session_) Runtime::instance().setCurrentSession(nullptr);
    if (sub_) sub_->close();
    else close();
    deleteLater();
}

void StdForm::formInit() {
    if (psetbackcolor != 0) {
        QPalette p = form1_->palette();
        p.setColor(QPalette::Window, colourOf(env().number("_xformrgb")));
        form1_->setPalette(p);
    }
    runAdjustProgram();
    const bool server = env().text("_xprgver").trimmed() == "SQL";
    if (sysmark::changeLogOn() == "1" && (server || changeLogExists()))
        formLog(windowTitle(), zhEn(QStringLiteral("進入處理"), QStringLiteral("Enter ther form")), "Form1");
    // Types 1 to 4 take a position in character units from the settings: _xtop1 of 2.5 with a font
    // height of 16 gives y = 40. Type 5 centres on the primary screen by the size the window has
    // at this point; other values leave the position alone.
    if (pxytype >= 1 && pxytype <= 4) {
        const QFontMetrics fm(font());
        const QString n = QString::number(pxytype);
        const int top = (env().number("_xtop" + n) * Decimal(fm.height())).round(0).toInt64();
        const int left = (env().number("_xleft" + n) * Decimal(fm.averageCharWidth())).round(0).toInt64();
        move(left, top);
    } else if (pxytype == 5) {
        if (const QScreen* s = QApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    }
}

// Having no adjust program is a normal case and passes silently. ooKey stands for Form1, so a
// program writes ooKey.Label1 without naming the form.
void StdForm::runAdjustProgram() {
    const QString path = Runtime::instance().path("prg/" + adjustProgramName() + ".js");
    if (!QFile::exists(path)) return;
    ScriptHost host;
    host.expose("ooKey", wrapObject(host, form1_));
    const ScriptResult r = host.runFile(path);
    if (!r.ok) {
        // The error and the line it stands on, so the program can be put right.
        QString where = r.error;
        QFile f(path);
        // Script lines count from 1 and the list from 0; value() gives an empty string for a line
        // past the end.
        if (r.line > 0 && f.open(QIODevice::ReadOnly))
            where +=
                "\n" + QString::number(r.line) + ": " + QString::fromUtf8(f.readAll()).split('\n').value(r.line - 1).trimmed();
        msgbox(zhEn(QStringLiteral("W調整程式"), QStringLiteral("WAdjustment program ")) + path +
               zhEn(QStringLiteral("有誤,請修正"), QStringLiteral(" errors,please modify")) + "\n" + where);
    }
}

void StdForm::init(const QVariantList& args) {
    rightsStep(args);
    // The release is queued because open() is still running: open() finishes its steps first, and
    // the event loop then closes the window.
    if (pSqlQuery && !serverFirstQuery()) QMetaObject::invokeMethod(this, &StdForm::release, Qt::QueuedConnection);
}

// Reads the greatest key into pDispkey and queries the window's views again with it. With field
// tradeno and table sales the text is "select max(tradeno) as exp from sales"; pSqlwhere is
// appended as it stands, so it must bring its own "where".
bool StdForm::serverFirstQuery() {
    const auto conn = currentConnection();
    const bool names = db::isPlainIdentifier(pSqlmainfield) && db::isPlainIdentifier(pSqlmaindbf);
    QSqlQuery q(conn ? *conn : QSqlDatabase());
    // The names come from the window's own design, never from what a user typed.
    const QString sql = QString("select max(%1) as exp from %2").arg(pSqlmainfield, pSqlmaindbf) +
                        (pSqlwhere.trimmed().isEmpty() ? QString() : " " + pSqlwhere.trimmed());
    // The tests run left to right, so nothing is prepared without a connection or with names that
    // are not plain identifiers. Table and field names cannot be bound as parameters, which is why
    // they are checked and put into the text.
    if (!conn || !names || !sql::prepareServer(q, sql) || !q.exec()) {
        msgbox(zhEn(QStringLiteral("W通道無法建立,請重新進入"),
                    QStringLiteral("WThe connection can not be established, please re-enter")));
        return false;
    }
    // The greatest key of an empty table comes back as a null.
    if (!q.next() || q.value(0).toString().trimmed().isEmpty()) {
        msgbox(zhEn(QStringLiteral("W檔內無任何資料"), QStringLiteral("WFile without any data")));
        // An empty table is not a failure: the views are still queried, with an empty key, and the
        // window stays open.
        pDispkey.clear();
    } else {
        pDispkey = text::rtrim(q.value(0).toString());
    }
    db::DataSession::SelectGuard guard(*session_);
    QStringList views{pSqlmaintable};
    for (const QString& v : pSqlItemtable) views << v;
    try {
        // Blank names and views that are not open in this session are skipped.
        for (const QString& v : views)
            if (db::Cursor* c = v.trimmed().isEmpty() ? nullptr : session_->cursor(v.trimmed())) {
                c->setParameter(pDispkey);
                c->requery();
            }
    } catch (const serverdata::ChannelError&) {
        // The server views could not be read (the clerk was told).
        return false;
    }
    return true;
}

// With login on, (3, 12) gives every right and then the user's rights cell for 3 and 12, if that
// is not empty. With login off the same pair leaves the string as it was, which hasRight() then
// does not read. (5, 0) ends in the first branch. An argument count other than two starts from
// every right, whether login is on or off.
void StdForm::rightsStep(const QVariantList& args) {
    const bool login = loginOn();
    const bool menuPair = args.size() >= 2 && args[0].canConvert<int>() && args[1].toInt() != 0;
    if (args.size() == 2 && args[1].toInt() == 0) {
        // A function code: the rights list that nothing fills gives every right.
        if (login) pUserright = "1111111111";
        return;
    }
    if (args.size() != 2) pUserright = "1111111111";
    if (menuPair && login) {
        pUserright = "1111111111";
        // Further arguments do not lift what the user's rights line for this
        // function denies.
        const QString cell = env().right(args[0].toInt(), args[1].toInt());
        if (!cell.isEmpty()) pUserright = cell;
    }
}

void StdForm::applyRights() {
    if (!loginOn()) return;
    // A path that leads nowhere gives nullptr, which dynamic_cast passes on, so a window may lack
    // some or all of these bars.
    for (const char* bar : {"Form1.Cmdmenu1", "Form1.Prtseter1", "Form1.Prtseter2"})
        if (auto* r = dynamic_cast<RightsAware*>(objectAt(bar))) r->applyRights();
}

void StdForm::changeEvent(QEvent* e) {
    // A released window, its deletion pending, no longer makes its session current.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !sub_ && !releasing_) {
        Runtime::instance().setCurrentSession(session_);
        applyRights();
    }
    QWidget::changeEvent(e);
}

void StdForm::closeEvent(QCloseEvent* e) {
    if (releasing_) {
        e->accept();
        return;
    }
    // The close box leaves as the program's exit does: typing not saved yet is
    // saved, thrown away or kept on the clerk's answer first. It runs after the
    // event, so the question and the save never run inside the window's closing.
    e->ignore();
    QMetaObject::invokeMethod(
        this,
        [this] {
            guarded(this, windowTitle(), [this] {
                // releasing_ is looked at again because the window may have been released while
                // the question was open or the save ran; a second release would emit released()
                // twice.
                if (confirmLeaving() && !releasing_) release();
            });
        },
        Qt::QueuedConnection);
}

bool StdForm::confirmLeaving() {
    if (!hasUnsavedInput()) return true;
    const int answer = msgbox(
        "Z" + zhEn(QStringLiteral("「%1」尚有資料輸入中未存檔,是否存檔?\n是:存檔後結束  否:放棄輸入  取消:回到視窗繼續輸入"),
                   QStringLiteral("\"%1\" holds typing not saved yet. Save it?\nYes: save and leave  No: discard it  "
                                  "Cancel: back to the window"))
                  .arg(windowTitle().trimmed()));
    if (answer == kYes) return saveInput();  // a failed save said why; the typing stays
    // Any answer other than yes or no counts as staying, and the typing is kept.
    if (answer != kNo) return false;
    discardInput();
    return true;
}

void StdForm::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    addEditActions(menu, QApplication::focusWidget());
    if (!shortcuts_[0].trimmed().isEmpty()) {
        menu.addSeparator();
        // The first blank entry ends the menu, so later ones are not shown. "Price@show()" appears
        // as Price and runs show(); further '@' signs stay part of the command, and an entry
        // without one does nothing when chosen.
        for (const QString& s : shortcuts_) {
            if (s.trimmed().isEmpty()) break;
            const QString prompt = s.section('@', 0, 0);
            const QString command = s.section('@', 1).trimmed();
            menu.addAction(prompt, this, [command] {
                if (command.isEmpty()) return;
                ScriptHost host;
                const ScriptResult r = host.run(command, "shortcut");
                if (!r.ok) msgbox("W" + r.error);
            });
        }
    }
    menu.exec(e->globalPos());
}

void StdForm::keyPressEvent(QKeyEvent* e) {
    if (!handleFunctionKey(this, e)) QWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- controls' helpers

StdForm* formOf(const QWidget* w) {
    // The walk starts at the widget itself and stops at the nearest StdForm, so a control in a
    // nested window set belongs to the inner one.
    for (QObject* o = const_cast<QWidget*>(w); o; o = o->parent())
        if (auto* f = qobject_cast<StdForm*>(o)) return f;
    return nullptr;
}

bool inputAllowedFor(const QWidget* control) {
    const StdForm* f = formOf(control);
    return f && f->inputAllowed();
}

namespace {
// The button of a bar that an access key presses.
QAbstractButton* buttonWithAccessKey(QObject* bar, QChar key) {
    // Qt marks an access key with '&' in the button text: F3 looks for "&S" and F4 for "&U", and
    // the first match among the bar's buttons wins.
    const QString marker = QString("&") + key;
    for (QAbstractButton* b : bar->findChildren<QAbstractButton*>())
        if (b->text().contains(marker, Qt::CaseInsensitive)) return b;
    return nullptr;
}
}  // namespace

void addEditActions(QMenu& menu, QWidget* target) {
    // The slots are called by name, so line edits and text edits need no common type here. The
    // QPointer makes an entry do nothing when the control is null or was deleted while the menu
    // was open.
    QPointer<QWidget> t(target);
    auto edit = [&](const QString& zh, const QString& en, const char* slot) {
        menu.addAction(zhEn(zh, en), [t, slot] {
            if (t) QMetaObject::invokeMethod(t, slot);
        });
    };
    edit(QStringLiteral("剪  下"), "Cut", "cut");
    edit(QStringLiteral("複  製"), "Copy", "copy");
    edit(QStringLiteral("貼 上"), "Paste", "paste");
    edit(QStringLiteral("全 選"), "Select all", "selectAll");
}

void showEditMenu(QWidget* target, const QPoint& globalPos) {
    QMenu menu(target);
    addEditActions(menu, target);
    menu.exec(globalPos);
}

// Boxes with refused typing come first, even though the focus has left them; formOf() leaves out
// those of a nested window. After that only the focused control is committed, and a focus outside
// this window counts as nothing to store.
bool commitFocusedInput(const StdForm* f) {
    QWidget* w = QApplication::focusWidget();
    // A box left for a button that takes the focus, with typing it refused: the
    // button's work waits until it is put right there (it says why again).
    if (f)
        for (auto* box : f->findChildren<BoundLineEdit*>())
            if (box != w && formOf(box) == f && box->holdsRefusedTyping()) return box->commit();
    if (!w || formOf(w) != f) return true;
    // While a cell is edited its editor has the focus, not the grid, so the parents are searched.
    // This precedes the box types below so that an editor of such a type is still committed by its
    // grid.
    for (QWidget* p = w; p && p != f; p = p->parentWidget())
        if (auto* g = qobject_cast<CursorGrid*>(p)) return g->commitEditor();
    if (auto* box = dynamic_cast<BoundLineEdit*>(w)) return box->commit();
    if (auto* memo = qobject_cast<TextGet*>(w)) return memo->commit();
    if (auto* list = qobject_cast<Combo*>(w)) return list->commitTyped();
    // In an editable combo the inner line edit holds the focus, and its parent is the Combo.
    if (auto* list = qobject_cast<Combo*>(w->parentWidget())) return list->commitTyped();
    return true;
}

void focusObject(QObject* o) {
    if (auto* w = qobject_cast<QWidget*>(o)) {
        // A control that its window's mode keeps closed does not take the focus.
        const QWidget* target = w;
        while (target->focusProxy()) target = target->focusProxy();
        // The policy is read at the end of the proxy chain, since that widget would receive the
        // focus; setFocus() on w follows the same chain.
        if (target->focusPolicy() != Qt::NoFocus) w->setFocus(Qt::ShortcutFocusReason);
    } else if (o) {
        QMetaObject::invokeMethod(o, "setFocus");
    }
}

// True means the key is used up, even when there is no window, button or path for it. F6 gives
// number 6 and so entry 1 of the focus paths, "Form1.Xbrowse1.Grid1" unless the window set
// another.
bool handleFunctionKey(QWidget* control, QKeyEvent* e) {
    const int k = e->key();
    if (k < Qt::Key_F3 || k > Qt::Key_F12) return false;
    StdForm* f = formOf(control);
    if (!f) return true;
    if (k == Qt::Key_F3 || k == Qt::Key_F4) {
        if (QObject* bar = f->objectAt(f->pcmdmenu))
            if (QAbstractButton* b = buttonWithAccessKey(bar, k == Qt::Key_F3 ? 'S' : 'U'))
                if (b->isEnabled()) b->click();
        return true;
    }
    const QString path = f->focusPath(k - Qt::Key_F1 + 1);
    if (path.trimmed().isEmpty()) return true;
    focusObject(f->objectAt(path));
    return true;
}

QWidget* openWindowSet(StdForm* w, const QVariantList& args, bool modal) {
    if (!modal) {
        w->open(args);
        return w;
    }
    // With the work area taken away, open() shows the window as a top-level one, which application
    // modality needs. The modality is set before open() because Qt applies it when a window is
    // shown. The area is put back afterwards for later windows; the call returns without waiting
    // for this one to close.
    QMdiArea* area = StdForm::workArea();
    StdForm::setWorkArea(nullptr);
    w->setWindowModality(Qt::ApplicationModal);
    w->open(args);
    StdForm::setWorkArea(area);
    return w;
}

}  // namespace zv::fw
