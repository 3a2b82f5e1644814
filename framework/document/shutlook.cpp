#include "framework/document/shutlook.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

namespace zv::fw {

namespace {

constexpr auto kTakesInput = "shutLookTakesInput";
constexpr auto kShut = "shutLook";

// A grid's cell editor is the grid's business.
bool inCell(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p)) return true;
    return false;
}

void showShut(QLineEdit* box, bool shut) {
    if (box->property(kShut).toBool() == shut) return;
    box->setProperty(kShut, shut);
    if (!shut) {
        // Back to the palette it inherits.
        box->setPalette(QPalette());
        return;
    }
    QPalette p = box->palette();
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        p.setBrush(g, QPalette::Base, p.brush(g, QPalette::Window));
    box->setPalette(p);
}

// Follows a box's read-only changes for the root that watches it.
class ShutWatch : public QObject {
public:
    explicit ShutWatch(QWidget* root) : QObject(root), root_(root) { setObjectName(kWatchName); }
    static constexpr auto kWatchName = "shutWatch";
    void apply(QLineEdit* box) const { showShut(box, root_->property(kTakesInput).toBool() && box->isReadOnly()); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::ReadOnlyChange)
            if (auto* box = qobject_cast<QLineEdit*>(o)) apply(box);
        return false;
    }

private:
    QPointer<QWidget> root_;
};

}  // namespace

void followShutBoxes(QWidget* root, bool takesInput) {
    root->setProperty(kTakesInput, takesInput);
    // Found by its name: the watch declares no class of its own to look for.
    auto* watch = static_cast<ShutWatch*>(root->findChild<QObject*>(ShutWatch::kWatchName, Qt::FindDirectChildrenOnly));
    if (!watch) watch = new ShutWatch(root);
    for (QLineEdit* box : root->findChildren<QLineEdit*>()) {
        if (inCell(box)) continue;
        box->installEventFilter(watch);
        watch->apply(box);
    }
}

bool looksShut(const QLineEdit* box) { return box->property(kShut).toBool(); }

}  // namespace zv::fw
