/*
 * Supplies the numbering rules for rentals and returns as plain values, which document windows
 * pass to the framework.
 */
#include "numbers.h"

#include "services/numbering.h"

namespace zv::rentals {

fw::NumberSpec rentalNumber(const QString& focusAtNew) {
    return {.kind = DocumentKind::Rental,
            .blankNumber = QStringLiteral("S 租車單號不可為空白"),
            .missingDate = QStringLiteral("S 處理日期未輸入"),
            .peekMissingDate = QStringLiteral("X 處理日期未輸入"),
            .focusAtNew = focusAtNew};
}

// Unlike the rental's, it sets `blankRefused` and takes no focus, leaving `focusAtNew` at its
// default.
fw::NumberSpec returnNumber() {
    return {.kind = DocumentKind::Return,
            .blankNumber = QStringLiteral("S 還車單號不可為空白"),
            .blankRefused = fw::BlankNumber::Manual,
            .missingDate = QStringLiteral("S 還車日期未輸入"),
            .peekMissingDate = QStringLiteral("X還車日期未輸入")};
}

}  // namespace zv::rentals
