#pragma once
// The maintenance of the five databases as a whole: the window autondx with its
// maintenance run (pack, "ZAP", "#" statements, re-index over all 76 tables) and
// its structure update, and the registration of the maintenance windows.
#include "framework/windows/gendbc.h"

#include <QVariantList>

namespace zv::maintenance {

// st, ga, rc, rv and cr with their 76 tables in the order they are maintained, the
// five creation programs, and the fix-up of phrases without a group after a reload.
fw::MaintenancePlan autondxPlan();

// The window "系統資料索引管理系統": the console with the plan of all databases and
// the structure update of this system. Sets the program-wide `lStructureUpdated`
// to true after a structure update that succeeded.
class AutoNdx : public fw::MaintenanceWindow {
    Q_OBJECT
public:
    explicit AutoNdx(const QVariantList& args = {}, QWidget* parent = nullptr);
    // Tests give the window a plan of their own (a creation program that fails).
    void setPlan(const fw::MaintenancePlan& plan) { plan_ = plan; }
    void structureUpdate();

private:
    fw::MaintenancePlan plan_;
};

// Registers autondx, gendbc, backup7 and the settings windows with the window registry and the parameter
// console with the run time.
void registerWindows();

}  // namespace zv::maintenance
