#pragma once
// A settings window: pages of boxes bound to positions of the settings strings, to
// program variables or to the current number of a counter record, declared in a
// table as the entry windows declare their fields:
//     {.name = "Opkey1", .caption = "[01]日期型態", .source = "1/31", .options = {"台灣年", "月日年"}}
// Sources: "k/p" or "k/p-q" (settings string k, one position or a run), "_xname"
// (a text variable of the environment), "table.field" (a counter record's last
// number issued, written when the box is left, under the numbering lock and by its
// rules, whatever becomes of the window's save).
// Every box shows its source when the window opens; applySettings() builds each
// saved box's value (an option's index as one digit from "0", a spinner's value as
// one digit, a check box as "1" or "0", a text trimmed and fitted to its run) and
// replaces exactly its positions in memory. Writing the settings file is the
// window's own step.
#include "framework/controls/controls.h"
#include "framework/controls/stdforms.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <QVector>

class QGridLayout;
class QHBoxLayout;
class QLineEdit;

namespace zv::fw {

enum class SettingControl { Option, Spin, Check, Text, Password, Counter, Note };

struct SettingSpec {
    QString name;     // the control's object name
    QString caption;  // beside it (a Check's own text; a Note's whole text)
    QString source;   // "1/31", "2/180-187", "_xtemppath", "rcseqno.rsseqno"; empty for a Note
    SettingControl control = SettingControl::Option;
    QStringList options;           // Option: the buttons, the first stored as "0"
    int minimum = 0, maximum = 9;  // Spin
    QString hint;                  // a note behind the control
    bool sameRow = false;          // beside the previous one instead of on a row of its own
    bool saved = true;             // false: shown, but applySettings() leaves its positions alone
};

struct SettingsPageSpec {
    QString caption;
    QVector<SettingSpec> settings;
};

// A source "k/p-q" taken apart; `suffix` is empty for any other source.
struct MarkRun {
    QString suffix;
    int pos = 0;
    int len = 0;
};
MarkRun markRun(const QString& source);

// Puts into the settings strings (in memory) what the pages' option and spinner
// boxes show for a one-position setting they have no button or value for: a blank
// (as a new folder's string 1 holds everywhere), another character, an option
// digit past the last button, a spinner's digit outside its range. What a settings window shows is then what is in
// force. True when a position changed.
bool settleShownSettings(const QVector<SettingsPageSpec>& pages);

class SettingsForm : public StdForm {
    Q_OBJECT
public:
    SettingsForm(const QString& name, const QString& caption, const QVector<SettingsPageSpec>& pages, QWidget* parent = nullptr);
    StdPage* pageFrame() const { return pages_; }
    QWidget* control(const QString& name) const { return controls_.value(name); }
    // The page's grid and the row the named control stands on, for a window's own
    // buttons beside its boxes.
    QGridLayout* pageGrid(int page) const { return grids_.value(page - 1); }
    int rowOf(const QString& name) const { return rows_.value(name, -1); }
    // A button in the row below the pages.
    SCmdBtn* addBarButton(const QString& name, const QString& caption);
    // "確定" (runs `save`, closes the window when it answers true) and "取消"
    // (closes it, saving nothing) below the pages; Escape presses "取消", as it
    // leaves a dialog.
    void addConfirmAndQuit(const std::function<bool()>& save);
    // What the control's source would receive now: the built value.
    QString builtValue(const QString& name) const;
    // Every box shows its source again.
    void loadSettings();
    // Every saved box (not the counters) into its positions and variables.
    void applySettings();
    // Runs `build` (which changes the settings in memory) and writes the settings
    // file. When the file cannot be written the settings strings and the boxes'
    // variables and `variables` get back what they held, the cause is shown, and
    // the answer is false: memory and file stay alike, the window keeps its entries.
    bool commitSettings(const QStringList& variables, const std::function<void()>& build);

protected:
    void init(const QVariantList& args) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QWidget* makeControl(QWidget* page, const SettingSpec& s);
    void showSetting(const SettingSpec& s);
    void leaveCounter(const SettingSpec& s);

    StdPage* pages_;
    QHBoxLayout* bar_;
    SCmdBtn* quit_ = nullptr;
    QVector<QGridLayout*> grids_;
    QVector<SettingSpec> specs_;
    QHash<QString, QWidget*> controls_;
    QHash<QString, int> rows_;
};

}  // namespace zv::fw
