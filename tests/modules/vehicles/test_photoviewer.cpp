// The picture viewer over the vehicle register's photo fields: its three entry
// points, pictures that load or do not, the fit setting and the path picked while
// the register edits.
#include "windowsfixture.h"

#include "framework/controls/imagefield.h"
#include "framework/controls/inputboxes.h"
#include "modules/vehicles/ctmrform.h"
#include "services/env.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>

using namespace zv;
using namespace zv::test;

namespace {

// Fixture that writes its pictures into a temporary directory and opens the register on a vehicle
// whose photo1 holds the path of tall.png. The form is the caller handed to every viewer, through
// which a field name such as ctmr.photo1 is resolved.
class Viewer : public VehicleWindowsTest {
protected:
    void SetUp() override {
        VehicleWindowsTest::SetUp();
        QImage tall(60, 200, QImage::Format_RGB32);
        tall.fill(Qt::red);
        ASSERT_TRUE(tall.save(file("tall.png")));
        ASSERT_TRUE(tall.save(file("tall.jpg")));
        // The file exists and has a picture's ending but holds plain text, so it fails at
        // decoding, unlike missing.jpg, which is not there at all. It is closed here so that the
        // text is on disk before the viewer reads it.
        QFile broken(file("broken.jpg"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        insert("ctmr", {{"carno", "AB-1234"}, {"photo1", file("tall.png")}});
        form = show(static_cast<vehicles::CtmrForm*>(vehicles::openCtmrForm({7, 1})));
    }
    QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // What the viewer shows when opened with the arguments.
    struct Seen {
        bool picture = false;
        QString path, notice;
        bool editable = false, proportional = false;
    };
    // The handler is set before runPick, since the dialog is answered inside that call. It copies
    // what the widgets show into seen, because they cannot be relied on afterwards, and then
    // rejects the dialog.
    Seen view(const QString& window, const QVariantList& args) {
        Seen seen;
        onDialog(window, [&](QDialog& d) {
            auto* image = d.findChild<fw::GetImage*>();
            seen.picture = !image->image1()->pixmap().isNull();
            seen.path = image->getkey1()->text1()->text().trimmed();
            seen.editable = !image->getkey1()->text1()->isReadOnly();
            seen.proportional = image->proportional();
            seen.notice = d.findChild<QLabel*>("Label1")->text();
            d.reject();
        });
        fw::runPick(window, args, form);
        return seen;
    }
    vehicles::CtmrForm* form = nullptr;
};

// The three windows take the same facts in different orders: showphoto takes mode and field,
// goodspg field, path and mode, photospg mode, field and path. The register itself stays idle
// throughout, so the editable cases show that the mode passed in decides, not the state of the
// form.
TEST_F(Viewer, EachEntryPointBindsTheFieldItNamesInTheCallersMode) {
    struct Case {
        QString window;
        QVariantList args;
        QString path;
        bool editable;
    };
    const Case cases[] = {
        {"showphoto", {fw::kIdle, "ctmr.photo1"}, file("tall.png"), false},
        {"showphoto", {fw::kEditing, "ctmr.photo1"}, file("tall.png"), true},
        {"goodspg", {"ctmr.photo1", "ignored.jpg", fw::kIdle}, file("tall.png"), false},  // the field wins over the path given
        {"goodspg", {"", file("tall.jpg"), fw::kAdding}, file("tall.jpg"), true},         // unbound: the path given
        {"photospg", {fw::kIdle, "", file("tall.jpg")}, file("tall.jpg"), false},
    };
    for (const Case& c : cases) {
        const Seen s = view(c.window, c.args);
        EXPECT_EQ(s.path, c.path) << c.window.toStdString();
        EXPECT_TRUE(s.picture) << c.window.toStdString();
        EXPECT_EQ(s.editable, c.editable) << c.window.toStdString();
        EXPECT_EQ(s.notice, "");
    }
}

// The path stays in the box even though no picture could be loaded, and the notice repeats it.
TEST_F(Viewer, APathWithoutAReadablePictureShowsAnEmptyFrameAndSaysSo) {
    for (const QString& path : {file("missing.jpg"), file("broken.jpg")}) {
        const Seen s = view("photospg", {fw::kIdle, "", path});
        EXPECT_FALSE(s.picture);
        EXPECT_EQ(s.path, path);
        EXPECT_TRUE(s.notice.contains(path)) << s.notice.toStdString();
    }
}

// The setting is changed between two openings under the same register, so the viewer has to read
// it each time it opens: 0 keeps the proportions, 1 stretches.
TEST_F(Viewer, Setting253ChoosesBetweenProportionsAndStretching) {
    setting("1", 253, "0");
    EXPECT_TRUE(view("showphoto", {fw::kIdle, "ctmr.photo1"}).proportional);
    setting("1", 253, "1");
    EXPECT_FALSE(view("showphoto", {fw::kIdle, "ctmr.photo1"}).proportional);
}

TEST_F(Viewer, APictureChosenWhileEditingIsInTheRecordUntilUndone) {
    // Two dialogs are nested here: the click inside showphoto opens getpict. Both answers are
    // therefore prepared before the viewer is started. The viewer is rejected at the end, yet a
    // picked path stays in the record, so it is stored at the pick and not on closing.
    auto pickIn = [&](int mode) {
        onDialog("getpict", [&](QDialog& d) {
            static_cast<QFileDialog&>(d).selectFile(file("tall.jpg"));
            d.accept();
        });
        onDialog("showphoto", [](QDialog& d) {
            d.findChild<fw::GetImage*>()->scmdbtn1()->click();
            d.reject();
        });
        fw::runPick("showphoto", {mode, "ctmr.photo1"}, form);
    };
    // Idle: the pick button does nothing.
    pickIn(fw::kIdle);
    EXPECT_FALSE(ui->dialogsRun.contains("getpict"));
    EXPECT_EQ(form->vehicle().text("photo1"), file("tall.png"));
    // The idle run left its getpict answer unused. A fresh script drops that and the list of
    // dialogs run before the editing half begins.
    ui = std::make_shared<ScriptedInteraction>();
    Interaction::install(ui);

    form->bar()->click(fw::CmdMenu::Edit);
    pickIn(form->condflag());
    EXPECT_EQ(form->vehicle().text("photo1"), file("tall.jpg"));
    form->bar()->click(fw::CmdMenu::Undo);
    // Undo on the register brings back the path the record had before Edit.
    EXPECT_EQ(form->vehicle().text("photo1"), file("tall.png"));
}

// The script would set ctablename to adjusted if it were run, so the unchanged value shows that
// opening the viewer leaves it alone.
TEST_F(Viewer, RunsNoAdjustProgram) {
    QDir().mkpath(file("prg"));
    QFile adjust(file("prg/Scr_goodspg.js"));
    ASSERT_TRUE(adjust.open(QIODevice::WriteOnly));
    adjust.write("ctablename = 'adjusted';\n");
    adjust.close();
    env().set("ctablename", "before");
    view("showphoto", {fw::kIdle, "ctmr.photo1"});
    EXPECT_EQ(env().text("ctablename"), "before");
}

}  // namespace
