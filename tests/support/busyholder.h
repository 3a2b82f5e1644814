#pragma once
// The databases of a program folder held busy by a second process for the life of
// the object, as another workstation in a long write holds them.
#include "ui/interaction.h"

#include <QProcess>
#include <memory>
#include <QString>
#include <QStringList>

namespace zv::test {

class DatabasesHeldBusy {
public:
    // Returns once the other process holds every database; ok() says whether it does.
    explicit DatabasesHeldBusy(const QString& programDir);
    // Only their write lock, for `ms` milliseconds from now: others read on, and
    // their writes wait until it lets go by itself (two workstations that read
    // before either writes).
    DatabasesHeldBusy(const QString& programDir, int ms);
    ~DatabasesHeldBusy();
    bool ok() const { return ok_; }
    QString error() const { return error_; }

private:
    void start(const QStringList& args);
    QProcess child_;
    bool ok_ = false;
    QString error_;
};

// Scripted answers, and Cancel to every retry question of a busy database.
class CancelsRetries : public ScriptedInteraction {
public:
    int ask(const Message& m) override;
    // The texts of the "W" messages shown, from the one numbered `from`.
    QStringList stops(size_t from = 0) const;
};

// Cancel to every retry question from here on: CancelsRetries installed as the
// answers (and as `ui`), the database giving up at once while another holds it.
std::shared_ptr<CancelsRetries> cancelRetriesFromNow(std::shared_ptr<ScriptedInteraction>& ui);

}  // namespace zv::test
