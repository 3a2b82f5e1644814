#include "loadlib.h"

#include <QLibrary>

namespace zv {

bool loadLibraryFunctions(const QString& file, const std::vector<LibraryFunction>& functions, QString* why) {
    // Never unloaded: what the library hands out lives as long as the program.
    auto* lib = new QLibrary(file);
    bool ok = lib->load();
    QString error = ok ? QString() : lib->errorString();
    for (const LibraryFunction& f : functions) {
        if (!ok) break;
        *f.slot = reinterpret_cast<void*>(lib->resolve(f.name));
        ok = *f.slot != nullptr;
        if (!ok) error = file + ": " + QString::fromLatin1(f.name) + " not found";
    }
    if (ok) return true;
    if (why) *why = error;
    lib->unload();
    delete lib;
    return false;
}

}  // namespace zv
