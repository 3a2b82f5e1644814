#pragma once
// The declarations of the program's windows by family, as the modules registered
// them, so that one check can hold every field, picker, window, view and layout
// they name against the schema, the window registry and the report layouts.
#include "adjustforms.h"
#include "browsewindow.h"
#include "entryform.h"
#include "keypickers.h"
#include "listprint.h"
#include "querywindow.h"
#include "resultlist.h"
#include "windowregistry.h"

#include <QMap>

namespace zv::fw {

struct WindowDeclarations {
    // By name in lower case; a name registered again replaces its declaration.
    QMap<QString, EntrySpec> entries;
    QMap<QString, KeyPickerSpec> keyPickers;
    QMap<QString, ResultListSpec> resultLists;
    QMap<QString, QuerySpec> queries;
    QMap<QString, BrowseSpec> browses;
    QMap<QString, ListPrintSpec> listPrints;
    QMap<QString, AdjustSpec> adjusts;
};

WindowDeclarations& windowDeclarations();

// An entry window: its declaration, and the factory that opens it by its name.
void registerEntryWindow(const EntrySpec& spec, WindowFactory open);

}  // namespace zv::fw
