/*
 * Exercises form controls against a real form over a two-record cursor: a button that runs a
 * script, a slider, a goods tile, a photo panel and a picture path field. The fixture builds the
 * form, its cursor and the selected alias afresh for each test, and tests then place their control
 * on the form. Most of them switch the form between idle and editing, act on the control, and
 * compare what it shows with what the current record holds. File dialogs are answered by a handler
 * that has to be registered before the click that opens them.
 */
#include "framework/controls/imagefield.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/nouser.h"
#include "framework/controls/stdforms.h"

#include "services/env.h"
#include "tests/support/runtimefixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QSlider>

using namespace zv;

class NoUser : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        form = std::make_unique<fw::StdForm>("tnouser", "controls", false);
        form->session().add(std::make_unique<db::Cursor>(
            "tpic", QVector<db::FieldDef>{db::C("photopath", 80), db::M("gphoto"), db::C("code", 10)}));
        pics = form->session().cursor("tpic");
        // Two blank records, left on the first: tests fill that one and skip to the second to see
        // a control go empty.
        pics->append();
        pics->append();
        pics->goTop();
        form->session().select("tpic");
    }
    // Makes the folder first, since opening a file for writing does not create it. A failed ASSERT
    // leaves only this helper, so the calling test still runs on.
    void writeFile(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString picture(const char* name, const char* format) {
        QImage img(8, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        EXPECT_TRUE(img.save(dir.filePath(name), format));
        return dir.filePath(name);
    }
    // The next file dialog chooses `path` (or is cancelled when it is empty).
    void choose(const QString& path) {
        // The path is captured by value because the handler runs after choose has returned.
        ui->onDialog("getpict", [path](QDialog& d) {
            if (path.isEmpty()) return int(QDialog::Rejected);
            static_cast<QFileDialog&>(d).selectFile(path);
            return int(QDialog::Accepted);
        });
    }
    std::unique_ptr<fw::StdForm> form;
    // Borrowed: the form's session owns the cursor, so this is valid only while the form lives.
    db::Cursor* pics;
};

TEST_F(NoUser, UdfbtnRunsItsClickProgramOrSaysItIsMissing) {
    auto* label = new QLabel(form->form1());
    label->setObjectName("Label9");
    auto* button = new fw::UdfBtn(form->form1());
    EXPECT_EQ(button->text(), "Command1");
    struct Case {
        const char* program;  // prg/Command1_click.js, none when null
        bool runs;
    };
    // No script, one that runs, one that throws and one that does not parse; the three failures
    // all give the same message.
    const Case cases[] = {{nullptr, false},
                          {"ooKey.Label9.Caption = 'ran';", true},
                          {"throw new Error('x');", false},
                          {"ooKey.Label9.Caption = ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program ? c.program : "none");
        // Removes the script of the case before, so that the null case really finds none.
        QFile::remove(dir.filePath("prg/Command1_click.js"));
        if (c.program) writeFile("prg/Command1_click.js", c.program);
        // Without this the "ran" of the second case would still stand in the third and fail it.
        label->clear();
        ui->shown.clear();
        button->click();
        EXPECT_EQ(label->text(), c.runs ? "ran" : "");
        EXPECT_EQ(lastMessage(), c.runs ? QString() : QStringLiteral("程式檔Command1_click未建立,請先建立!"));
    }
}

TEST_F(NoUser, SliderFeedsItsBoxOnlyWhileAddingOrEditing) {
    auto* slider = new fw::GetSlider(form->form1());
    slider->getkey1()->text1()->setControlSource("tpic.code");
    form->setCondflag(fw::kIdle);
    slider->olecontrol1()->setValue(40);
    EXPECT_EQ(slider->getkey1()->text1()->text(), "");
    form->setCondflag(fw::kEditing);
    // A different number from 40 on purpose: a Qt slider signals only when its value changes.
    slider->olecontrol1()->setValue(55);
    EXPECT_EQ(slider->getkey1()->text1()->text(), "55");
    EXPECT_EQ(pics->text("code"), "55");
    EXPECT_EQ(slider->getkey1()->label1()->text(), QStringLiteral("目前刻度"));
}

TEST_F(NoUser, GoodsTileShowsByStatusAndCompactDisplay) {
    auto* tile = new fw::GObj(form->form1());
    tile->pgoodno = "G01";
    tile->pgoodname = QStringLiteral("嬰兒座椅");
    tile->pctmno = "C001  ";
    tile->pctmname = QStringLiteral(" 王小明 ");
    tile->prgb = "10,20,30";
    struct Case {
        bool free;
        bool compact;
        const char* code;
        const char* visible;  // boxes 1 to 4
        bool opaque;
    };
    // Boxes 3 and 4, the customer's, show only for a taken tile that is not compact. An empty code
    // hides all four and drops the fill, even when the tile is free.
    const Case cases[] = {{true, false, "G01", "1100", true},
                          {false, false, "G01", "1111", false},
                          {false, true, "G01", "1100", false},
                          {true, true, "", "0000", false}};
    for (const Case& c : cases) {
        tile->pgstatus = c.free;
        tile->pshow = c.compact;
        tile->pgoodno = c.code;
        tile->refreshTile();
        QString visible;
        for (int n = 1; n <= 4; ++n) {
            // Asks relative to the tile, because isVisible is false for every child of a window
            // that has not been shown.
            visible += tile->box(n)->isVisibleTo(tile) ? '1' : '0';
            EXPECT_EQ(tile->box(n)->isVisibleTo(tile), tile->label(n)->isVisibleTo(tile));
        }
        EXPECT_EQ(visible, c.visible) << c.free << c.compact;
        EXPECT_EQ(tile->autoFillBackground(), c.opaque);
    }
    // The last case hides every box, yet text and colour are still set: "C001  " and the padded
    // name are trimmed and joined with a slash.
    EXPECT_EQ(tile->box(3)->text(), QStringLiteral("C001/王小明"));
    EXPECT_EQ(tile->palette().color(QPalette::Window), QColor(10, 20, 30));
    EXPECT_FALSE(tile->box(1)->isEnabled());
}

TEST_F(NoUser, PhotoPanelStoresThePictureInTheRecord) {
    auto* panel = new fw::GetPhoto(form->form1());
    form->setCondflag(fw::kIdle);
    EXPECT_FALSE(panel->button(1)->isEnabled());
    form->setCondflag(fw::kEditing);
    QFocusEvent in(QEvent::FocusIn);
    // Delivered by hand and at once, so the panel has handled gaining focus before the next line,
    // with no need for a shown window.
    QCoreApplication::sendEvent(panel, &in);
    EXPECT_TRUE(panel->button(1)->isEnabled());

    const QString bmp = picture("car.bmp", "BMP");
    QFile f(bmp);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    choose(bmp);
    panel->button(1)->click();
    // Compared with the whole file byte for byte, so the picture has to be stored as read and not
    // encoded again.
    EXPECT_EQ(panel->storedPicture(), f.readAll());
    EXPECT_FALSE(panel->photokey()->pixmap().isNull());
    pics->skip();
    form->refresh();
    EXPECT_TRUE(panel->photokey()->pixmap().isNull());  // the next record has none
}

TEST_F(NoUser, PictureFieldPicksAPathWhileEditingAndFollowsTheRecord) {
    auto* field = new fw::GetImage(form->form1());
    field->getkey1()->text1()->setControlSource("tpic.photopath");
    EXPECT_EQ(field->getkey1()->text1()->text(), QString(40, ' '));
    EXPECT_EQ(field->getkey1()->label1()->text(), QStringLiteral("照片檔名"));

    form->setCondflag(fw::kIdle);
    // Idle, the click must open no dialog at all, which is why no choice is set up before it.
    field->scmdbtn1()->click();
    EXPECT_TRUE(ui->dialogsRun.isEmpty());

    form->setCondflag(fw::kEditing);
    const QString jpg = picture("car.jpg", "JPG");
    choose(jpg);
    field->scmdbtn1()->click();
    EXPECT_EQ(pics->text("photopath"), jpg);
    EXPECT_FALSE(field->image1()->pixmap().isNull());

    choose({});  // cancelled: path and picture stay
    field->scmdbtn1()->click();
    EXPECT_EQ(pics->text("photopath"), jpg);
    EXPECT_FALSE(field->image1()->pixmap().isNull());

    pics->skip();
    form->refresh();
    EXPECT_TRUE(field->image1()->pixmap().isNull());
    // Back on the first record the picture has to return from the stored path alone, with no new
    // choice.
    pics->goTop();
    form->refresh();
    EXPECT_FALSE(field->image1()->pixmap().isNull());
}
