/*
 * Builds the list of functions whose rights can be managed. A menuitem.csv found on the search
 * path replaces the menu's own list altogether, even when it yields no rows; the two are not
 * merged.
 */
#include "menuitems.h"

#include "menu.h"

#include "services/searchpath.h"

#include <QFile>
#include <QStringList>

namespace zv::app {

namespace {

QVector<MenuFunction> fromMenu() {
    QVector<MenuFunction> out;
    auto add = [&](const MenuItem& i) {
        if (i.kind != MenuItem::Window) return;
        // The first entry with a rights pair wins, so its prompt names the function.
        for (const MenuFunction& f : out)
            if (f.menucol == i.pad && f.menurow == i.number) return;
        out.push_back(
            {QString("%1-%2").arg(i.pad, 2, 10, QChar('0')).arg(i.number, 2, 10, QChar('0')), i.prompt, {}, i.pad, i.number});
    };
    for (const MenuPad& pad : menuTable())
        for (const MenuItem& item : pad.items) {
            add(item);
            for (const MenuItem& sub : item.items) add(sub);
        }
    return out;
}

QVector<MenuFunction> fromFile(const QString& path) {
    QVector<MenuFunction> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    bool heading = true;
    while (!f.atEnd()) {
        const QStringList c = QString::fromUtf8(f.readLine()).trimmed().split(',');
        // Just the first line can be a heading, and it is kept as data unless its first column is
        // funno.
        if (heading) {
            heading = false;
            if (!c.isEmpty() && c[0].trimmed().toLower() == "funno") continue;
        }
        if (c.size() < 2) continue;
        // Missing columns read as empty text, and as 0 for the two numbers.
        out.push_back(
            {c[0].trimmed(), c[1].trimmed(), c.value(2).trimmed(), c.value(3).trimmed().toInt(), c.value(4).trimmed().toInt()});
    }
    return out;
}

}  // namespace

QVector<MenuFunction> menuFunctions() {
    const QString file = findOnPath("menuitem.csv");
    return file.isEmpty() ? fromMenu() : fromFile(file);
}

}  // namespace zv::app
