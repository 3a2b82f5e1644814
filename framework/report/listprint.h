#pragma once
// The list prints of the registers: a small modal window with a code range, a text
// criterion or a choice of layout and the report buttons, which collects the
// records chosen into a report cursor and hands it with the layout to the report
// dispatch (print, preview, convert, export). Each member is one declaration.
#include <QString>
#include <QVariantList>
#include <QVector>

namespace zv::fw {

struct PrintChoice {
    QString caption;  // the option
    QString layout;   // its report layout
    QString title;    // the title the layout prints (`titleVariable`)
};

struct ListPrintSpec {
    QString name;  // the window, also `ex_` + name for its export program
    QString caption;
    QString table, key, picker;                    // the register, its key and key picker
    QString rangeCaption;                          // "客戶代號 從"
    bool blankStart = false;                       // the start box opens blank instead of the smallest code
    QString beginVariable, endVariable;            // the range as the layouts see it
    QString textCaption, textField, textVariable;  // rows whose field contains the text (blank: all)
    QString choiceCaption;
    QVector<PrintChoice> choices;  // the first is preselected; one choice shows no options
    QString titleVariable;
    QString emptyMessage;   // shown instead of printing an empty list; empty: an empty list prints
    bool decimals = false;  // cQtydec, cPridec, cAmodec from settings 1/250 to 1/252 at each run
};

// Opening arguments: the report rights string (none: all rights).
void registerListPrint(const ListPrintSpec& spec);

// The rights a register hands to its list print: its print right for printing,
// previewing, converting, the printer setup and the export, its adjust right for
// adjusting, so the print window never offers what the register's rights deny.
QString reportRights(const QString& entryRights);

}  // namespace zv::fw
