#pragma once
// The command bar of entry forms: new, query, edit, delete, close, save, undo, print
// and adjust. It drives the window mode and carries out save, delete and undo over
// one header cursor and up to ten detail views in one transaction.
#include "framework/controls/bindable.h"

#include "services/db/docsave.h"

#include <QHash>
#include <QStringList>
#include <QStyle>
#include <QToolButton>
#include <QVector>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace zv::fw {

class StdForm;

// A button of a bar as a table row: caption and tooltip in Chinese and English,
// the access key, the position of its right in the rights string (0 for none),
// whether it is enabled at first, its picture of folder jpg.
struct BarButtonSpec {
    const char* member;
    const char* zh;
    const char* en;
    char key;
    const char* zhTip;
    const char* enTip;
    int right;
    bool enabled;
    const char* picture;
    QStyle::StandardPixmap fallback;
};

// The buttons of a bar, laid out in its layout. A button with a right hides and
// disables itself for good when login is on and the window's rights string denies
// it: as it is about to take the focus, and when the window applies the rights.
// With setting 1/111 "1" the adjust button is gone from the start.
class BarButtons : public QObject {
public:
    BarButtons(QWidget* bar, const BarButtonSpec* specs, int count, int adjust, std::function<void(int)> clicked);
    QToolButton* at(int i) const { return buttons_[i]; }
    bool hidden(int i) const { return hidden_[i]; }
    void checkRight(int i);
    void checkRights();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* bar_;
    const BarButtonSpec* specs_;
    QVector<QToolButton*> buttons_;
    QVector<bool> hidden_;
};

// What the clerk is told of a save that did not go through: a refusal's own text
// (empty: nothing), else the window's failure text (or the bar's, with the result
// code), with the cause in words when the databases gave one (`action` names the
// save in the error log).
QString saveFailureText(const db::SaveOutcome& r, const QString& failed, const QString& action);

// The adjust button of a window's bar: the adjust window of its adjust program.
void openAdjustWindow(StdForm* f, QWidget* parent);
// The adjust button of a window: the window named by its pscrprg, or "Scr_" and its
// internal name, with the arguments; the framework's standard adjust window when
// no such window exists.
void openAdjust(StdForm& form, const QVariantList& args = {});

class CmdMenu : public QWidget, public RightsAware {
    Q_OBJECT
    Q_PROPERTY(QString ptablename MEMBER ptablename)
    Q_PROPERTY(QString pmainfield MEMBER pmainfield)
    Q_PROPERTY(bool potom MEMBER potom)
    Q_PROPERTY(bool pviewdbf MEMBER pviewdbf)
    Q_PROPERTY(bool pdelask MEMBER pdelask)
    Q_PROPERTY(bool pkillmark MEMBER pkillmark)
    Q_PROPERTY(bool psqlview MEMBER psqlview)
    Q_PROPERTY(QString psqlmaindbf MEMBER psqlmaindbf)
    Q_PROPERTY(QString psqlwhere MEMBER psqlwhere)

public:
    enum Button { New, Query, Edit, Delete, Close, Save, Undo, Print, Adjust };
    static constexpr int kButtons = 9;

    explicit CmdMenu(QWidget* parent, const QString& name = "Cmdmenu1");

    // The header alias and the detail views: pitemtable, pitemtable2 .. 9, pitemtablea.
    QString ptablename;
    std::array<QString, 10> pitemtable;
    QString pmainfield = "tradeno";
    bool potom = false;
    bool pviewdbf = false;
    bool pdelask = true;
    bool pkillmark = true;
    bool psqlview = false;
    QString psqlmaindbf, psqlwhere;
    // The query and print hooks, empty in the bar itself.
    std::function<void()> seekprg, printprg;
    // What the window adds to the bar's save and delete (db::DocumentSave): checks,
    // the number take, reversals, postings. The key (pmainfield) is unique; the
    // detail views named here (as in pitemtable) give their new lines keys.
    db::SaveHooks saveHooks, deleteHooks;
    QHash<QString, db::LineKeys> lineKeys;
    // A window's own texts, where it has them: the message of a failed save or
    // delete (instead of the bar's with the code), the question after a saved
    // addition, and the delete question; `askAfterEdit` false: a saved edit asks
    // nothing; the question after a saved edit; a failed delete's message (empty:
    // the failed save's).
    struct SaveTexts {
        QString failed, continueAdding, deleteQuestion;
        bool askAfterEdit = true;
        QString continueEditing, deleteFailed;
    } saveTexts;
    // Whether the header overwrites what another workstation saved since it was
    // read; unset: when it is saved with lines (a document), not alone (a register).
    std::optional<bool> overwriteHeader;

    QToolButton* button(Button b) const { return buttons_->at(b); }
    // Codes of two characters: button letter or digit, then "0" off or anything on.
    // "ALL" first stands for the idle set.
    void onoffcmd(const QStringList& codes);
    // The same for the window's record navigator.
    void onoffpor(const QStringList& codes);

    // A click as the user makes it: the window's own handler when it gave one,
    // else the bar's action.
    void click(Button b);
    // A window's handler replaces the bar's action; it calls runDefault(b) to have
    // the bar's action run before or after its own steps.
    void setHandler(Button b, std::function<void()> h) { handlers_[b] = std::move(h); }
    // The window's handler of a button (empty: the bar's action), for a handler that adds to it.
    std::function<void()> handler(Button b) const { return handlers_[b]; }
    void runDefault(Button b);
    // Save as the clerk leaving the window does: without the question whether to go
    // on adding or editing. True when the save went through.
    bool saveToLeave();

    void applyRights() override;
    // The named detail views, in order.
    QStringList detailViews() const;

private:
    void doNew();
    void doEdit();
    void doQueryOrPrint(const std::function<void()>& hook);
    void doDelete();
    void doSave();
    db::DocumentSave documentSave(const db::SaveHooks& hooks, bool withLines) const;
    void doUndo();
    void doAdjust();
    void doClose();
    // After a save that went through: the question whether to go on, else idle.
    void afterSave();
    // The delete question (when the bar asks it); true to delete.
    bool askDelete();
    // The server data mode (psqlview, cmdmenuserver.cpp): save, delete and undo over
    // the window's server views (serverdata::openServerView).
    void serverSave();
    void serverDelete();
    // Where an undo goes in a key query: the greatest key after an addition, the
    // stored document after an edit.
    void serverUndoPlace();
    // Shows the document of the greatest key of psqlmaindbf (under psqlwhere when
    // `withCondition`): pDispkey, the header and its lines read again. False when the
    // server could not be asked (the clerk was told).
    bool showGreatestKey(bool withCondition);
    void setIdle();
    StdForm* form() const;
    db::Cursor* header() const;
    void focusGetkey() const;
    // After a delete: the bar's button that had the focus, or its first one open.
    void focusBarAfterDelete(QWidget* had) const;
    // After New or Edit: the first box, unless the window put the focus in one.
    void focusFirstBoxIfNone() const;
    QString keyBoxValue() const;

    BarButtons* buttons_;
    std::array<std::function<void()>, kButtons> handlers_;
    bool acting_ = false;
    bool leaving_ = false;
};

}  // namespace zv::fw
