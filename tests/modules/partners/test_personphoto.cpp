// The staff and driver registers open their own picture viewers on the photo, each
// with its arguments in its own order.
#include "partnersfixture.h"

#include "framework/controls/imagefield.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/stdforms.h"
#include "modules/partners/staff.h"
#include "modules/vehicles/photoviewer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

using namespace zv;
using namespace zv::test;
using partners::PersonForm;

namespace {

class PersonPhoto : public PartnersTest {
protected:
    void SetUp() override {
        PartnersTest::SetUp();
        // Runs before either register opens, so that both viewers are known when a photo is
        // double-clicked.
        vehicles::registerPhotoViewers();
        // The two photos have different paths, so a viewer that received the other register's
        // picture or a misplaced argument fails the path check.
        exec("INSERT INTO st.driver (driverno, drname, photopath) VALUES ('D001', 'Amy', '/photos/amy.jpg')");
        exec("INSERT INTO st.sales (salesno, salesname, photopath) VALUES ('E001', 'Eve', '/photos/eve.jpg')");
    }
};

TEST_F(PersonPhoto, EachRegisterOpensItsViewerOnThePhotoItShows) {
    const struct {
        QWidget* (*open)(const QVariantList&);
        QVariantList args;
        const char* viewer;
        const char* path;
    } cases[] = {{&partners::openDriverForm, {7, 5}, "photospg", "/photos/amy.jpg"},
                 {&partners::openStaffForm, {8, 5}, "goodspg", "/photos/eve.jpg"}};
    for (const auto& c : cases) {
        QPointer<PersonForm> w = qobject_cast<PersonForm*>(c.open(c.args));
        ASSERT_TRUE(w);
        QApplication::processEvents();
        // The viewer is expected to take over the register's mode, so the register has to be in
        // editing before the double click.
        w->bar()->click(fw::CmdMenu::Edit);
        QString shown;
        int mode = 0;
        // The handler is set up before the event is sent. It runs while the viewer is open, copies
        // path and mode out, then rejects the viewer so that control returns to the test.
        ui->onDialog(c.viewer, [&](QDialog& d) {
            shown = d.findChild<fw::GetImage*>()->getkey1()->text1()->text();
            mode = fw::formOf(d.findChild<fw::GetImage*>())->condflag();
            d.reject();
            return d.result();
        });
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(w->control("Getimage1"), &dbl);
        EXPECT_TRUE(ui->dialogsRun.contains(c.viewer)) << c.viewer;
        EXPECT_EQ(shown, c.path) << c.viewer;
        EXPECT_EQ(mode, fw::kEditing) << c.viewer;
        // Undo ends the editing before the form is let go. Deletions that were deferred are then
        // carried out at once, so the next register doesn't start beside the remains of this one.
        w->bar()->click(fw::CmdMenu::Undo);
        w->release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
