#pragma once
// The declarations of the program's windows by family, as the modules registered
// them, so that one check can hold every field, picker, window, view and layout
// they name against the schema, the window registry and the report layouts.
#include "framework/windows/adjustforms.h"
#include "framework/windows/browsewindow.h"
#include "framework/document/entryform.h"
#include "framework/windows/keypickers.h"
#include "framework/report/listprint.h"
#include "framework/windows/querywindow.h"
#include "framework/windows/resultlist.h"
#include "framework/controls/declarations.h"
#include "framework/controls/windowregistry.h"

#include <QMap>

namespace zv::fw {

// A copy of every family's declarations, as a test keeps them to put them back.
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

// The declarations themselves, each family's where that family keeps them
// (declarations<Spec>()); assigning a copy puts every family back at once.
struct RegisteredDeclarations {
    QMap<QString, EntrySpec>& entries = declarations<EntrySpec>();
    QMap<QString, KeyPickerSpec>& keyPickers = declarations<KeyPickerSpec>();
    QMap<QString, ResultListSpec>& resultLists = declarations<ResultListSpec>();
    QMap<QString, QuerySpec>& queries = declarations<QuerySpec>();
    QMap<QString, BrowseSpec>& browses = declarations<BrowseSpec>();
    QMap<QString, ListPrintSpec>& listPrints = declarations<ListPrintSpec>();
    QMap<QString, AdjustSpec>& adjusts = declarations<AdjustSpec>();
    operator WindowDeclarations() const;
    const RegisteredDeclarations& operator=(WindowDeclarations d) const;
};

RegisteredDeclarations windowDeclarations();

// An entry window: its declaration, and the factory that opens it by its name.
void registerEntryWindow(const EntrySpec& spec, WindowFactory open);

// The caption a field has on screen: in `first` (the window asking) when it shows
// the field, else in the first entry window, browse or result list that does, as
// the clerk reads it ("電        話" gives "電話"); empty when no window shows it.
QString declaredCaption(const QString& field, const StdForm* first = nullptr);
// The window whose data session is the current one, or nullptr.
StdForm* currentSessionForm();

}  // namespace zv::fw
