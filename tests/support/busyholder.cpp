/*
 * Starts a child process that locks a folder's databases and ends it with the object; separately,
 * installs answers that cancel retry questions, so a write meeting such locks gives up.
 */
#include "busyholder.h"

#include "services/db/database.h"
#include "services/runtime.h"

namespace zv::test {

DatabasesHeldBusy::DatabasesHeldBusy(const QString& programDir) { start({programDir}); }

DatabasesHeldBusy::DatabasesHeldBusy(const QString& programDir, int ms) { start({programDir, "writers", QString::number(ms)}); }

void DatabasesHeldBusy::start(const QStringList& args) {
    child_.start(ZV_BUSY_CHILD, args);
    // A child that exits or stays silent for 20 seconds ends the wait, with no ready line and ok_
    // false.
    while (!child_.canReadLine())
        if (!child_.waitForReadyRead(20000)) break;
    ok_ = child_.readLine() == "ready\n";
    if (!ok_) error_ = QString::fromLocal8Bit(child_.readAllStandardError());
}

DatabasesHeldBusy::~DatabasesHeldBusy() {
    // With "writers" the child ignores this line and exits after its own sleep.
    child_.write("done\n");
    child_.closeWriteChannel();
    if (!child_.waitForFinished(20000)) child_.kill();
}

int CancelsRetries::ask(const Message& m) {
    if (m.buttons != Buttons::RetryCancel) return ScriptedInteraction::ask(m);
    // The base ask() is bypassed here, so stops() would miss the message unless it is recorded.
    shown.push_back(m);
    return kCancel;
}

QStringList CancelsRetries::stops(size_t from) const {
    QStringList out;
    for (size_t i = from; i < shown.size(); ++i)
        if (shown[i].icon == Icon::Stop && shown[i].title == QStringLiteral("警示視窗")) out << shown[i].text;
    return out;
}

std::shared_ptr<CancelsRetries> cancelRetriesFromNow(std::shared_ptr<ScriptedInteraction>& ui) {
    auto answers = std::make_shared<CancelsRetries>();
    Interaction::install(answers);
    ui = answers;
    Runtime::instance().database()->setBusyTimeout(0);
    return answers;
}

}  // namespace zv::test
