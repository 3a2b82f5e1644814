#pragma once
// The upload run: each ticked kind's local rows, document by document, into the
// central server's tables. Every document (its existence check, deletes and inserts)
// goes in one server transaction, so a failure leaves the server's copy as it was.
#include "exchangekinds.h"
#include "serverthread.h"
#include "services/sqldialect.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace zv::exchange {

struct UploadOptions {
    bool replace = true;            // 4/82 '0': replace a document already on the server, else leave it
    bool branchDepartment = false;  // 4/83 not '0': every deptno is the branch department
    QString branchDept;             // 4/72-81, trimmed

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
    // Shows the progress text, and how many of the kind's documents are done of how
    // many (-1 when not known yet); false when the clerk canceled the run.
    using Progress = RunProgress::Callback;
    // The documents that go to the server together, in one transaction (their numbers
    // are one statement's parameters on SQL Server, which takes 2,100 at most).
    static constexpr qsizetype kBatch = 2000;
    // The server work runs on a thread of its own, over a connection of that thread to
    // the server of `server`; the local databases are read here.
    Uploader(QSqlDatabase server, UploadOptions options, Progress progress = {});
    ~Uploader();
    Uploader(const Uploader&) = delete;
    Uploader& operator=(const Uploader&) = delete;

    // One kind over its range (ignored for a whole-table kind). Shows the failure
    // message itself; none when the server could not be reached: `channelLost` then
    // tells the run to stop.
    KindOutcome runKind(const UploadKind& kind, const KindRange& range);
    bool channelLost() const { return channelLost_; }
    // Parts from the server, the progress shown while it takes its time.
    void finish();
    // The clerk canceled between two documents: the documents sent stay whole.
    bool canceled() const { return progress_.canceled(); }

    // The value a column binds for a local value.
    QVariant boundValue(const ServerColumn& c, const QVariant& local) const;

private:
    // What one document or name came to.
    enum class Sent { Done, Skipped, Collision, Failed };
    // A header row with the rows of each line table (none for the header's own index).
    struct Document {
        QVariantList header;
        QVector<QVector<QVariantList>> lines;
    };
    // The server side, on the server thread.
    Sent sendDocument(const UploadKind& kind, const QVariantList& header, const QVector<QVector<QVariantList>>& lines,
                      QString& flags);
    // A name's numbering is tried again, a few times, when the server aborted its
    // transaction for another's sake (a deadlock victim): nothing of it was stored.
    Sent sendName(const UploadKind& kind, const QVector<ServerColumn>& cols, const QVariantList& row, QString& flags);
    Sent sendNameOnce(const UploadKind& kind, const QVector<ServerColumn>& cols, const QVariantList& row, QString& flags);
    // Runs a prepared statement; a failure the server asks to try again marks the try.
    bool run(QSqlQuery* q);
    Sent lost();
    // A batch of documents in one server transaction, with one check, one delete per
    // table and inserts of many rows; none when anything in it failed (nothing of it
    // stays on the server) and the documents must go one by one.
    // `texts`: the rows' texts made beforehand (encoded()), used when every document goes.
    using Encoded = std::shared_future<QVector<QStringList>>;
    std::optional<QVector<Sent>> sendBatch(const UploadKind& kind, const QVector<Document>& docs,
                                           std::optional<Encoded> texts = {});
    // Each table's rows of `docs` as the texts of the statements that insert them many
    // at a time (Dialect::rowsText()); from any thread.
    static constexpr qsizetype kRowsPerStatement = 1000;
    QVector<QStringList> encoded(const UploadKind& kind, const QVector<Document>& docs) const;
    QVector<QVector<ServerColumn>> kindColumns(const UploadKind& kind) const;
    // The local side, on the run's thread: the record numbers of the kind's documents
    // in sending order, and `count` of those documents from `from` with their lines.
    QVector<qint64> documentRecnos(const UploadKind& kind, const KindRange& range);
    QVector<Document> readDocuments(const UploadKind& kind, const QVector<QVector<ServerColumn>>& cols,
                                    const QVector<qint64>& recnos, qsizetype from, qsizetype count);
    QVector<Document> readSlice(const UploadKind& kind, const QVector<QVector<ServerColumn>>& cols, const QVector<qint64>& recnos,
                                qsizetype from, qsizetype count) const;
    // A job for the server thread; its answer is waited for with the windows painting.
    template <class Job>
    auto onServer(Job job);
    // A statement of the run, prepared on its first use and kept for the documents
    // after it; nullptr when the server refused it.
    QSqlQuery* statement(const QString& sql);
    // The same for a statement whose text the server's dialect gives.
    QSqlQuery* statement(const sql::StatementBuilder& build);

    QSqlDatabase origin_;  // the window's connection, to this thread
    QSqlDatabase server_;  // the server thread's connection, used there only
    UploadOptions options_;
    RunProgress progress_;
    bool channelLost_ = false;
    bool mayRetry_ = false;
    QHash<QString, QSqlQuery> prepared_;  // the server thread's statements
    std::unique_ptr<ServerThread> thread_;
};

// The whole run over the ticked kinds (kind number and its range), in kind order,
// ending with "S 上傳處理結束!" unless the server could not be reached or the clerk canceled.
void runUpload(QSqlDatabase server, const QVector<QPair<int, KindRange>>& ticked, const UploadOptions& options,
               const Uploader::Progress& progress = {});

}  // namespace zv::exchange
