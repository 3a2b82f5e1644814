#pragma once
// The vehicle register `ctmr`: one record per vehicle of the fleet, declared as its
// table of fields on the framework's entry form over the vehicle table. Its own
// rules: the owner fill-in from the customer, the mileage unit, the attribute
// lists beside their boxes, the copy from another vehicle, the two photos and the
// repair history.
#include "framework/document/entryform.h"

class QPushButton;

namespace zv::vehicles {

class CtmrForm : public fw::EntryForm {
    Q_OBJECT
public:
    explicit CtmrForm(QWidget* parent = nullptr);
    db::Cursor& vehicle() const { return headerCursor(); }
    QPushButton* button(const QString& name) const;

    // The buttons beside the boxes and the register's own buttons.
    void pickKind();
    void pickBrand();
    void pickModel();
    void pickColour();
    void pickOil();
    void queryOwner();
    void copyFromVehicle();
    void showOwners();
    void repairHistory();
    // Double-click on photo 1 or 2: the picture viewer on its path field.
    void viewPhoto(int n);

protected:
    QString openingKey(const QVariantList& args) override;
    bool beforeSave() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void fillOwner();
    void mileageUnit();
    void replaceField(const QString& field, const QString& value);
};

const fw::EntrySpec& vehicleSpec();

// Arguments: pad and function number, then a car number to show; with exactly five
// a car number and the window kind (1 modal) in fourth and fifth place.
QWidget* openCtmrForm(const QVariantList& args);

// The repair history window lookoutrvhis over the stored orders of the vehicle
// `carno` (that plate exactly; none for a blank plate), newest first, each with the
// vehicle's owner name, in `form`'s data session.
void openRepairHistory(fw::StdForm& form, const QString& carno);

// The copy-from dialog `ctmrcopy`.
std::unique_ptr<fw::PickWindow> makeCtmrcopy(const QVariantList& args, QWidget* parent);

}  // namespace zv::vehicles
