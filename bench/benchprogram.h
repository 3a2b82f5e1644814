#pragma once
// What every window benchmark runs in: the program started offscreen in a fresh
// program folder with every database created, scripted answers to its messages, the
// benchmark's own rows, and its windows; and a window opened and closed by name.
#include "schema/schema.h"
#include "services/interaction.h"
#include "services/runtime.h"
#include "framework/stdforms.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <functional>

namespace zv::bench {

// Runs the registered benchmarks once `prepare` has filled the databases and
// registered the windows; the scripted answers are in `ui`.
inline int runWindowBenchmarks(int argc, char** argv, std::shared_ptr<ScriptedInteraction>& ui,
                               const std::function<void(db::Database&)>& prepare) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Runtime& rt = Runtime::instance();
    rt.setProgramDir(dir.path());
    rt.openDatabases();
    schema::registerDatabases();
    for (const QString& name : db::Catalog::global().databases()) rt.database()->ensureTables(*db::Catalog::global().database(name));
    ui = std::make_shared<ScriptedInteraction>();
    Interaction::install(ui);
    if (init(1) != InitResult::Continue) return 1;
    prepare(*rt.database());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    init(0);
    rt.closeDatabases();
    return 0;
}

// A window's release, as its close button does it, with its deletion.
inline void closeWindow(fw::StdForm* w) {
    w->release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace zv::bench
