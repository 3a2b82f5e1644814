#pragma once
// The download run: each ticked kind's server rows of its range into the local
// tables. The server is read a page of documents at a time, on a thread of its own
// over a connection of that thread, the next page while this thread writes the one
// before; one local transaction a page replaces, document by document, the local rows
// of every fetched key. A document whose values a local field cannot hold is left as
// the branch has it and named at the end of its kind; the others go on.
#include "exchangekinds.h"
#include "upload.h"

#include <QSqlDatabase>

namespace zv::exchange {

struct DownloadKind {
    int no;      // the download window's check box number
    int sameAs;  // the upload kind with the same tables
    bool departmentFilter;
    QString messageName = {};     // the name of its messages when it differs from the upload's
    QStringList renumbered = {};  // numbered 1, 2, ... in stored order over the whole table after the append
    // Header fields a local row keeps when the server brings its key again: they are
    // the branch's own (the stock quantity and cost of a goods item).
    QStringList keptLocally = {};

    const UploadKind& tables() const { return *uploadKind(sameAs); }
    QString name() const { return messageName.isEmpty() ? tables().name : messageName; }
};

const QVector<DownloadKind>& downloadKinds();

// A date the server sends as text: "yyyyMMdd" (the quoted date columns), or
// "yyyy-mm-dd" with or without a time after it (a date column over an older
// protocol). Blank or unreadable: the empty date.
QDate dateFromServer(const QString& text);

struct DownloadOptions {
    QString branchDept;  // non-empty: documents of this department only (4/165 "1" and 4/155-164)
    static DownloadOptions fromSettings();
};

// The whole run over the ticked kinds (download kind number and its range), in kind
// order, ending with "S 下載處理結束!" unless the server could not be reached or the
// clerk canceled. `progress` (as the upload's) is called while the server is read
// and before each document is written; when it answers false the run stops there,
// the documents written before it stored whole.
void runDownload(QSqlDatabase server, const QVector<QPair<int, KindRange>>& ticked, const DownloadOptions& options,
                 const Uploader::Progress& progress = {});

}  // namespace zv::exchange
