#pragma once
// The print window of one document, as the document windows open it from their
// print button: the document's number shown (from the variable the caller set), the
// report button bar, and for each output the document's header as the layout's
// variables (from the caller's header view, or the stored document without one),
// names looked up by code, and the document's stored lines as the report's rows,
// in their stored order. What is on screen but unsaved is not printed.
#include "framework/controls/pickers.h"
#include "framework/controls/pickparts.h"

#include "services/db/cursor.h"

#include <QButtonGroup>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace zv::fw {

struct DocumentPrintSpec {
    QString name;  // "proutp": also names the export program ex_<name>
    QString caption;
    QString numberCaption;                                   // "租車單號"
    QString numberVariable;                                  // "lcTradeno": the number the caller set
    QString layout;                                          // "rproutp"
    QString headerView;                                      // "routp_v", the caller's
    QString table;                                           // "routp"
    QString key;                                             // "tradeno"
    QString linesTable;                                      // "roitem", its rows with the document's key
    QVector<std::pair<const char*, const char*>> variables;  // layout variable, header field
    struct Lookup {
        const char* variable;
        const char* sql;   // one bound code, answering the name
        const char* code;  // the header field holding the code
    };
    QVector<Lookup> lookups;
    QStringList linesOrder;             // the lines' fields they print in; empty: stored order
    QVector<DerivedField> lineDerived;  // fields each line is given (its goods' name)
    // The rows the layout prints, made from the document's lines (and the further
    // values it leaves for the layout); unset: the lines as they are.
    std::function<std::unique_ptr<db::Cursor>(db::Cursor& lines, const QString& alias)> rows;
    // Variables made from the header row (an amount in capital numerals).
    QVector<std::pair<QString, std::function<QVariant(const db::Cursor& header)>>> computed;
    // Rows printed in pages of this many: the lines are filled up with a row whose
    // `padField` reads `padText`, then blank rows; 0: as they are.
    int padTo = 0;
    QString padField, padText;
    // The layout of each run, when a setting chooses it; else `layout`.
    std::function<QString()> chooseLayout;
    // A choice of layouts (caption, layout), shown as the option group
    // `layoutCaption` with the first chosen; empty: `layout` alone (or `chooseLayout`'s).
    QString layoutCaption;
    QVector<std::pair<QString, QString>> layoutChoices;
};

class DocumentPrint : public PickWindow {
public:
    // `rights`: the caller's report rights; blank gives every output.
    DocumentPrint(DocumentPrintSpec spec, const QString& rights, QWidget* parent);
    // A run of the report bar: 1 printer, 2 preview, 3 conversion, 6 export.
    void run(int mode, int firstPage = 0, int lastPage = 0, const QString& exportProgram = {});

private:
    DocumentPrintSpec spec_;
    QButtonGroup* choice_ = nullptr;
};

}  // namespace zv::fw
