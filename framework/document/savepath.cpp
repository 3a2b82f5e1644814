#include "savepath.h"

#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"

namespace zv::fw {

db::SaveHooks askingClerk(db::SaveHooks hooks) {
    if (!hooks.ask) hooks.ask = [](const QString& question) { return msgbox(question) == kYes; };
    return hooks;
}

QString saveFailureText(const db::SaveOutcome& r, const SaveWords& words) {
    if (r.ok) return {};
    if (r.refused) return r.message;
    const QString cause = r.errors.isEmpty() && r.clerkText.isEmpty() ? QString() : "\n" + loggedCause(words.action, r);
    if (!words.failed.isEmpty()) return words.failed + cause;
    return zhEn(QStringLiteral("S存檔不成功!請檢查及重新輸入!("),
                QStringLiteral("SSave unsuccessful,please check and re-input!!(")) +
           r.code + ")" + cause;
}

bool saveOrTell(db::DocumentSave& save, const SaveWords& words) {
    const db::SaveOutcome r = save.save();
    if (r.ok) return true;
    if (const QString text = saveFailureText(r, words); !text.isEmpty()) msgbox(text);
    return false;
}

}  // namespace zv::fw
