#pragma once
// A word-processor document (ODF text) written into its file as it is made: the
// zip's entries go one after another, the body deflated as its tables come, so
// what is held in memory is the table being written, whatever the document's length.
#include "services/filesave.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>

class QFileDevice;

namespace zv::report {

class OdtWriter {
public:
    // Writes into `file`, open for writing and empty; the first failure is kept in
    // `result`, and later calls write nothing.
    OdtWriter(QFileDevice& file, FileSaveResult& result);
    ~OdtWriter();
    OdtWriter(const OdtWriter&) = delete;
    OdtWriter& operator=(const OdtWriter&) = delete;

    // A table of `columns` columns, without borders; every table but the first
    // starts a new page. Its rows hold exactly `columns` cells each.
    void beginTable(int columns);
    void beginRow();
    // A cell's text: a line a paragraph, runs of spaces and tabs kept.
    void cell(const QString& text, bool bold);
    void endRow();
    void endTable();
    // Ends the body and writes the rest of the document: true when every byte went in.
    bool finish();

private:
    struct Zip;
    void put(QStringView text);
    std::unique_ptr<Zip> zip_;
    QByteArray pending_;  // the body's text not yet deflated
    int tables_ = 0;
};

}  // namespace zv::report
