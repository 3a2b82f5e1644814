/*
 * Makes the counter's windows known to the framework, each with the function that opens it. The
 * entry windows are registered with their entry spec, the others under a plain name.
 */
#include "windows.h"

#include "counter.h"
#include "counterqueries.h"
#include "quickrent.h"
#include "quickreturn.h"
#include "quickrsalc.h"

#include "framework/registry/windowdeclarations.h"

namespace zv::counter {

void registerWindows() {
    fw::registerWindowFactory("counter", &openCounter);
    fw::registerEntryWindow(quickRentalSpec(), &openQuickRental);
    fw::registerEntryWindow(quickReturnSpec(), &openQuickReturn);
    fw::registerEntryWindow(quickReservationSpec(), &openQuickReservation);
    // These four share one opening function, differ only in the kind of query and ignore the
    // arguments passed to them.
    fw::registerWindowFactory("chkrsalc", [](const QVariantList&) { return openCounterQuery(CounterQueryKind::Reservations); });
    fw::registerWindowFactory("chkroutp", [](const QVariantList&) { return openCounterQuery(CounterQueryKind::Rentals); });
    fw::registerWindowFactory("chkretcar", [](const QVariantList&) { return openCounterQuery(CounterQueryKind::Returns); });
    fw::registerWindowFactory("chkrenret", [](const QVariantList&) { return openCounterQuery(CounterQueryKind::History); });
}

}  // namespace zv::counter
