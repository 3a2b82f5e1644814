/*
 * Routes messages and status texts to the one installed Interaction, and file questions to the
 * current Screen. The shared slot starts with a QuietInteraction, so calls made before any install
 * already have a target. DisplayStatus looks the slot up at each call and therefore follows a
 * later install.
 */
#include "interaction.h"

#include "messages.h"
#include "runtime.h"
#include "screen.h"
#include "settings.h"
#include "statusline.h"

#include <QDir>
#include <QFileInfo>

namespace zv {

QList<int> answersOf(Buttons b) {
    switch (b) {
    case Buttons::Ok: return {kOk};
    case Buttons::OkCancel: return {kOk, kCancel};
    case Buttons::YesNo: return {kYes, kNo};
    case Buttons::YesNoCancel: return {kYes, kNo, kCancel};
    case Buttons::RetryCancel: return {kRetry, kCancel};
    case Buttons::AbortRetryIgnore: return {kAbort, kRetry, kIgnore};
    }
    return {kOk};
}

int defaultAnswer(const Message& m) {
    const QList<int> a = answersOf(m.buttons);
    // The number is brought into the range of the buttons before it becomes an index: with YesNo,
    // 0 gives kYes and 5 gives kNo.
    int i = std::clamp(m.defaultButton, 1, static_cast<int>(a.size())) - 1;
    return a[i];
}

namespace {
std::shared_ptr<Interaction>& slot() {
    // Built at the first call, so it is ready even for code that runs while other static objects
    // are being initialised.
    static std::shared_ptr<Interaction> s = std::make_shared<QuietInteraction>();
    return s;
}
}  // namespace

Interaction& Interaction::current() { return *slot(); }

std::shared_ptr<Interaction> Interaction::install(std::shared_ptr<Interaction> i) {
    auto old = slot();
    // The slot takes the pointer as it is, and current() dereferences it unchecked, so `i` must
    // not be null. The caller now holds the old interaction; references from an earlier current()
    // last only as long as something still owns it.
    slot() = std::move(i);
    return old;
}

QString buttonText(int answer) {
    switch (answer) {
    case kOk: return zhEn(QStringLiteral("確定"), QStringLiteral("OK"));
    case kCancel: return zhEn(QStringLiteral("取消"), QStringLiteral("Cancel"));
    case kAbort: return zhEn(QStringLiteral("中止"), QStringLiteral("Abort"));
    case kRetry: return zhEn(QStringLiteral("重試"), QStringLiteral("Retry"));
    case kIgnore: return zhEn(QStringLiteral("略過"), QStringLiteral("Ignore"));
    case kYes: return zhEn(QStringLiteral("是"), QStringLiteral("Yes"));
    case kNo: return zhEn(QStringLiteral("否"), QStringLiteral("No"));
    }
    return {};
}

}  // namespace zv

namespace zv {
void DisplayStatus(const QString& text) { Interaction::current().status(text); }

namespace {
// The core's status texts go to whichever interaction is installed at the time.
const bool kCoreStatusToInteraction = (installStatusSink(DisplayStatus), true);
}  // namespace

QString exportPath(const QString& name) {
    // Any relative name goes below the export folder, including one with folders of its own. The
    // folder is made on this call, whether or not a file is written later.
    const QString path = QFileInfo(name).isRelative() ? QDir(exportFolder()).filePath(name) : name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QDir::cleanPath(path);
}

QString askSaveFile(const QString& proposed, const QString& filter) { return Screen::current().askSaveFile(proposed, filter); }

QString askOpenFile(const QString& prompt, const QString& button, const QString& proposed) {
    return Screen::current().askOpenFile(prompt, button, proposed);
}

void reportWritten(const QString& path) {
    msgbox(zhEn(QStringLiteral("S檔案已寫入:"), QStringLiteral("SThe file was written to: ")) + QDir::toNativeSeparators(path));
}
}  // namespace zv
