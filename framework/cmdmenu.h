#pragma once
// The command bar of entry forms: new, query, edit, delete, close, save, undo, print
// and adjust. It drives the window mode and carries out save, delete and undo over
// one header cursor and up to ten detail views in one transaction.
#include "bindable.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QToolButton;

namespace zv::db {
class Cursor;
}

namespace zv::fw {

class StdForm;

class CmdMenu : public QWidget, public RightsAware {
    Q_OBJECT
    Q_PROPERTY(QString ptablename MEMBER ptablename)
    Q_PROPERTY(QString pmainfield MEMBER pmainfield)
    Q_PROPERTY(bool potom MEMBER potom)
    Q_PROPERTY(bool pviewdbf MEMBER pviewdbf)
    Q_PROPERTY(bool pdelask MEMBER pdelask)
    Q_PROPERTY(bool pkillmark MEMBER pkillmark)
    Q_PROPERTY(bool psqlview MEMBER psqlview)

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

    QToolButton* button(Button b) const { return buttons_[b]; }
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
    void runDefault(Button b);

    void applyRights() override;
    // The named detail views, in order.
    QStringList detailViews() const;

private:
    void doNew();
    void doEdit();
    void doQueryOrPrint(const std::function<void()>& hook);
    void doDelete();
    void doSave();
    void doUndo();
    void doAdjust();
    void doClose();
    void setIdle();
    void checkRight(Button b);
    StdForm* form() const;
    db::Cursor* header() const;
    void focusGetkey() const;
    QString keyBoxValue() const;
    bool eventFilter(QObject* o, QEvent* e) override;

    std::array<QToolButton*, kButtons> buttons_{};
    std::array<std::function<void()>, kButtons> handlers_;
    std::array<bool, kButtons> rightsHidden_{};
};

}  // namespace zv::fw
