// The settings and maintenance windows as a clerk sees them: on a screen of the
// clerk's size (a run under Xvfb at 1366x768; the offscreen screen is smaller) each
// fits the screen and no caption on any page is cut short, and a run that asks
// (ZV_SCREENSHOT_DIR) writes a picture of each page.
#include "modules/settings/maintenance.h"

#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"
#include "tests/support/databases.h"
#include "tests/support/runtimefixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>

using namespace zv;

namespace {

class Screens : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        test::makeDatabases();
        maintenance::registerWindows();
    }
    static void save(QWidget* w, const QString& name) {
        const QByteArray out = qgetenv("ZV_SCREENSHOT_DIR");
        if (!out.isEmpty()) w->grab().save(QDir(QString::fromLocal8Bit(out)).filePath(name + ".png"));
    }
    // The visible captions that do not fit their control, by object name.
    static QStringList cutCaptions(QWidget* page) {
        QStringList cut;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(page)) continue;
            QString text;
            if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap() && l->pixmap().isNull()) text = l->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
            if (text.trimmed().isEmpty() || w->width() >= w->minimumSizeHint().width()) continue;
            cut << w->objectName() + " \"" + text + "\"";
        }
        return cut;
    }
    // Every page of a window, checked and pictured.
    static void lookAt(QWidget* w, const QString& name) {
        w->show();
        QApplication::processEvents();
        // Measured on a screen of the clerk's laptop (1366x768) or larger: each window
        // fits it whole, so its confirm button can be reached.
        const QScreen* screen = w->screen();
        const bool clerkScreen =
            screen && screen->availableGeometry().width() >= 1366 && screen->availableGeometry().height() >= 768;
        if (clerkScreen && !w->parentWidget()) {
            EXPECT_LE(w->frameGeometry().height(), screen->availableGeometry().height()) << name.toStdString();
            EXPECT_LE(w->frameGeometry().width(), screen->availableGeometry().width()) << name.toStdString();
        }
        const QList<QTabWidget*> tabs = w->findChildren<QTabWidget*>();
        if (tabs.isEmpty()) {
            if (clerkScreen) {
                EXPECT_EQ(cutCaptions(w), QStringList()) << name.toStdString();
            }
            save(w, name);
            return;
        }
        QTabWidget* t = tabs.first();
        for (int i = 0; i < t->count(); ++i) {
            t->setCurrentIndex(i);
            QApplication::processEvents();
            if (clerkScreen) {
                EXPECT_EQ(cutCaptions(t->widget(i)), QStringList()) << name.toStdString() << " page " << i + 1;
            }
            save(w, QString("%1-%2").arg(name).arg(i + 1));
        }
    }
};

TEST_F(Screens, EveryPageShowsItsCaptionsWhole) {
    struct Case {
        const char* name;
        QVariantList args;
    };
    const Case cases[] = {
        {"setrcmark", {10, 4}}, {"advmark", {9, 1}},  {"phrase", {10, 2}},
        {"addredit", {10, 6}},  {"pbackup", {10, 7}}, {"preduce", {10, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A window run as a dialog is looked at while it is up.
        ui->onDialog(c.name, [&c](QDialog& d) {
            lookAt(&d, c.name);
            return int(QDialog::Rejected);
        });
        QWidget* w = fw::openWindow(c.name, c.args);
        if (!w) {
            EXPECT_TRUE(ui->dialogsRun.contains(c.name));
            continue;
        }
        lookAt(w, c.name);
        if (auto* f = qobject_cast<fw::StdForm*>(w)) f->release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
