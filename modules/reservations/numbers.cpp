/*
 * Declares how a reservation is numbered: the number in rsalcno, its date in datadate, and the
 * messages for either left blank; the caller chooses only `focusAtNew`.
 */
#include "numbers.h"

#include "services/numbering.h"

namespace zv::reservations {

fw::NumberSpec reservationNumber(const QString& focusAtNew) {
    return {.kind = DocumentKind::Reservation,
            .keyField = "rsalcno",
            .dateField = "datadate",
            .blankNumber = QStringLiteral("S 預約單號未輸入"),
            .blankRefused = fw::BlankNumber::Manual,
            .missingDate = QStringLiteral("S 訂單日期未輸入"),
            .peekMissingDate = QStringLiteral("X 訂單日期未輸入"),
            .focusAtNew = focusAtNew};
}

}  // namespace zv::reservations
