// Pictures of the vehicle windows as a clerk sees them, written when a test run
// asks for them (ZV_SCREENSHOT_DIR); each window also lays out all its fields.
#include "windowsfixture.h"

#include "framework/controls/imagefield.h"
#include "modules/vehicles/carchargeform.h"
#include "modules/vehicles/ctmrform.h"

#include <QDir>
#include <QImage>

using namespace zv;
using namespace zv::test;

namespace {

class Screens : public VehicleWindowsTest {
protected:
    void save(QWidget* w, const QString& name) {
        // An unset variable and an empty one both read as an empty array, so in either case no
        // picture is written and the tests keep just their checks. The directory must already
        // exist, because QPixmap::save does not create one.
        const QByteArray out = qgetenv("ZV_SCREENSHOT_DIR");
        if (!out.isEmpty()) w->grab().save(QDir(QString::fromLocal8Bit(out)).filePath(name + ".png"));
    }
};

TEST_F(Screens, VehicleRegisterAndPictureViewer) {
    QImage car(320, 200, QImage::Format_RGB32);
    car.fill(QColor("#3a6ea5"));
    const QString path = QDir(dir.path()).filePath("car.jpg");
    // The row below stores just the path, so the picture has to be on disk before the window
    // opens; image1 would otherwise have no pixmap to check.
    ASSERT_TRUE(car.save(path));
    insert("ctmr", {{"carno", "AB-1234"},
                    {"ckdname", QStringLiteral("小客車")},
                    {"ctmno", "C001"},
                    {"ctmname", QStringLiteral("大安租車")},
                    {"carbrand", "TOYOTA"},
                    {"carsize", "VIOS"},
                    {"carcap", "1500"},
                    {"dayprice", 1800},
                    {"photo1", path}});
    auto* form = show(static_cast<vehicles::CtmrForm*>(vehicles::openCtmrForm({7, 1})));
    EXPECT_FALSE(form->findChild<fw::GetImage*>("Getimage1")->image1()->pixmap().isNull());
    save(form, "vehicle-register");
    // The handler has to be in place before viewPhoto(1), since the dialog is scripted from inside
    // it while it is open. reject() is what ends the dialog.
    onDialog("showphoto", [&](QDialog& d) {
        d.resize(900, 700);
        save(&d, "picture-viewer");
        d.reject();
    });
    form->viewPhoto(1);
}

TEST_F(Screens, PriceListWithItsSpecialPrices) {
    insert("ctm", {{"ctmno", "C001"}, {"ctmname", QStringLiteral("大安租車")}});
    insert("carcharge", {{"chargeno", "A00001"},
                         {"carbrand", "TOYOTA"},
                         {"carsize", "VIOS"},
                         {"dayprice", 1800},
                         {"rentprice", 2500},
                         {"imaxno", 2},
                         {"wdisc6", 110},
                         {"wdcharge6", 1980}});
    // The figures agree with the price row above: 90 percent of 1800 is 1620 and of 2500 is 2250,
    // just as wdisc6 of 110 gives 1980 from 1800.
    insert("carchargei", {{"chargeno", "A00001"},
                          {"line_no", 1},
                          {"pkno", 1},
                          {"begindate", QDate(2024, 7, 1)},
                          {"enddate", QDate(2024, 8, 31)},
                          {"disc", 90},
                          {"dcharge", 1620},
                          {"rcharge", 2250},
                          {"ctmno", "C001"}});
    auto* form = show(static_cast<vehicles::CarChargeForm*>(vehicles::openCarChargeForm({7, 3})));
    save(form, "price-list");
    onDialog("carchargei", [&](QDialog& d) {
        save(&d, "special-prices");
        d.reject();
    });
    form->editSpecials();
    // A handler for a dialog that does not open is simply not run, so this check proves that
    // editSpecials() did open it.
    EXPECT_TRUE(ui->dialogsRun.contains("carchargei"));
}

}  // namespace
