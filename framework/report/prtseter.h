#pragma once
// The report button bar of every report form: print (right-click asks for a page
// range), preview, convert to a file, printer setup (right-click chooses the
// printer), data export, adjust and exit. It knows no report: each report form
// gives the bar its run handler, which the bar calls with the output mode, the
// page range and, for the export, the export program's name. The page-range
// dialog `getppage` it shows is the one the report preview window shows too
// (ui/report/pagepanel.h).
#include "framework/controls/bindable.h"

#include "ui/report/pagepanel.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace zv::fw {

class BarButtons;
class StdForm;

class Prtseter : public QWidget, public RightsAware {
    Q_OBJECT
public:
    enum Button { Print, Preview, Convert, PrintSet, Export, Adjust, Exit, Run };
    static constexpr int kButtons = 8;

    // The run handler: output mode (1 printer, 2 preview, 3 conversion, 6 export),
    // first page, last page (0 in either: every page), and with mode 6 the export
    // program "ex_" + the report form's internal name.
    using RunHandler = std::function<void(int mode, int firstPage, int lastPage, const QString& exportProgram)>;

    explicit Prtseter(QWidget* parent, const QString& name = "Prtseter1");

    void setRunHandler(RunHandler h) { runHandler_ = std::move(h); }
    QToolButton* button(Button b) const;
    QLabel* runboy() const { return runboy_; }
    // The layout the adjust window edits when the report form has no adjust window
    // of its own.
    QString reportLayout;

    // What a click does, and the two right-clicks.
    void click(Button b);
    void printWithRange();
    void choosePrinter();

    void applyRights() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void run(int mode, int first, int last, const QString& program, bool busy);
    void exitForm();
    void setupPrinter();
    void adjust();
    QWidget* reportForm() const;
    QString internalName() const;

    BarButtons* buttons_;
    QToolButton* runbtn_;
    QLabel* runboy_;
    RunHandler runHandler_;
};

}  // namespace zv::fw
