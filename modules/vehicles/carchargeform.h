#pragma once
// The rental price list `carcharge`: one entry per vehicle model (carcharge_v) with
// its weekday prices, day-count tiers and special prices (carchargei_v, edited in
// the special prices window `carchargei` and saved with the entry).
#include "framework/document/entryform.h"

namespace zv::vehicles {

class CarChargeForm : public fw::EntryForm {
    Q_OBJECT
public:
    explicit CarChargeForm(QWidget* parent = nullptr);
    db::Cursor& entry() const { return headerCursor(); }
    db::Cursor& specials() const;

    // "折數計算": every weekday, tier and special price from its percent.
    void recompute();
    // "複製": the contents and special prices of another entry.
    void copyFromEntry();
    void pickBrand();
    void pickModel();
    // "特別價目": the special prices window in this window's mode.
    void editSpecials();

protected:
    bool beforeSave() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void startNew();
    void leavePercent(QObject* box);
    bool inputOrSay();
};

const fw::EntrySpec& priceListSpec();

// Arguments: pad and function number; the counter passes a third, the window kind
// (1 modal).
QWidget* openCarChargeForm(const QVariantList& args);

// The special prices window: argument the price list's mode.
std::unique_ptr<fw::PickWindow> makeCarchargei(const QVariantList& args, QWidget* parent);
// The copy-from dialog `carchargecopy`.
std::unique_ptr<fw::PickWindow> makeCarchargecopy(const QVariantList& args, QWidget* parent);

}  // namespace zv::vehicles
