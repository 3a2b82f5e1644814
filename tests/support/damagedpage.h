#pragma once
// Damage written into a database file, as a failing disk writes it.
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace zv::test {

inline QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the files hold together, to see that nothing was written.
inline QByteArray contentHash(const QStringList& files) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& f : files) h.addData(contentOf(f));
    return h.result();
}

// Writes zeros over one page of a database file. Beyond page 1 the file's change
// counter moves on too, as after another workstation's write, so that a
// connection holding the page in its cache reads it again.
inline void zeroPage(const QString& file, int page) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray header = f.read(100);
    ASSERT_EQ(header.size(), 100);
    const int sizeField = quint8(header[16]) << 8 | quint8(header[17]);
    const int pageSize = sizeField == 1 ? 65536 : sizeField;
    ASSERT_GE(f.size(), qint64(page) * pageSize);
    if (page > 1) {
        quint32 counter = 0;
        for (int i = 0; i < 4; ++i) counter = counter << 8 | quint8(header[24 + i]);
        ++counter;
        for (int at : {24, 92})
            for (int i = 0; i < 4; ++i) header[at + i] = char(counter >> (24 - 8 * i));
        f.seek(0);
        f.write(header);
    }
    f.seek(qint64(page - 1) * pageSize);
    f.write(QByteArray(pageSize, '\0'));
}

// The message of a damaged file: it names the file and says to restore the last
// backup, in the clerk's words and none of SQLite's.
inline void expectDamageNamed(const QString& said, const QString& database) {
    EXPECT_TRUE(said.contains("data/" + database + ".db")) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("已損壞")) && said.contains(QStringLiteral("備份回存"))) << said.toStdString();
    for (const char* sqlite : {"malformed", "not a database", "disk image", "SQLITE", "corrupt"})
        EXPECT_FALSE(said.contains(QLatin1String(sqlite), Qt::CaseInsensitive)) << said.toStdString();
}

}  // namespace zv::test
