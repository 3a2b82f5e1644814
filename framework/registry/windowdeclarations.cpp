#include "framework/registry/windowdeclarations.h"

namespace zv::fw {

WindowDeclarations& windowDeclarations() {
    static WindowDeclarations d;
    return d;
}

void registerEntryWindow(const EntrySpec& spec, WindowFactory open) {
    windowDeclarations().entries.insert(spec.name.toLower(), spec);
    registerWindowFactory(spec.name, std::move(open));
}

}  // namespace zv::fw
