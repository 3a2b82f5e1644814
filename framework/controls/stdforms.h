#pragma once
// The base window of every window: a window set with one form, Form1, on which the
// controls sit. It keeps the window mode, the rights string, the picker value slot
// and the paths by which the bars and the function keys reach the window's parts.
#include "framework/controls/bindable.h"

#include "services/db/cursor.h"

#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include <array>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace zv::fw {

// Boxes or settings that scroll once their window is held to a small screen: it asks
// for the room of all of them, so a large screen shows them without scrolling.
class FittingScroll : public QScrollArea {
public:
    explicit FittingScroll(QWidget* parent);
    QSize sizeHint() const override;

protected:
    // The pane's size asked again whenever its layout changes (boxes, pages or
    // grids added after it was set), so the window around fits what it holds now.
    bool eventFilter(QObject* o, QEvent* e) override;
};

class CmdMenu;
class FPointer;

// Window modes.
enum Mode : int { kAdding = 1, kIdle = 2, kEditing = 3, kDeleting = 4, kUndoing = 7 };

class StdForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int pCondflag READ condflag WRITE setCondflag)
    Q_PROPERTY(bool pNewflag MEMBER pNewflag)
    Q_PROPERTY(QString pUserright MEMBER pUserright)
    Q_PROPERTY(QString pKeyvalue MEMBER pKeyvalue)
    Q_PROPERTY(QString pFuture1 MEMBER pFuture1)
    Q_PROPERTY(QString pFuture2 MEMBER pFuture2)
    Q_PROPERTY(QString pGetkey MEMBER pGetkey)
    Q_PROPERTY(QString pPointer MEMBER pPointer)
    Q_PROPERTY(QString pcmdmenu MEMBER pcmdmenu)
    Q_PROPERTY(QString pscrprg MEMBER pscrprg)
    Q_PROPERTY(int psetbackcolor MEMBER psetbackcolor)
    Q_PROPERTY(int pxytype MEMBER pxytype)
    Q_PROPERTY(QString caption READ windowTitle WRITE setWindowTitle)

public:
    // `name` is the window's internal name (the adjust program is prg/Scr_<name>.js);
    // `ownSession`: the window runs in a data session of its own.
    StdForm(const QString& name, const QString& caption, bool ownSession, QWidget* parent = nullptr);
    ~StdForm() override;

    // The form the controls sit on.
    QWidget* form1() const { return form1_; }

    // Opens the window: the form's opening step, then the rights step with the
    // arguments (menu pad and function number, and the window's own), then shows it
    // in the program's work area (or alone when there is none).
    void open(const QVariantList& args = {});
    // Closes the window for good (the close and exit buttons).
    void release();
    // The form's opening step alone, for a window set that a pick window hosts.
    void runOpeningStep() { formInit(); }

    int condflag() const { return condflag_; }
    void setCondflag(int mode);
    bool inputAllowed() const { return condflag_ == kAdding || condflag_ == kEditing; }
    // Typing not saved yet: the window is adding or editing a document through
    // its command bar (a query or print window's criteria are not a document).
    virtual bool hasUnsavedInput() const;
    // Saves it as the bar's save button does; true when nothing is left unsaved.
    virtual bool saveInput();
    // Throws it away as the bar's undo button does.
    virtual void discardInput();
    // Before the window or the program is left: with typing not saved, asks the
    // clerk to save it (then saves), throw it away (then undoes) or stay; true
    // when the window may go.
    bool confirmLeaving();

    // The object a path of the window names ("Form1.Cmdmenu1"), or nullptr.
    QObject* objectAt(const QString& path) const;
    CmdMenu* cmdmenu() const;
    FPointer* pointer() const;
    QString focusPath(int fkey) const { return focus_[fkey - 5]; }  // F5 .. F12
    void setFocusPath(int fkey, const QString& p) { focus_[fkey - 5] = p; }
    QString shortcut(int i) const { return shortcuts_[i - 1]; }  // 1 .. 5
    void setShortcut(int i, const QString& s) { shortcuts_[i - 1] = s; }
    // The right at a position of the rights string ("1" allowed, "0" denied); always
    // allowed while login is off or the string is blank there.
    bool hasRight(int position) const;

    // The data session the window works in.
    db::DataSession& session();
    db::Database& database();
    // Opens views in the window's session.
    db::Cursor& openView(const QString& view, const QString& alias = {});
    // Shows the current values of every bound control's field.
    void refresh();
    // Stores a typed value into the field of a control source; false after the
    // field's message when it refuses the value.
    bool storeValue(const QString& controlSource, const QVariant& v);
    // Opens the adjust program's file name.
    QString adjustProgramName() const;

    // The window set's properties.
    bool pNewflag = false;
    QString pUserright = QString(10, ' ');
    QString pKeyvalue;
    QString pFuture1, pFuture2;
    QString pGetkey = "Form1.Fgetkey1.Text1";
    QString pPointer = "Form1.Fpointer1";
    QString pcmdmenu = "Form1.Cmdmenu1";
    QString pscrprg;
    int psetbackcolor = 1;
    int pxytype = 0;
    // The window opens filling its work area (touch screens use the whole screen).
    bool pfillscreen = false;
    // Server data mode: the greatest key of the main table is read when the window
    // opens, and the window's views are queried again.
    bool pSqlQuery = false;
    QString pSqlmainfield = "tradeno";
    QString pSqlmaindbf, pSqlwhere, pSqlmaintable;
    std::array<QString, 10> pSqlItemtable;
    QString pDispkey;
    bool pcsview = false;
    // The pick guard: a key pick that put a value into a box sets pFuture2 to
    // "WINDOWS" and remembers the box and the value, so that leaving that box with
    // that value does not look the picked key up again.
    QPointer<QWidget> pickGuardBox;
    QString pickGuardValue;

    // Where entry windows open: the main window's work area.
    static void setWorkArea(QMdiArea* area);
    static QMdiArea* workArea();

signals:
    void modeChanged(int mode);
    void released();
    // After refresh(): grids show their cursors again.
    void refreshed();

protected:
    // The form's opening step: colour, adjust program, opening row of the change
    // log, position. A window may extend it (calling it) or replace it.
    virtual void formInit();
    // The window set's step: rights from the arguments.
    virtual void init(const QVariantList& args);
    void rightsStep(const QVariantList& args);
    // The server-mode first query; false when the window must close.
    bool serverFirstQuery();
    // Applies the rights to the buttons of the bars (at each activation with login on).
    void applyRights();
    void runAdjustProgram();

    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QWidget* form1_;
    int condflag_ = kIdle;
    std::array<QString, 8> focus_{"Form1.Fgetkey1", "Form1.Xbrowse1.Grid1", "Form1.Getkey1"};
    std::array<QString, 5> shortcuts_;
    bool ownSession_;
    db::DataSession* session_ = nullptr;
    bool releasing_ = false;
    QPointer<QMdiSubWindow> sub_;
};

// Opens a window with its arguments; `modal`: alone over the program, in front of
// the work area, as the counter opens the registers.
QWidget* openWindowSet(StdForm* w, const QVariantList& args, bool modal);

// The four entries of the edit shortcut menu, acting on `target`.
void addEditActions(QMenu& menu, QWidget* target);
// The edit shortcut menu of an input control, at the mouse.
void showEditMenu(QWidget* target, const QPoint& globalPos);
// Stores what the focused control of a window holds, as leaving it would, before a
// bar acts; false when the control refuses it (a key check), and the bar then
// does nothing.
bool commitFocusedInput(const StdForm* f);

// Gives the focus to the object of a path: a control, or a grid column.
void focusObject(QObject* o);

}  // namespace zv::fw
