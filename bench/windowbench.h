#pragma once
// What the window benchmarks share: a program folder with the declared databases
// and a scripted interaction, as the program has them after start-up, and opening
// and closing a register the way the menu does.
#include "framework/controls/windowregistry.h"
#include "framework/report/reportwindow.h"
#include "interleaved.h"

#include "framework/controls/stdforms.h"
#include "schema/schema.h"
#include "services/env.h"
#include "services/formats.h"
#include "ui/printer.h"
#include "ui/interaction.h"
#include "services/runtime.h"

#include "benchrun.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>
#include <QTemporaryDir>

#include <QVector>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace zv::bench {

class WindowProgram {
public:
    // False when start-up would end the program.
    bool start() {
        Runtime& rt = Runtime::instance();
        rt.setProgramDir(dir.path());
        rt.openDatabases();
        schema::registerDatabases();
        for (const QString& name : db::Catalog::global().databases())
            rt.database()->ensureTables(*db::Catalog::global().database(name));
        ui = std::make_shared<ScriptedInteraction>();
        Interaction::install(ui);
        return init(1) == InitResult::Continue;
    }
    ~WindowProgram() {
        init(0);
        Runtime::instance().closeDatabases();
    }
    db::Database& db() { return *Runtime::instance().database(); }
    // Every layout (*.rpt) of the folder `from` in the program's rpt folder, as a
    // fresh installation has them; before start().
    void installLayouts(const QString& from) {
        QDir().mkpath(dir.filePath("rpt"));
        for (const QFileInfo& f : QDir(from).entryInfoList({"*.rpt"}, QDir::Files))
            QFile::copy(f.filePath(), dir.filePath("rpt/" + f.fileName()));
    }

    QTemporaryDir dir;
    std::shared_ptr<ScriptedInteraction> ui;
};

// Opens a register through its opening function and lets it show.
template <class Form>
Form* openRegister(QWidget* (*open)(const QVariantList&), const QVariantList& args) {
    auto* w = static_cast<Form*>(open(args));
    QApplication::processEvents();
    return w;
}

inline void closeWindow(fw::StdForm* w) {
    w->release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A window shown and painted once, as the clerk sees it: the platform's expose
// paints it; where none came, it is painted into a picture instead.
inline void shownAndPainted(QWidget& d) {
    struct Painted : QObject {
        explicit Painted(QWidget& d) : d(d) {}
        QWidget& d;
        bool seen = false;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && o->isWidgetType() && (o == &d || d.isAncestorOf(static_cast<QWidget*>(o))))
                seen = true;
            return false;
        }
    } painted(d);
    QApplication::instance()->installEventFilter(&painted);
    d.show();
    QApplication::processEvents();
    QApplication::instance()->removeEventFilter(&painted);
    if (!painted.seen) d.grab();
}

// The table sizes `--rows=10000,100000` asks for (taken off the command line),
// ascending; `otherwise` without it.
inline QVector<int> sizesFrom(int& argc, char** argv, QVector<int> otherwise = {10000, 100000}) {
    QVector<int> sizes = std::move(otherwise);
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (!a.startsWith("--rows=")) continue;
        sizes.clear();
        for (const QString& s : a.mid(7).split(',', Qt::SkipEmptyParts)) sizes << s.toInt();
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        break;
    }
    std::sort(sizes.begin(), sizes.end());
    // A table grown from one size to the next: the cases keep their order.
    if (sizes.size() > 1) casesInOrder() = true;
    return sizes;
}

// The sizes sizesFrom() will find, leaving the command line as it is.
inline QVector<int> sizesAsked(int argc, char** argv) {
    std::vector<char*> copy(argv, argv + argc);
    return sizesFrom(argc, copy.data());
}

// Opens the report window `name` as the menu does with `args`, sets its period
// boxes, prints to a PDF file in `folder`; a run that writes none says what was shown.
inline void printReportToPdf(benchmark::State& state, const QTemporaryDir& folder, const ScriptedInteraction& ui,
                             const QString& name, const QVariantList& args, const QString& beginBox, const QDate& from,
                             const QString& endBox, const QDate& to) {
    const QString pdf = folder.filePath(name + ".pdf");
    const PeakMemory memory;
    for (auto _ : state) {
        QFile::remove(pdf);
        currentPrinter().setOutputFormat(QPrinter::PdfFormat);
        currentPrinter().setOutputFileName(pdf);
        auto* w = qobject_cast<fw::StdForm*>(fw::openWindow(name, args));
        QApplication::processEvents();
        qobject_cast<QLineEdit*>(fw::reportWindowControl(w, beginBox))->setText(dtoc(from));
        qobject_cast<QLineEdit*>(fw::reportWindowControl(w, endBox))->setText(dtoc(to));
        w->findChild<QToolButton*>("prtbtn")->click();
        closeWindow(w);
        if (!QFile::exists(pdf)) {
            const QString said = ui.shown.empty() ? QString() : ui.shown.back().text;
            state.SkipWithError(("no PDF was written: " + said).toStdString().c_str());
        }
    }
    state.counters["pdf_kB"] = double(QFileInfo(pdf).size()) / 1024.0;
    memory.report(state);
}

// The whole of a window benchmark's main: an offscreen application over a started
// program, `setUp` (settings, rows, windows registered), then the benchmarks.
// `beforeStart` readies the program folder (its layouts) before start-up.
inline int runInProgram(int& argc, char** argv, const std::function<void(WindowProgram&)>& setUp,
                        const std::function<void(WindowProgram&)>& beforeStart = {}) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WindowProgram program;
    if (beforeStart) beforeStart(program);
    if (!program.start()) return 1;
    setUp(program);
    return runBenchmarks(argc, argv);
}

}  // namespace zv::bench
