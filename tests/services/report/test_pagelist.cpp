#include "reportfixture.h"

#include "services/env.h"
#include "services/report/pagelist.h"
#include "tests/support/runtimefixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

using namespace zv;
using namespace zv::report;

namespace {

class SpilledPages : public test::RuntimeTest {
protected:
    void TearDown() override {
        PageDocument::setSpillThreshold(4 * 1024 * 1024);
        test::RuntimeTest::TearDown();
    }

    // The customer report over 600 customers (with bar codes, group totals and a page
    // count), its packed pages kept in memory up to `threshold` bytes.
    static PageDocument rendered(qint64 threshold) {
        PageDocument::setSpillThreshold(threshold);
        auto report = std::make_shared<const Report>(loadLayout(test::fixture("customers.rpt")));
        auto cursor = test::customers({"甲類", "乙類", "丙類"}, 200);
        RenderResult r;
        PageDocument d = PageDocument::render(report, *cursor, {}, &r);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return d;
    }

    QString written(const QString& name) const { return out.filePath(name); }
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // The PDF writer stamps the time it wrote the file.
        static const QRegularExpression stamp(QStringLiteral("/CreationDate \\([^)]*\\)"));
        return QString::fromLatin1(f.readAll()).remove(stamp).toLatin1();
    }

    // Every page, every writer and the pictures of a document equal to those of `kept`.
    void expectSameOutput(const PageDocument& kept, const PageDocument& d) {
        ASSERT_GT(kept.pageCount(), 20);
        ASSERT_EQ(d.pageCount(), kept.pageCount());
        // Paged out of order, so the last unpacked page is not always the one asked for.
        for (int i : {0, kept.pageCount() - 1, 5, 5, 1})
            EXPECT_EQ(d.texts(i), kept.texts(i)) << i;
        for (int i = 0; i < kept.pageCount(); ++i) ASSERT_EQ(d.texts(i), kept.texts(i)) << i;
        EXPECT_EQ(d.image(3, 72), kept.image(3, 72));
        QString error;
        using Writer = bool (PageDocument::*)(const QString&, QString*, int, int) const;
        const std::pair<const char*, Writer> writers[] = {
            {"rpk", &PageDocument::saveRpk}, {"xml", &PageDocument::saveXml}, {"pdf", &PageDocument::writePdf},
            {"xlsx", &PageDocument::writeXlsx}, {"odt", &PageDocument::writeOdt}};
        for (const auto& [ext, write] : writers) {
            ASSERT_TRUE((kept.*write)(written(QStringLiteral("kept.") + ext), &error, 0, 0)) << error.toStdString();
            ASSERT_TRUE((d.*write)(written(QStringLiteral("d.") + ext), &error, 0, 0)) << error.toStdString();
            if (QString(ext) == "xlsx" || QString(ext) == "odt") continue;   // zip entries carry their times
            EXPECT_EQ(bytes(written(QStringLiteral("d.") + ext)), bytes(written(QStringLiteral("kept.") + ext))) << ext;
        }
        EXPECT_EQ(test::pdfText(written("d.pdf")), test::pdfText(written("kept.pdf")));
        ASSERT_TRUE(d.saveRpk(written("range.rpk"), &error, 3, 7));
        ASSERT_TRUE(kept.saveRpk(written("keptrange.rpk"), &error, 3, 7));
        EXPECT_EQ(bytes(written("range.rpk")), bytes(written("keptrange.rpk")));
    }

    QTemporaryDir temp, out;
};

TEST_F(SpilledPages, ALongDocumentInItsSpillFileShowsConvertsAndSavesAsOneInMemory) {
    env().set("_xtemppath", temp.path() + "/");
    const PageDocument kept = rendered(qint64(1) << 40);
    std::optional<PageDocument> copy;
    {
        // A few pages' bytes at a time go to the file; the last ones stay in memory.
        const PageDocument d = rendered(8 * 1024);
        EXPECT_EQ(d.spillError(), QString());
        expectSameOutput(kept, d);
        copy = d;
    }
    // The copy still reads the pages of the file the two shared; the file has no name
    // in the temp folder, so nothing is left behind there.
    expectSameOutput(kept, *copy);
    EXPECT_TRUE(QDir(temp.path()).isEmpty());

    // A saved file read back spills its pages as well.
    QString error;
    ASSERT_TRUE(kept.saveRpk(written("whole.rpk"), &error));
    const auto reopened = PageDocument::loadRpk(written("whole.rpk"), &error);
    ASSERT_TRUE(reopened) << error.toStdString();
    EXPECT_EQ(reopened->spillError(), QString());
    expectSameOutput(kept, *reopened);
}

TEST_F(SpilledPages, ASpillFileThatCannotBeMadeKeepsThePagesInMemoryAndSaysWhy) {
    const PageDocument kept = rendered(qint64(1) << 40);
    env().set("_xtemppath", temp.path() + "/missing/");
    const PageDocument d = rendered(8 * 1024);
    EXPECT_TRUE(d.spillError().contains(QDir::toNativeSeparators(temp.path() + "/missing"))) << d.spillError().toStdString();
    expectSameOutput(kept, d);
}

// A spill file that loses its pages (here cut short under the document) shows them
// empty and lets no writer report a file it wrote without them.
TEST_F(SpilledPages, APageThatCannotBeReadBackFailsEveryWriter) {
    env().set("_xtemppath", temp.path());
    const PageDocument d = rendered(8 * 1024);
    ASSERT_EQ(d.spillError(), QString());
    bool cut = false;   // the one file the document holds open in the temp folder
    for (int fd = 0; fd < 1024; ++fd) {
        char target[4096];
        const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), target, sizeof target);
        if (n > 0 && QByteArray(target, int(n)).startsWith(QFile::encodeName(temp.path() + "/")))
            cut = ::ftruncate(fd, 0) == 0;
    }
    ASSERT_TRUE(cut);
    EXPECT_EQ(d.texts(2), QStringList());
    EXPECT_TRUE(d.readError().contains("3")) << d.readError().toStdString();
    using Writer = bool (PageDocument::*)(const QString&, QString*, int, int) const;
    for (const auto& [ext, write] : {std::pair<const char*, Writer>{"rpk", &PageDocument::saveRpk},
                                     {"xml", &PageDocument::saveXml}, {"pdf", &PageDocument::writePdf},
                                     {"xlsx", &PageDocument::writeXlsx}, {"odt", &PageDocument::writeOdt}}) {
        QString error;
        EXPECT_FALSE((d.*write)(written(QStringLiteral("d.") + ext), &error, 0, 0)) << ext;
        EXPECT_EQ(error, d.readError()) << ext;
        EXPECT_FALSE(QFile::exists(written(QStringLiteral("d.") + ext))) << ext;
    }
}

}  // namespace
