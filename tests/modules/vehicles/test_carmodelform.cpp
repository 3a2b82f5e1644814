// The car brands and models window through its widgets: lines kept, dropped,
// numbered and keyed by the save, and the query that stays or moves.
#include "windowsfixture.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/xbrowse.h"
#include "modules/vehicles/carmodelform.h"

#include "services/env.h"

#include <QKeyEvent>

using namespace zv;
using namespace zv::test;
using vehicles::CarModelForm;

namespace {

class CarModels : public VehicleWindowsTest {
protected:
    CarModelForm* open() { return form = show(static_cast<CarModelForm*>(vehicles::openCarModelForm({8, 2}))); }
    fw::CursorGrid* grid() const { return at<fw::XBrowse>(form->form1(), "Xbrowse1")->grid1(); }
    void click(fw::CmdMenu::Button b) {
        form->bar()->click(b);
        processEvents();
    }
    // Types into a cell of the line grid, as the clerk moves onto it.
    void cell(int row, int col, const QVariant& v) {
        fw::CursorGrid* g = grid();
        g->activate(row, col);
        g->cursorModel()->setData(g->cursorModel()->index(row - 1, col - 1), v, Qt::EditRole);
    }
    void lineDown() {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(grid(), &down);
    }
    void newBrand(const QString& no) {
        click(fw::CmdMenu::New);
        typeInto(at<QLineEdit>(form->form1(), "Fgetkey1.Text1"), no);
        typeInto(at<QLineEdit>(form->form1(), "Getkey1.Text1"), QStringLiteral("豐田"));
        typeInto(at<QLineEdit>(form->form1(), "Getkey2.Text1"), "TOYOTA");
        at<fw::XBrowse>(form->form1(), "Xbrowse1")->enterGrid();
    }
    CarModelForm* form = nullptr;
};

TEST_F(CarModels, SaveKeepsTheDescribedLinesNumberedUnderTheBrand) {
    open();
    newBrand("B01");
    EXPECT_EQ(form->brand().date("datadate"), QDate(2024, 5, 20));  // New fills the empty date
    // Entering the empty grid gives one line, numbered and keyed on its first column.
    cell(1, 3, "VIOS");
    lineDown();
    cell(2, 1, 2);
    cell(2, 2, QStringLiteral("轎車"));
    cell(2, 4, "1500");
    lineDown();
    cell(3, 1, 3);
    cell(3, 5, "remark only");  // describes no model: dropped
    lineDown();
    cell(4, 1, 0);  // item 0: dropped
    cell(4, 2, QStringLiteral("休旅"));
    lineDown();
    cell(5, 3, "YARIS");  // never numbered: dropped
    EXPECT_EQ(form->brand().integer("imaxno"), 4);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(column("SELECT line_no || '/' || pkno || '/' || cartype || carsize || '/' || mtradeno || '/' || carbrand || '/' || "
                     "ecarbrand FROM rv.carmitem ORDER BY line_no"),
              QStringList({QStringLiteral("1/1/VIOS/B01/豐田/TOYOTA"), QStringLiteral("2/2/轎車/B01/豐田/TOYOTA")}));
    EXPECT_EQ(scalar("SELECT imaxno FROM rv.carmodel WHERE mtradeno = 'B01'").toInt(), 4);
    EXPECT_EQ(form->condflag(), fw::kIdle);

    // A line added later takes the next key, never a dropped one's; renaming the
    // brand renames its lines.
    click(fw::CmdMenu::Edit);
    typeInto(at<QLineEdit>(form->form1(), "Getkey1.Text1"), "TOYOTA");
    at<fw::XBrowse>(form->form1(), "Xbrowse1")->enterGrid();
    grid()->activate(2, 1);
    lineDown();
    cell(3, 3, "CAMRY");
    click(fw::CmdMenu::Save);
    EXPECT_EQ(column("SELECT line_no || '/' || pkno || '/' || carsize || '/' || carbrand FROM rv.carmitem ORDER BY line_no"),
              QStringList({"1/1/VIOS/TOYOTA", "2/2//TOYOTA", "3/5/CAMRY/TOYOTA"}));
}

TEST_F(CarModels, ABrandWithoutANumberIsRefused) {
    open();
    click(fw::CmdMenu::New);
    typeInto(at<QLineEdit>(form->form1(), "Getkey1.Text1"), QStringLiteral("無號"));
    click(fw::CmdMenu::Save);
    EXPECT_EQ(lastMessage(), QStringLiteral("編　　號無法為空白,故不可存檔"));
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_EQ(scalar("SELECT count(*) FROM rv.carmodel").toInt(), 0);
}

TEST_F(CarModels, TheQueryMovesOnlyToABrandItChose) {
    for (const char* no : {"B01", "B02", "B03"})
        insert("carmodel", {{"mtradeno", no}, {"carbrand", no}, {"datadate", QDate(2024, 5, 20)}});
    open();
    form->showRecord("B02");
    struct Case {
        QString answer;  // what the query leaves in cTradeno
        QString shown;
    };
    const Case cases[] = {
        {"NOSHOW    ", "B02"},  // cancelled: stays
        {"B03       ", "B03"},
        {"ZZZ       ", "B01"},  // not on file: the first brand
    };
    for (const Case& c : cases) {
        onDialog("cmsfmt", [&](QDialog& d) {
            env().set("cTradeno", c.answer);
            d.accept();
        });
        click(fw::CmdMenu::Query);
        EXPECT_EQ(form->brand().text("mtradeno"), c.shown) << c.answer.toStdString();
    }
}

}  // namespace
