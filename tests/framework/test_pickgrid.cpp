/*
 * Drives pick dialogs and a report window's range boxes through the events a user would cause. The
 * picking tests first register a handler under the dialog's name with ui->onDialog and then call
 * fw::runPick; the handler acts on the dialog and returns its result code, which decides the
 * answer. The range tests put settings and rows in place first, then let report() build and open a
 * form, and read the boxes' texts afterwards.
 */
#include "formsfixture.h"

#include "framework/windows/criteria.h"
#include "framework/controls/pickers.h"

#include "services/db/cursor.h"
#include "services/formats.h"
#include "services/settings.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace zv;
using fw::ShowGrid;

class PickGrid : public test::FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        // Three keys in order make the grid's row n hold customer Cn, so a test can name a row and
        // expect the key with the same number.
        for (const char* c : {"C1", "C2", "C3"})
            exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES (?, ?)", {c, QString("name %1").arg(c)});
    }
};

TEST_F(PickGrid, PicksTheKeyOfColumnOneOrCancels) {
    struct Case {
        const char* what;
        const char* typed;
        std::function<void(PickGrid&, ShowGrid&, QDialog&)> act;
        const char* answer;
    };
    const Case cases[] = {
        {"double-click in column 2 picks its row", "", [](PickGrid& t, ShowGrid& g, QDialog&) { t.doubleClick(g.grid(), 2, 2); },
         "C2"},
        {"Enter in column 1 picks", "",
         [](PickGrid& t, ShowGrid& g, QDialog&) {
             // activate counts rows and columns from 1: (3, 1) is the key cell of C3, while the
             // model's index used further down counts from 0.
             g.grid()->activate(3, 1);
             t.key(g.grid(), Qt::Key_Return);
         },
         "C3"},
        {"Enter in column 2 does not, cancel answers NOSHOW", "",
         [](PickGrid& t, ShowGrid& g, QDialog& d) {
             g.grid()->activate(1, 2);
             t.key(g.grid(), Qt::Key_Return);
             // The result is looked at before the cancel click, to show that the Enter itself left
             // the dialog unaccepted.
             EXPECT_NE(d.result(), QDialog::Accepted);
             g.cancelButton()->click();
         },
         "NOSHOW"},
        {"the rows start at the typed key", "C2", [](PickGrid&, ShowGrid& g, QDialog&) { g.okButton()->click(); }, "C2"},
        {"OK on an empty list picks an empty value", "C9", [](PickGrid&, ShowGrid& g, QDialog&) { g.okButton()->click(); }, ""},
        {"Escape answers NOSHOW", "", [](PickGrid&, ShowGrid&, QDialog& d) { d.reject(); }, "NOSHOW"},
    };
    auto w = window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The handler captures the case by reference, so it is registered again in each round, and
        // runPick runs it while c is still alive.
        ui->onDialog("seekctm", [&](QDialog& d) {
            c.act(*this, *d.findChild<ShowGrid*>(), d);
            return d.result();
        });
        EXPECT_EQ(fw::runPick("seekctm", {c.typed, 5, 20}, w->customer).toString(), c.answer);
    }
}

TEST_F(PickGrid, TheCurrentRowIsLightCyan) {
    auto w = window();
    ui->onDialog("seekctm", [](QDialog& d) {
        fw::CursorGrid* g = d.findChild<ShowGrid*>()->grid();
        g->activate(2, 2);
        // Column 2 was activated but column 0 is tested, so the colour has to reach beyond the
        // active cell; activated row 2 is r == 1 in the model.
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(g->model()->index(r, 0).data(Qt::BackgroundRole).value<QColor>(),
                      r == 1 ? QColor(128, 255, 255) : QColor(255, 255, 255));
        d.reject();
        return d.result();
    });
    fw::runPick("seekctm", {"", 5, 20}, w->customer);
}

// A report window's criteria: a date range over the documents and a customer range.
class Criteria : public test::FormsTest {
protected:
    // The form owns the three pickers as Qt children of form1(), so the plain pointers hold just
    // as long as form does.
    struct Report {
        std::unique_ptr<fw::StdForm> form;
        fw::PChoiceX* dates;
        fw::PChoiceW* codes;
        fw::PChoiceP* output;
    };
    // The four numbers become pdispvalue of the begin and end boxes: 1 asks for the lowest value,
    // 2 for the highest, and 0 leaves the box as the window set it. So report(1, 2, 1, 2) over C2,
    // C3, C1 shows C1 and C3.
    Report report(int dateBegin, int dateEnd, int codeBegin, int codeEnd) {
        Report r{std::make_unique<fw::StdForm>("pxdoc", QStringLiteral("測試報表"), true), nullptr, nullptr, nullptr};
        auto* layout = new QVBoxLayout(r.form->form1());
        r.dates = new fw::PChoiceX(r.form->form1());
        r.codes = new fw::PChoiceW(r.form->form1());
        r.output = new fw::PChoiceP(r.form->form1());
        for (QWidget* c : {static_cast<QWidget*>(r.dates), static_cast<QWidget*>(r.codes), static_cast<QWidget*>(r.output)})
            layout->addWidget(c);
        for (fw::STextBox* b : {r.dates->xbeginno(), r.dates->xendno()}) {
            b->pdispselect = "xdoc";
            b->pdispkey = "datadate";
        }
        r.dates->xbeginno()->pdispvalue = dateBegin;
        r.dates->xendno()->pdispvalue = dateEnd;
        r.codes->xbeginno()->pdispvalue = codeBegin;
        r.codes->xendno()->pdispvalue = codeEnd;
        // A value the window gives yields to the first value of the range.
        r.dates->xbeginno()->showValue(QDate(2000, 1, 1));
        r.form->openView("ctm_sv", "ctm");
        r.form->open();
        return r;
    }
};

TEST_F(Criteria, RangesTakeTheirFirstValuesOnce) {
    struct Case {
        const char* what;
        bool rows;
        const char* setting61;
        const char* dates;  // begin and end as shown
        const char* codes;
    };
    const QString d1 = dtoc(QDate(2024, 1, 5)), d2 = dtoc(QDate(2024, 3, 9));
    // Mark 61 chooses the path, and the paths differ when there are no rows: the query path leaves
    // one blank in each code box, giving " | ", the index path leaves them empty.
    const Case cases[] = {
        {"query path", true, "1", "1|2", "C1|C3"},
        {"index path", true, "0", "1|2", "C1|C3"},
        {"no rows, query path", false, "1", "|", " | "},
        {"no rows, index path", false, "0", "|", "|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM rv.xdoc");
        exec("DELETE FROM st.ctm");
        if (c.rows) {
            // Rows go in out of order, the later date first and C2 before C1, so that insertion
            // order cannot pass for the lowest and highest value.
            exec("INSERT INTO rv.xdoc (docno, datadate) VALUES ('D1', '2024-03-09'), ('D2', '2024-01-05')");
            for (const char* k : {"C2", "C3", "C1"}) exec("INSERT INTO st.ctm (ctmno) VALUES (?)", {k});
        }
        setmark("1", 61, 1, c.setting61);
        Report r = report(1, 2, 1, 2);
        QString dates = r.dates->xbeginno()->text() + "|" + r.dates->xendno()->text();
        dates.replace(d1, "1").replace(d2, "2");
        EXPECT_EQ(dates, c.dates);
        EXPECT_EQ(r.codes->xbeginno()->text() + "|" + r.codes->xendno()->text(), c.codes);
        // Computed once: a second showing keeps what the user typed.
        r.codes->xbeginno()->setText("C2");
        r.form->hide();
        r.form->show();
        EXPECT_EQ(r.codes->xbeginno()->text(), "C2");
        r.form->release();
    }
}

TEST_F(Criteria, RightClickCopiesTheStartToTheEnd) {
    Report r = report(0, 0, 0, 0);
    EXPECT_EQ(r.dates->xbeginno()->value(), QDate(2000, 1, 1));  // kept with pdispvalue 0
    for (QWidget* target : {static_cast<QWidget*>(r.dates->slabel1()), static_cast<QWidget*>(r.dates->slabel2()),
                            static_cast<QWidget*>(r.dates->xendno())}) {
        // Emptied for each target, otherwise the date copied in the previous round would satisfy
        // the check.
        r.dates->xendno()->showValue(QDate());
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(2, 2));
        QApplication::sendEvent(target, &e);
        EXPECT_EQ(r.dates->xendno()->value(), QDate(2000, 1, 1));
    }
    r.codes->xbeginno()->setText("C7");
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(2, 2));
    QApplication::sendEvent(r.codes->slabel2(), &e);
    EXPECT_EQ(r.codes->xendno()->text(), "C7");  // copied unchecked

    EXPECT_EQ(r.output->devset(), 2);  // the screen is the first choice
    bool released = false;
    QObject::connect(r.form.get(), &fw::StdForm::released, [&] { released = true; });
    r.output->exitbtn()->click();
    EXPECT_TRUE(released);
}
