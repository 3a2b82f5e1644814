/*
 * Checks that a pick window runs the script prg/Scr_tpick.js, and that the label text it sets is
 * already there when the dialog is handed over to be answered.
 */
#include "framework/controls/pickers.h"
#include "framework/controls/stdforms.h"
#include "tests/support/runtimefixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>

using namespace zv;

class PickOpening : public test::RuntimeTest {};

TEST_F(PickOpening, APickWindowRunsItsAdjustProgramBeforeItShows) {
    QDir().mkpath(dir.filePath("prg"));
    QFile f(dir.filePath("prg/Scr_tpick.js"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ooKey.Label1.Caption = 'adjusted';\n");
    // Closing writes the buffered text to disk, so runPick below finds the whole script.
    f.close();
    fw::registerPicker("tpick", [](const QVariantList&, QWidget* parent) {
        auto w = std::make_unique<fw::PickWindow>("tpick", "t", false, parent);
        auto* l = new QLabel("plain", w->form1());
        l->setObjectName("Label1");
        return w;
    });
    QString seen;
    ui->onDialog("tpick", [&](QDialog& d) {
        seen = d.findChild<QLabel*>("Label1")->text();
        return int(QDialog::Rejected);
    });
    fw::runPick("tpick", {}, nullptr);
    EXPECT_EQ(seen, "adjusted");
}
