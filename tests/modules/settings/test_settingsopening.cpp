// How the two settings windows open: the rental settings modal, the add-on settings
// with every right when opened for one add-on's page.
#include "modules/settings/settingswindows.h"

#include "framework/controls/windowregistry.h"
#include "schema/schema.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/settings.h"
#include "tests/support/databases.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>
#include <QPointer>

using namespace zv;

namespace {

class SettingsOpening : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        test::makeDatabases();
        settings::registerSettingsWindows();
    }
    // Answers null when the window is not a StdForm, which the callers catch with ASSERT_TRUE.
    static fw::StdForm* open(const QString& name, const QVariantList& args) {
        auto* w = qobject_cast<fw::StdForm*>(fw::openWindow(name, args));
        QApplication::processEvents();
        return w;
    }
};

TEST_F(SettingsOpening, TheRentalSettingsAreModal) {
    // A QPointer turns null if the form is deleted, so the checks never touch a dangling pointer.
    QPointer<fw::StdForm> w = open("setrcmark", {10, 4});
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
    w->release();
}

TEST_F(SettingsOpening, TheAddOnSettingsOpenedForAPageHaveEveryRight) {
    setmark("1", 40, 1, "1");  // login on
    // Just the first of the ten rights is stored for each entry, so a window showing ten ones
    // cannot have taken them from here.
    env().setRight(9, 1, "1000000000");
    env().setRight(9, 14, "1000000000");
    const struct {
        QVariantList args;
        QString rights;
    } cases[] = {{{9, 1}, "1000000000"}, {{9, 14, 2}, "1111111111"}};
    // With two arguments the window keeps the stored rights of 9/1. The third argument, the page,
    // brings all ten, although 9/14 has one stored.
    for (const auto& c : cases) {
        QPointer<fw::StdForm> w = open("advmark", c.args);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->pUserright, c.rights) << c.args.size();
        // Unlike the rental settings, this window does not block the rest of the application,
        // whichever way it is opened.
        EXPECT_NE(w->windowModality(), Qt::ApplicationModal);
        w->release();
        // Lets the released window be deleted before the next case opens advmark again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
