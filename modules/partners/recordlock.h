#pragma once
// A lock on one record of a register, held from the first change to save or undo,
// so that a second workstation cannot change the same record meanwhile. It is an
// open-file-description lock on a small file of the data folder: the system drops
// it when the holder's program ends in any way, and a second window of the same
// program conflicts like another workstation. The file names the holder.
#include <QString>

#include <memory>

namespace zv::partners {

class RecordLock {
public:
    // The lock on `key` of `table`; null when another holds it, with the holder
    // ("workstation user") in `holder`.
    static std::unique_ptr<RecordLock> take(const QString& table, const QString& key, QString* holder);
    ~RecordLock();
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    // The file that stands for the record (its key in hexadecimal, so a key never
    // names a path).
    static QString fileFor(const QString& table, const QString& key);

private:
    explicit RecordLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace zv::partners
