#pragma once
// Windows of the form-framework tests built only from the framework's classes: a
// document with a customer key field, phrase boxes and a line grid, and a code
// list. Customers, goods and phrases are tables of database st as the program
// names them; the document, its lines and the code list are the tests' own tables
// in database rv.
#include "framework/controls/cmdmenu2.h"
#include "framework/document/entryform.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/showgrid.h"

#include "tests/support/runtimefixture.h"

#include <QAbstractItemView>
#include <QPushButton>
#include <QToolButton>

namespace zv::test {

class LineWindow : public fw::EntryForm {
public:
    LineWindow();
    fw::KeyBox* number;    // Fgetkey1.Text1, the document number
    fw::KeyBox* customer;  // Fgetkey2.Text1
    fw::GetKey* state;     // Getkey1, phrases of its caption's group
    fw::TextGet* remark;   // Textget1, phrases of "備註片語"
    fw::STextBox* amount;  // Stextbox1, a number
    fw::XBrowse* lines;    // Xbrowse1 over xline_v
    db::Cursor* hdr;
    db::Cursor* line;
};

class FormsTest : public RuntimeTest {
public:
    void SetUp() override;
    void exec(const QString& sql, const QVariantList& params = {});
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // Documents D1 and D2; D1 has lines A, B, C, D numbered 1 to 4 (pkno 11 to 14,
    // its line counter imaxno at 14).
    void documents(int lineCount = 4);
    // The window, shown, active and on its first document.
    std::unique_ptr<LineWindow> window();
    // The focus leaves `box` for `other`, as the user moves on; queued focus
    // changes are run.
    void leave(QWidget* box, QWidget* other);
    void key(QWidget* w, int key, const QString& text = {});
    void doubleClick(QWidget* w);
    void doubleClick(QAbstractItemView* view, int row, int column);
    // A scripted picker that picks row `row` (0 cancels) of its pick grid.
    void pickRow(const QString& picker, int row);
};

// "1:A 2:B" for each shown row of a line cursor: line_no and goodno.
QString rowsOf(db::Cursor& c);

}  // namespace zv::test
