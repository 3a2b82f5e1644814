#pragma once
// The car brands and models window `carmodel`: one brand (carmodel_v) with its
// model lines (carmitem_v), the vocabulary from which the vehicle register and the
// price list pick brand, model and engine size.
#include "framework/document/entryform.h"

namespace zv::vehicles {

class CarModelForm : public fw::EntryForm {
    Q_OBJECT
public:
    explicit CarModelForm(QWidget* parent = nullptr);
    db::Cursor& brand() const { return headerCursor(); }
    db::Cursor& lines() const;

protected:
    // Drops the lines never numbered or describing no model, copies the brand into
    // the rest and renumbers them.
    bool beforeSave() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void fillDateWhenEmpty();
};

const fw::EntrySpec& carModelSpec();
QWidget* openCarModelForm(const QVariantList& args);

}  // namespace zv::vehicles
