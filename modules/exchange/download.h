#pragma once
// The download run: each ticked kind's server rows of its range into the local
// tables. All server reads of a kind come first, on a thread of their own over a
// connection of that thread, while the windows keep painting; then one local
// transaction replaces, document by document, the local rows of every fetched key.
#include "exchangekinds.h"
#include "upload.h"

#include <QSqlDatabase>

namespace zv::exchange {

struct DownloadKind {
    int no;            // the download window's check box number
    int sameAs;        // the upload kind with the same tables
    bool departmentFilter;
    QString messageName = {};       // the name of its messages when it differs from the upload's
    QStringList renumbered = {};    // numbered 1, 2, ... in stored order over the whole table after the append
    // Header fields a local row keeps when the server brings its key again: they are
    // the branch's own (the stock quantity and cost of a goods item).
    QStringList keptLocally = {};

    const UploadKind& tables() const { return *uploadKind(sameAs); }
    QString name() const { return messageName.isEmpty() ? tables().name : messageName; }
};

const QVector<DownloadKind>& downloadKinds();

struct DownloadOptions {
    QString branchDept;  // non-empty: documents of this department only (4/165 "1" and 4/155-164)
    static DownloadOptions fromSettings();
};

// The whole run over the ticked kinds (download kind number and its range), in kind
// order, ending with "S 下載處理結束!" unless the server could not be reached or the
// clerk canceled. `progress` (as the upload's) is called while each kind's server
// reads run and before each document is written; when it answers false the run stops
// there and the kind being written is rolled back whole.
void runDownload(QSqlDatabase server, const QVector<QPair<int, KindRange>>& ticked, const DownloadOptions& options,
                 const Uploader::Progress& progress = {});

}  // namespace zv::exchange
