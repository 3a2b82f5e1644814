#pragma once
// Repair of xBase table headers that no longer agree with the length of their file:
// the record count of a table file and the next-free-block pointer of a memo file.
// The procedures open the file, work and close it again on every path. Also the
// byte-order procedures they are built on and an error report that nothing installs.
#include <QByteArray>
#include <QString>

namespace zv {

// Sets the header's record count to the records the file really holds. 0 when it was
// right; the type byte when it was rewritten; -11 a file of 64 bytes or less; -12 an
// unknown type byte; -13 a header length past the end of the file or of 64 or less;
// -14 a record length of 0; minus the file error code when the file cannot be opened
// for reading and writing. A file that fails a check is not changed.
int UFIXDBF(const QString& file);

// Sets the memo file's next free block to the end of the file (rewritten every time).
// 0, or minus the file error code.
int UFIXFPT(const QString& file);

// The interactive repair: asks for the file when no name is given, keeps a copy
// (name.FIX) first with `copy` 1, shows each step with `display` 1. -1 no file named
// or chosen; -2 the file cannot be opened (or its copy cannot be made); -3 a header
// whose record length is 0, which nothing can be counted by; else the number of
// repairs made (0, 1 or 2). A valid file is left unchanged.
int FixTable(const QString& file = {}, int copy = 0, int display = 0);

// Byte order: up to two bytes read low byte first; 0..65535 as two bytes, low first;
// bytes read most significant first; a number as `count` bytes, most significant first.
int Word2Dec(const QByteArray& bytes);
QByteArray Dec2Word(int value);
quint64 UnMSBLSB(const QByteArray& bytes);
QByteArray ToMSBLSB(quint64 value, int count = 1);

// Shows an error of a program in a wait window that waits for a key or a click.
void errHandler(int number, const QString& message, const QString& lineText, const QString& program, int lineNumber);

// The file error code of the run time for a system error number (2 not found,
// 4 too many open files, 5 access denied, 8 out of memory, 29 disk full, 31 other).
int fileErrorCode(int systemError);

}  // namespace zv
