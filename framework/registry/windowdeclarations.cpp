/*
 * Gives one access to the declaration maps of the window families and finds field captions in
 * them. windowDeclarations returns references, so an insert through it reaches the family's own
 * map, while converting the result makes a separate copy that can be assigned back later. A static
 * initialiser hooks the caption lookups and the export title into the services; those hooks use
 * currentSessionForm to start from the window at work.
 */
#include "framework/registry/windowdeclarations.h"

#include "services/messages.h"
#include "services/report/exportprogram.h"
#include "services/runtime.h"

#include <QApplication>
#include <QRegularExpression>

namespace zv::fw {

// The empty braces leave the default member initialisers in force, which bind each reference to
// its family's map.
RegisteredDeclarations windowDeclarations() { return {}; }

RegisteredDeclarations::operator WindowDeclarations() const {
    return {entries, keyPickers, resultLists, queries, browses, listPrints, adjusts};
}

// Const, because the maps referred to change and not the references; a saved copy can thus be
// assigned straight to the result of windowDeclarations(). The copy comes by value so that its
// maps can be moved out.
const RegisteredDeclarations& RegisteredDeclarations::operator=(WindowDeclarations d) const {
    entries = std::move(d.entries);
    keyPickers = std::move(d.keyPickers);
    resultLists = std::move(d.resultLists);
    queries = std::move(d.queries);
    browses = std::move(d.browses);
    listPrints = std::move(d.listPrints);
    adjusts = std::move(d.adjusts);
    return *this;
}

void registerEntryWindow(const EntrySpec& spec, WindowFactory open) {
    windowDeclarations().entries.insert(spec.name.toLower(), spec);
    registerWindowFactory(spec.name, std::move(open));
}

namespace {

// Captions are spaced out to line up on screen; a heading reads them closed up.
QString closedUp(QString caption) {
    static const QRegularExpression spaces(QStringLiteral("[\\s\\x{3000}]+"));
    return caption.remove(spaces);
}

// Compares what follows the last dot, so "a.ctmno" matches "CTMNO"; a name without a dot is
// compared whole.
bool sameField(const QString& declared, const QString& field) {
    return declared.section('.', -1).compare(field, Qt::CaseInsensitive) == 0;
}

// The key's caption comes first, then the fields, then the grid columns. A blank caption does not
// end the search, so a later column of the same field can still supply one.
QString captionIn(const EntrySpec& e, const QString& field) {
    if (sameField(e.key, field) && !e.keyCaption.trimmed().isEmpty()) return e.keyCaption;
    for (const FieldSpec& f : e.fields)
        if (!f.source.isEmpty() && sameField(f.source, field) && !f.caption.trimmed().isEmpty()) return f.caption;
    for (const GridSpec& g : e.grids)
        for (const ColumnSpec& c : g.columns)
            if (sameField(c.field, field) && !c.caption.trimmed().isEmpty()) return c.caption;
    return {};
}

QString captionIn(const QVector<ColumnSpec>& columns, const QString& field) {
    for (const ColumnSpec& c : columns)
        if (sameField(c.field, field) && !c.caption.trimmed().isEmpty()) return c.caption;
    return {};
}

}  // namespace

QString declaredCaption(const QString& field, const StdForm* first) {
    // The conversion makes a temporary copy that this reference keeps alive to the end of the
    // function, so the iterators below stay valid.
    const WindowDeclarations& d = windowDeclarations();
    if (first)
        if (auto it = d.entries.constFind(first->objectName().toLower()); it != d.entries.constEnd())
            if (const QString c = captionIn(*it, field); !c.isEmpty()) return closedUp(c);
    // QMap runs in key order, so among windows showing the same field the lowest name in lower
    // case wins, not the one registered first.
    for (const EntrySpec& e : d.entries)
        if (const QString c = captionIn(e, field); !c.isEmpty()) return closedUp(c);
    for (const BrowseSpec& b : d.browses)
        if (const QString c = captionIn(b.columns, field); !c.isEmpty()) return closedUp(c);
    for (const ResultListSpec& r : d.resultLists)
        if (const QString c = captionIn(r.columns, field); !c.isEmpty()) return closedUp(c);
    return {};
}

StdForm* currentSessionForm() {
    const db::DataSession* current = &Runtime::instance().currentSession();
    // The session is matched by address, so the form must hold the very object that is current.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<StdForm*>(w); f && &f->session() == current) return f;
    return nullptr;
}

namespace {
// Messages and raw exports speak of fields by the captions of the window at work.
const bool kCaptions = [] {
    report::exportTitle() = [] {
        const StdForm* f = currentSessionForm();
        return f ? f->windowTitle() : QString();
    };
    fieldCaptionLookup() = [](const QString& field) { return declaredCaption(field, currentSessionForm()); };
    declaredWindowCaption() = [](const QString& name) { return declarations<EntrySpec>().value(name.toLower()).caption; };
    return true;
}();
}  // namespace

}  // namespace zv::fw
