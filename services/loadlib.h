#pragma once
// Libraries the program loads when a function first needs them instead of with the
// program, so that their loading and relocation are no part of every start.
#include <QString>

#include <vector>

namespace zv {

// A function to look up: its name in the library and the pointer it goes into.
struct LibraryFunction {
    template <class F>
    LibraryFunction(F*& into, const char* symbol) : slot(reinterpret_cast<void**>(&into)), name(symbol) {}
    void** slot;
    const char* name;
};

// Loads `file` (a name or path as the system's loader takes it) for the rest of the
// program and looks up every function; false, with the loader's words in `why`, when
// the library or one of the functions is missing (nothing is kept loaded then).
bool loadLibraryFunctions(const QString& file, const std::vector<LibraryFunction>& functions, QString* why);

// The function table of the library `file`, loaded on the first call (from any
// thread; `functions` names the table's pointers); nullptr when it cannot be loaded,
// with `why` set to `missing` (which names the library and its package) and the
// loader's words.
template <class Table>
const Table* libraryOnDemand(const char* file, const char* missing, std::vector<LibraryFunction> (*functions)(Table&),
                             QString* why) {
    static Table table{};
    static QString failure;
    static const bool loaded = loadLibraryFunctions(QString::fromUtf8(file), functions(table), &failure);
    if (loaded) return &table;
    if (why) *why = QString::fromUtf8(missing) + failure;
    return nullptr;
}

}  // namespace zv
