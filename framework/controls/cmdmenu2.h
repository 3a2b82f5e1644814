#pragma once
// The command group of code-table windows, whose rows are all edited at once in
// one line grid: edit switches the window to editing, save drops the rows whose
// key was left blank and commits every row of the table in one transaction, undo
// reverts them all, close logs and leaves. CodeListForm is such a window built
// from a table of its columns.
#include "framework/controls/bindable.h"
#include "framework/controls/cmdmenu.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/xbrowse.h"

#include <QWidget>

#include <array>
#include <functional>

class QToolButton;

namespace zv::fw {

class CmdMenu2 : public QWidget, public RightsAware {
    Q_OBJECT
    Q_PROPERTY(QString ptablename MEMBER ptablename)
    Q_PROPERTY(bool pviewdbf MEMBER pviewdbf)
    Q_PROPERTY(bool psqlview MEMBER psqlview)

public:
    enum Button { Save, Undo, Print, Close, Edit, Query, Adjust };
    static constexpr int kButtons = 7;

    // The group is named Cmdmenu1, so that F3 and F4 of the window press its save
    // and undo through the window's default pcmdmenu.
    explicit CmdMenu2(QWidget* parent, const QString& name = "Cmdmenu1");

    // The cursor the grid edits, written back at save.
    QString ptablename = "sales_v";
    // The rows that the save deletes before it commits: those whose key is blank.
    std::function<bool(const db::Cursor&)> pdelkey = blankField("salesno");
    // The cursor is a view, read again after every save and undo.
    bool pviewdbf = true;
    // The cursor is a server view (serverdata::openServerView): the save writes its
    // rows back in one manual transaction of the server connection.
    bool psqlview = false;
    // What the window adds to the save (db::DocumentSave): checks, postings.
    db::SaveHooks saveHooks;

    // A condition that holds for the rows whose field is all blanks.
    static std::function<bool(const db::Cursor&)> blankField(const QString& field);

    QToolButton* button(Button b) const { return buttons_->at(b); }
    // A click as the user makes it: the window's own handler when it gave one, else
    // the group's action; a handler calls runDefault(b) to have it too.
    void click(Button b);
    void setHandler(Button b, std::function<void()> h) { handlers_[b] = std::move(h); }
    void runDefault(Button b);
    void applyRights() override;

private:
    void setStates(bool editing);
    void doSave(db::Cursor& c, const QString& remembered);
    void doUndo(db::Cursor& c, const QString& remembered);
    void toIdle();
    StdForm* form() const;

    BarButtons* buttons_;
    std::array<std::function<void()>, kButtons> handlers_;
};

// A code-table window as a table: its name, caption, edit view, the field whose
// blank value drops a row, and the grid's columns.
struct CodeListSpec {
    QString name;
    QString caption;
    QString view;
    QString blankKey;
    QVector<ColumnSpec> columns;
    QString pbrowmark = "1111111";
    bool adjust = false;              // keeps the adjust button (the others hide it with print and query)
    bool numberRows = false;          // entering column 1 of a row whose line_no is 0 numbers it
    CopyKey copyKey = CopyKey::Same;  // what a copied row's pkno becomes
    QString helpTopic;                // the help buttons' topic
    // false: the list works in the data session current when it opens (its caller's),
    // under the view's name or, when the caller has that name open, an alias of its own.
    bool ownSession = true;
};

class CodeListForm : public StdForm {
    Q_OBJECT
public:
    explicit CodeListForm(const CodeListSpec& spec, QWidget* parent = nullptr);
    ~CodeListForm() override;
    CmdMenu2* group() const { return group_; }
    XBrowse* browse() const { return browse_; }
    // The alias of the list's rows in its session.
    const QString& alias() const { return alias_; }

private:
    void followOwnerOfSession();
    bool ownSession_;
    QString alias_;
    CmdMenu2* group_;
    XBrowse* browse_;
};

}  // namespace zv::fw
