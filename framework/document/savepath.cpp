/*
 * Saves a document outside the command bar: questions go to a message box unless a hook is already
 * set, and a failed outcome is turned into text for the clerk.
 */
#include "savepath.h"

#include "framework/controls/cmdmenu.h"

#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"

namespace zv::fw {

db::SaveHooks askingClerk(db::SaveHooks hooks) {
    if (!hooks.ask) hooks.ask = [](const QString& question) { return msgbox(question) == kYes; };
    return hooks;
}

QString saveFailureText(const db::SaveOutcome& r, const SaveWords& words) {
    return fw::saveFailureText(r, words.failed, words.action);
}

bool saveOrTell(db::DocumentSave& save, const SaveWords& words) {
    const db::SaveOutcome r = save.save();
    if (r.ok) return true;
    // An empty text shows no box, yet the caller still gets false.
    if (const QString text = saveFailureText(r, words); !text.isEmpty()) msgbox(text);
    return false;
}

}  // namespace zv::fw
