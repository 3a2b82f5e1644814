#pragma once
// The upload run: each ticked kind's local rows, document by document, into the
// central server's tables. Every document (its existence check, deletes and inserts)
// goes in one server transaction, so a failure leaves the server's copy as it was.
#include "exchangekinds.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace zv::exchange {

struct UploadOptions {
    bool replace = true;          // 4/82 '0': replace a document already on the server, else leave it
    bool branchDepartment = false;  // 4/83 not '0': every deptno is the branch department
    QString branchDept;           // 4/72-81, trimmed

    static UploadOptions fromSettings();
};

struct KindRange {
    QDate begin;
    QDate end;
};

struct KindOutcome {
    int sent = 0;
    int skipped = 0;
    bool failed = false;
    QString flags;  // the step flags after the kind
    // Documents the server holds under the same number for another department: left
    // as they are, never replaced by this branch's document.
    QStringList collisions;
};

class Uploader {
public:
    // Shows the progress text; false when the clerk canceled the run.
    using Progress = std::function<bool(const QString&)>;
    Uploader(QSqlDatabase server, UploadOptions options, Progress progress = {});

    // One kind over its range (ignored for a whole-table kind). Shows the failure
    // message itself; none when the server could not be reached: `channelLost` then
    // tells the run to stop.
    KindOutcome runKind(const UploadKind& kind, const KindRange& range);
    bool channelLost() const { return channelLost_; }
    // The clerk canceled between two documents: the documents sent stay whole.
    bool canceled() const { return canceled_; }

    // The value a column binds for a local value.
    QVariant boundValue(const ServerColumn& c, const QVariant& local) const;

private:
    // What one document or name came to.
    enum class Sent { Done, Skipped, Collision, Failed };
    Sent sendDocument(const UploadKind& kind, const QVariantList& header, QString& flags);
    Sent sendName(const UploadKind& kind, const QVector<ServerColumn>& cols, const QVariantList& row, QString& flags);
    Sent lost();

    QSqlDatabase server_;
    UploadOptions options_;
    Progress progress_;
    bool channelLost_ = false;
    bool canceled_ = false;
};

// The whole run over the ticked kinds (kind number and its range), in kind order,
// ending with "S 上傳處理結束!" unless the server could not be reached or the clerk canceled.
void runUpload(QSqlDatabase server, const QVector<QPair<int, KindRange>>& ticked, const UploadOptions& options,
               const Uploader::Progress& progress = {});

}  // namespace zv::exchange
