/*
 * Moves what the counter holds in the shared environment variables into a new document, so that a
 * quick window opens on the same date, customer and vehicle.
 */
#include "deskform.h"

#include "services/env.h"

namespace zv::counter {

QDate deskDate() { return env().date("ldDate").isValid() ? env().date("ldDate") : env().date("_xtoday"); }

bool handedOver() {
    return !env().text("lcCarno").trimmed().isEmpty() || !env().text("lcCtmno").trimmed().isEmpty() ||
           !env().text("lcCtmname").trimmed().isEmpty();
}

void handOver(fw::Document& d) {
    if (const QString ctmno = env().text("lcCtmno").trimmed(); !ctmno.isEmpty()) {
        d.set("ctmno", ctmno);
    } else {
        // Fields the document's header lacks are skipped, so the list can serve documents with
        // different headers.
        for (const auto& [field, variable] :
             {std::pair{"ctmname", "lcCtmname"}, {"tel1", "lcTel1"}, {"mobtel", "lcMobtel"}, {"addressc", "lcAddressc"}})
            if (d.header().fieldIndex(field) >= 0) d.set(field, env().text(variable));
    }
    d.set("carno", env().text("lcCarno").trimmed());
}

}  // namespace zv::counter
