// The backup and restore windows by the keyboard: Enter in a box goes on to the next
// box and then to 確定, and opens no folder picker on the way; a button that has
// the focus takes Enter as its click.
#include "modules/settings/backup.h"
#include "services/messages.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace zv;

namespace {

class BackupKeys : public test::RuntimeTest {};

}  // namespace

TEST_F(BackupKeys, EnterMovesThroughTheBoxesToOkInBothWindows) {
    for (const bool restore : {false, true}) {
        int pickers = 0;
        ui->onDialog("getdir", [&](QDialog&) {
            ++pickers;
            return int(QDialog::Rejected);
        });
        ui->shown.clear();
        ui->answer(kNo);  // to the question of 確定
        auto asked = [&] { return ui->shown.size(); };
        settings::BackupWindow w(restore);
        w.show();
        QApplication::setActiveWindow(&w);
        w.box(1)->setFocus();
        QApplication::processEvents();
        QTest::keyClick(w.box(1), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), w.box(2)) << restore;
        QTest::keyClick(w.box(2), Qt::Key_Enter);
        auto* ok = w.findChild<QPushButton*>("Command1");
        EXPECT_EQ(QApplication::focusWidget(), ok) << restore;
        EXPECT_EQ(pickers, 0) << restore;
        EXPECT_EQ(asked(), 0u) << restore;  // nothing ran on the way
        QTest::keyClick(ok, Qt::Key_Return);
        EXPECT_EQ(asked(), 1u) << restore;  // 確定 asks its question first

        auto* browse = w.findChild<QPushButton*>("Command3");
        browse->setFocus();
        QTest::keyClick(browse, Qt::Key_Return);
        EXPECT_EQ(pickers, 1) << restore;
        EXPECT_EQ(asked(), 1u) << restore;
    }
}
