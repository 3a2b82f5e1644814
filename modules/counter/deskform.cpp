#include "deskform.h"

#include "services/env.h"

namespace zv::counter {

QDate deskDate() { return env().date("ldDate").isValid() ? env().date("ldDate") : env().date("_xtoday"); }

bool handedOver() {
    return !env().text("lcCarno").trimmed().isEmpty() || !env().text("lcCtmno").trimmed().isEmpty() ||
           !env().text("lcCtmname").trimmed().isEmpty();
}

}  // namespace zv::counter
