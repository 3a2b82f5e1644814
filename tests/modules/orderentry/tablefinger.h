#pragma once
// The clerk's hand on the table map: a table touched on its click surface, the
// persons the next order dialog seats, and the parts of the next split.
#include "modules/orderentry/tablemap.h"
#include "ui/interaction.h"

#include <QDialogButtonBox>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace zv::test {

inline void touchTable(orderentry::TableMap* map, int pkno) {
    ASSERT_TRUE(map->button(pkno)) << "no button of table " << pkno;
    map->button(pkno)->execbtn->click();
}

inline void seatingWith(ScriptedInteraction& ui, int persons) {
    ui.onDialog("output4", [persons](QDialog& d) {
        d.findChild<QSpinBox*>("inpeople")->setValue(persons);
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return QDialog::Accepted;
    });
}

// The next split dialog adds this many parts to the main table and is accepted.
inline void splittingInto(ScriptedInteraction& ui, int parts) {
    ui.onDialog("sptable", [parts](QDialog& d) {
        for (int i = 0; i < parts; ++i) static_cast<orderentry::SplitDialog&>(d).addPart();
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return QDialog::Accepted;
    });
}

}  // namespace zv::test
