/*
 * Ties each entry window's spec and each picker's name to the function that opens or makes it, and
 * leaves the picture viewers to their own registration function.
 */
#include "windows.h"

#include "carchargeform.h"
#include "carmodelform.h"
#include "ctmrform.h"
#include "photoviewer.h"

#include "framework/registry/windowdeclarations.h"

namespace zv::vehicles {

void registerWindows() {
    fw::registerEntryWindow(carModelSpec(), &openCarModelForm);
    fw::registerEntryWindow(vehicleSpec(), &openCtmrForm);
    fw::registerEntryWindow(priceListSpec(), &openCarChargeForm);
    fw::registerPicker("ctmrcopy", &makeCtmrcopy);
    fw::registerPicker("carchargecopy", &makeCarchargecopy);
    fw::registerPicker("carchargei", &makeCarchargei);
    registerPhotoViewers();
}

}  // namespace zv::vehicles
