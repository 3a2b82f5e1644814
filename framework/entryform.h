#pragma once
// An entry window laid out from a table of its fields: the command bar on top, the
// fields in a grid of caption and control, the record navigator at the bottom.
// A window names its views, its key field and its fields; the framework gives it
// add, edit, delete, undo, save in one transaction, navigation, rights and the
// adjust program.
#include "cmdmenu.h"
#include "controls.h"
#include "fpointer.h"
#include "inputboxes.h"
#include "keyfields.h"
#include "stdforms.h"
#include "xbrowse.h"

#include <QGridLayout>
#include <QStringList>
#include <QVector>

#include <functional>

namespace zv::fw {

// Input: a labelled input box (its caption names its phrase group); Memo: a memo
// box; Bare: a bare text box; Key: a key field checked against a table, with its
// picker. Their settings (pshowform, penablephrase, ...) come in FieldSpec::props.
enum class FieldKind { Text, Check, Combo, Option, Spin, Label, Input, Memo, Bare, Key };

struct FieldSpec {
    QString name;        // the control's object name ("Text2", "Check1", ...)
    QString caption;     // shown beside it (the check box's own text for Check)
    QString source;      // "alias.field"; empty for a label
    FieldKind kind = FieldKind::Text;
    int row = 0;
    int column = 0;      // in pairs of caption and control
    int width = 0;       // characters; 0 = as wide as the field
    QStringList options; // the option buttons, or the rows of a drop-down list
    QVariantMap props;   // the control's settings by name ("pshowform": "seekctm", ...)
};

struct EntrySpec {
    QString name;        // internal name
    QString caption;
    bool ownSession = true;
    QString header;      // the header's edit view (or the table of a master window)
    QStringList details; // the detail views, first to tenth
    QString key;         // the header's key field
    QString keyCaption;  // caption of the key box Fgetkey1
    QVector<FieldSpec> fields;
    QString keyPicker;   // the picker of the key box; empty: "seek" and the header's table
    QVector<GridSpec> grids;  // line grids below the fields
};

// A control factory for field kinds that other parts of the framework add.
using FieldFactory = std::function<QWidget*(QWidget* parent, const FieldSpec&)>;
void registerFieldKind(FieldKind kind, FieldFactory f);

class EntryForm : public StdForm {
    Q_OBJECT
public:
    explicit EntryForm(const EntrySpec& spec, QWidget* parent = nullptr);
    CmdMenu* bar() const { return bar_; }
    FPointer* navigator() const { return nav_; }
    db::Cursor& headerCursor() const { return *header_; }
    // The control made for a field spec, by its object name.
    QWidget* control(const QString& name) const;
    QGridLayout* fieldGrid() const { return grid_; }

private:
    QWidget* makeField(const FieldSpec& f);
    void alignCaptions();

    EntrySpec spec_;
    CmdMenu* bar_;
    FPointer* nav_;
    QGridLayout* grid_;
    db::Cursor* header_;
};

}  // namespace zv::fw
