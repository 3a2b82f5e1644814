#pragma once
// A test's own source file as __FILE__ names it, made absolute: a compiler cache may
// hand the compiler paths relative to the build folder, where the build runs it.
#include <QDir>
#include <QFileInfo>

namespace zv::test {

inline QFileInfo sourceFile(const char* file) {
    return QFileInfo(QDir(QStringLiteral(ZV_COMPILE_DIR)).absoluteFilePath(QString::fromUtf8(file)));
}

}  // namespace zv::test
