#pragma once
// A started program with every database declared and created and the partners'
// windows registered, plus the hands of a clerk: typing into a box, leaving it,
// pressing keys and scripting the pick windows.
#include "modules/partners/ctm.h"

#include "tests/support/runtimefixture.h"

#include <QLineEdit>

#include <functional>
#include <memory>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zv::test {

class PartnersTest : public RuntimeTest {
public:
    void SetUp() override;
    void TearDown() override;
    void exec(const QString& sql, const QVariantList& params = {});
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // Customers by number and name; `more` sets further fields of each ("tel1" ...).
    void customer(const QString& no, const QString& name, const QVariantMap& more = {});

    // The register opened with the arguments, shown and active.
    partners::CustomerForm* openRegister(const QVariantList& args = {7, 2});
    // Types a text into a box as the user does, then leaves it.
    void typeInto(QLineEdit* box, const QString& text);
    void key(QWidget* w, int key, const QString& text = {});
    // A scripted modal window: `act` gets the dialog and clicks what the user clicks.
    void onDialog(const QString& name, std::function<void(QDialog&)> act);
    // A pick grid of the named window picking row `row` (0: its cancel button).
    void pickRow(const QString& window, int row);
    // Settings string `suffix` with `value` from position `pos`.
    void setting(const QString& suffix, int pos, const QString& value);
    // Messages shown, in order.
    QStringList messages() const;

    partners::CustomerForm* form = nullptr;
};

// The child of a window at a path of object names, as a type.
template <class T>
T* at(QObject* root, const QString& path) {
    return dynamic_cast<T*>(objectAtPath(root, path));
}

// The folder of the source tree's report layouts.
QString sourceLayouts();

}  // namespace zv::test
