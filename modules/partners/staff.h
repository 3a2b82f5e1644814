#pragma once
// The driver register `driver` and the staff register `sales`: twin entry windows
// over their tables, one record per person, with the address keypad, three dates
// with calendars and a photo. The driver register locks the record it changes.
#include "framework/document/entryform.h"

#include <memory>

namespace zv::partners {

class RecordLock;

class PersonForm : public fw::EntryForm {
    Q_OBJECT
public:
    enum Kind { Driver, Staff };
    PersonForm(Kind kind, QWidget* parent = nullptr);
    ~PersonForm() override;
    db::Cursor& person() const { return headerCursor(); }
    // Whether this window holds the lock on the record it shows.
    bool holdsLock() const { return lock_ != nullptr; }

protected:
    QString openingKey(const QVariantList& args) override;
    bool beforeSave() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The driver's record lock for a change; false, said, when another holds it.
    bool lockRecord();

    Kind kind_;
    QString viewer_;  // the picture viewer the photo opens
    std::unique_ptr<RecordLock> lock_;
};

const fw::EntrySpec& driverSpec();
const fw::EntrySpec& staffSpec();

// The driver register: pad and function number, then (the counter) a driver number
// and the window type, 1 for modal.
QWidget* openDriverForm(const QVariantList& args);
// The staff register: pad and function number[, staff number].
QWidget* openStaffForm(const QVariantList& args);

}  // namespace zv::partners
