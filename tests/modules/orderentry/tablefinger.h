#pragma once
// The clerk's hand on the table map: a table touched on its click surface, and the
// persons the next order dialog seats.
#include "modules/orderentry/tablemap.h"
#include "services/interaction.h"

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

}  // namespace zv::test
