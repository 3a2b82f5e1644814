#pragma once
// A started program with every database created and the windows of the partners
// and vehicles modules registered, and the hands of a clerk: typing into a box and
// leaving it, scripting the modal windows, reading what was stored.
#include "tests/support/runtimefixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zv::fw {
class StdForm;
}

namespace zv::test {

class VehicleWindowsTest : public RuntimeTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void exec(const QString& sql, const QVariantList& params = {});
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    QStringList column(const QString& sql);
    // A row of a table from field and value pairs.
    void insert(const QString& table, const QVariantMap& values);
    // Shows a window as the clerk sees it; the fixture releases it.
    template <class W>
    W* show(W* w) {
        window = w;
        w->resize(1200, 860);
        w->activateWindow();
        processEvents();
        return w;
    }
    void typeInto(QLineEdit* box, const QString& text);
    void onDialog(const QString& name, std::function<void(QDialog&)> act);
    // The pick grid of the named window picking row `row` (0: its cancel button).
    void pickRow(const QString& window, int row);
    void setting(const QString& suffix, int pos, const QString& value);
    QStringList messages() const;
    static void processEvents();

    fw::StdForm* window = nullptr;
};

template <class T>
T* at(QObject* root, const QString& path) {
    return dynamic_cast<T*>(objectAtPath(root, path));
}

}  // namespace zv::test
