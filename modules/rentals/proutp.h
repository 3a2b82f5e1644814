#pragma once
// The two small windows the rental order opens for the rental it shows, both in its
// data session on the current routp_v row: the print proutp "車輛出租單列印處理"
// (layout rproutp over the rental's stored lines) and the identity documents
// routpphoto "證件資料瀏覽視窗" (four further documents: type, number and photo).
#include "framework/document/docprint.h"

namespace zv::rentals {

class RentalPrint : public fw::DocumentPrint {
public:
    // `rights`: the caller's report rights; blank gives every output.
    RentalPrint(const QString& rights, QWidget* parent);
};

// routpphoto: argument the rental window's mode; the blocks take input only while
// it is adding or editing. Its confirm answers the extra numbers joined by ",".
std::unique_ptr<fw::PickWindow> makeIdDocuments(const QVariantList& args, QWidget* parent);

void registerRentalPrint();

}  // namespace zv::rentals
