#pragma once
// The adjust windows of the registers and their list prints: a modal window with a
// choice of what to adjust (the window's adjust program; for a print window also
// one of its report layouts or its export program) that opens the file in the
// editor and, for programs, checks the program's syntax after editing and says what
// is wrong. Each member is one declaration, opened by the adjust buttons by name.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace zv::fw {

class StdForm;

struct AdjustLayout {
    QString caption;
    QString layout;  // a report layout name of folder rpt
};

struct AdjustSpec {
    QString name;  // "scr_ctm": also names the adjust program prg/scr_ctm.js
    QString caption;
    QStringList options;  // captions of the actions, first preselected
    // A print window's adjust window: the options are its layout, its adjust program
    // and its export program `ex_` + the print window's name (the argument).
    bool print = false;
    QVector<AdjustLayout> layouts;  // the layouts the first option edits (a choice when several)
};

void registerAdjustWindow(const AdjustSpec& spec);
// The adjust window of an entry window or a board (`scr_` + its name): two options,
// the first captioned `first`, both editing the adjust program.
AdjustSpec entryAdjust(const QString& window, const QString& caption = QStringLiteral("調整視窗"),
                       const QString& first = QStringLiteral("欄位名稱調整(Screen)"));
// The adjust window of a print window: its layout, adjust program and export program.
AdjustSpec printAdjust(const QString& window, const QVector<AdjustLayout>& layouts);

// The program `name` of folder prg (its file name matched without regard to case),
// or the path it would have when there is none.
QString programPath(const QString& name);

}  // namespace zv::fw
