#pragma once
// A started program for the tests of report windows: every declared database built
// empty, the working date fixed, the program's own report layouts in rpt/, rows put
// straight into the tables, and reports printed into PDF files read back as text.
#include "tests/support/sourcefile.h"
#include "runtimefixture.h"
#include "tablerows.h"

#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "ui/printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>

namespace zv::test {

class ReportsTest : public RuntimeTest {
protected:
    void openDatabases(const QDate& today) {
        createDeclaredDatabases();
        Clock::fix(QDateTime(today, QTime(9, 0)));
        env().set("_xtoday", today);
        // The layouts the program installs beside itself.
        QDir().mkpath(dir.filePath("rpt"));
        const QDir layouts(zv::test::sourceFile(__FILE__).dir().absoluteFilePath("../../rpt"));
        for (const QFileInfo& f : layouts.entryInfoList({"*.rpt"}, QDir::Files))
            QFile::copy(f.filePath(), dir.filePath("rpt/" + f.fileName()));
    }
    // Appends a row to "db.table" with the given fields (the others empty).
    void row(const QString& qualified, const QVariantMap& fields) { addRow(qualified.section('.', 1), fields); }
    // The text of a PDF file as its reader lays it out; empty when there is none.
    static QString pdfText(const QString& pdf) {
        if (!QFile::exists(pdf)) return {};
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    }
};

}  // namespace zv::test
