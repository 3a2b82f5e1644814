#pragma once
// The download run: each ticked kind's server rows of its range into the local
// tables. All server reads of a kind come first; then one local transaction deletes
// the local rows of every fetched key and appends the fetched rows.
#include "exchangekinds.h"
#include "upload.h"

#include <QSqlDatabase>

namespace zv::exchange {

struct DownloadKind {
    int no;            // the download window's check box number
    int sameAs;        // the upload kind with the same tables
    bool departmentFilter;
    QString secondLineMark = "ff";  // the channel message's mark of the second line query

    const UploadKind& tables() const { return *uploadKind(sameAs); }
};

const QVector<DownloadKind>& downloadKinds();

struct DownloadOptions {
    QString branchDept;  // non-empty: documents of this department only (4/165 "1" and 4/155-164)
    static DownloadOptions fromSettings();
};

// The whole run over the ticked kinds (download kind number and its range), in kind
// order, ending with "S 下載處理結束!" unless the server could not be reached.
void runDownload(QSqlDatabase server, const QVector<QPair<int, KindRange>>& ticked, const DownloadOptions& options);

}  // namespace zv::exchange
