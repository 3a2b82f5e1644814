/*
 * Keeps a table of window factories by name and runs the chosen window modally for a control.
 * runPick makes the caller's session current, builds and executes the window, then reads its
 * answer; meanwhile a control inside leaves the result in pKeyvalue and ends the window through
 * closeWindowSet.
 */
#include "framework/controls/pickers.h"

#include "framework/controls/guard.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/phrases.h"
#include "framework/controls/photo.h"
#include "framework/controls/stdforms.h"

#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QHash>
#include <QVBoxLayout>

namespace zv::fw {

namespace {
// Registering and looking up both go through this key, so " SeekPhra " finds seekphra.
QString keyOf(const QString& name) { return name.trimmed().toLower(); }

// The framework's own windows are there from the start; the pickers of the tables
// come with their modules.
QHash<QString, PickFactory>& registry() {
    // Built on first use, so a module may register its pickers even during static initialisation.
    static QHash<QString, PickFactory> r{
        {"lookphrase", &makeLookphrase},
        {"seekphra", &makeSeekphra},
        {"showphoto", &makeShowphoto},
        {"zvcalendar", &makeCalendar},
    };
    return r;
}
}  // namespace

PickWindow::PickWindow(const QString& name, const QString& caption, bool ownSession, QWidget* parent)
    : QDialog(parent), form_(new StdForm(name, caption, ownSession, this)) {
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form_);
    // Stands until a pick or a cancel replaces it, so finishing without either also answers
    // NOSHOW.
    form_->pKeyvalue = kNoShow;
}

QWidget* PickWindow::form1() const { return form_->form1(); }

// A rejected dialog answers NOSHOW even if a control had already changed pKeyvalue.
QVariant PickWindow::answer() const { return result() == QDialog::Accepted ? QVariant(form_->pKeyvalue) : QVariant(kNoShow); }

// Registering a name again replaces its earlier factory.
void registerPicker(const QString& name, PickFactory f) { registry().insert(keyOf(name), std::move(f)); }

bool hasPicker(const QString& name) { return registry().contains(keyOf(name)); }

QHash<QString, PickFactory> pickFactories() { return registry(); }

void setPickFactories(QHash<QString, PickFactory> all) { registry() = std::move(all); }

QVariant runPick(const QString& name, const QVariantList& args, QWidget* caller) {
    const auto it = registry().constFind(keyOf(name));
    if (it == registry().constEnd()) {
        msgbox(zhEn(QStringLiteral("W挑選視窗") + name.trimmed() + QStringLiteral("未建立"),
                    "WThe pick window " + name.trimmed() + " does not exist"));
        return {};
    }
    // The caller's session is current while the window is up; the one before
    // comes back afterwards, also when the window failed.
    const SessionScope previous;
    if (StdForm* f = formOf(caller)) Runtime::instance().setCurrentSession(&f->session());
    QVariant answer;
    guarded(caller, caller ? actionCaption(caller) : QString(), [&] {
        if (std::unique_ptr<PickWindow> w = (*it)(args, caller ? caller->window() : nullptr)) {
            // Colour, adjust program and opening log row, as every window has them.
            if (w->openingStep) w->form()->runOpeningStep();
            Interaction::current().exec(*w, keyOf(name));
            // Read while the window still exists; it is destroyed at the end of this block. If the
            // factory returns no window, the answer stays invalid.
            answer = w->answer();
        }
    });
    return answer;
}

// Climbs from the control itself to the nearest pick window, so with one opened over another only
// the inner one ends. Outside any pick window the form is released instead.
void closeWindowSet(QWidget* control) {
    for (QObject* o = control; o; o = o->parent())
        if (auto* p = qobject_cast<PickWindow*>(o)) {
            p->finish();
            return;
        }
    if (StdForm* f = formOf(control)) f->release();
}

}  // namespace zv::fw
