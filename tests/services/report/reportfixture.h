#pragma once
// Shared pieces of the report tests: the fixture layouts, a customer cursor, the
// text of a PDF file as pdftotext reads it, a sink that keeps the pages, and the
// progress window's 取消 pressed as soon as it shows.
#include "tests/support/sourcefile.h"
#include "services/decimal.h"
#include "services/db/cursor.h"
#include "services/progress.h"
#include "services/report/engine.h"
#include "tests/support/replaced.h"

#include <QAbstractButton>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

namespace zv::test {

inline QString fixture(const QString& name) { return zv::test::sourceFile(__FILE__).dir().filePath("fixtures/" + name); }

// Customers in kinds of `perKind` rows each: ctmno "C001"..., amounts 100.25 * row.
inline std::unique_ptr<db::Cursor> customers(const QStringList& kinds, int perKind, const QString& longName = {}) {
    auto c = std::make_unique<db::Cursor>(
        "rptcur", QVector<db::FieldDef>{db::C("ctmno", 10), db::C("ctmname", 80), db::C("kind", 10), db::N("amount", 14, 2)});
    int n = 0;
    for (const QString& k : kinds)
        for (int i = 0; i < perKind; ++i) {
            ++n;
            c->append();
            c->setValue("ctmno", QString("C%1").arg(n, 3, 10, QChar('0')));
            c->setValue("ctmname", n == 1 && !longName.isEmpty() ? longName : QString("客戶%1號").arg(n));
            c->setValue("kind", k);
            c->setValue("amount", QVariant::fromValue(Decimal::fromUnits(10025LL * n, 2)));
        }
    c->goTop();
    return c;
}

// The text of a PDF as pdftotext gives it, the characters as the text layer holds them.
inline QString pdfText(const QString& path, int first = 0, int last = 0) {
    QStringList args{"-layout"};
    if (first > 0) args << "-f" << QString::number(first) << "-l" << QString::number(last);
    QProcess p;
    p.start("pdftotext", args << path << "-");
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPages(const QString& path) {
    QProcess p;
    p.start("pdfinfo", {path});
    p.waitForFinished(30000);
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (l.startsWith("Pages:")) return l.mid(6).trimmed().toInt();
    return -1;
}

// Keeps every page it is given.
class RecordingSink : public report::PageSink {
public:
    bool page(const report::Page& p) override {
        pages.push_back(p);
        return true;
    }
    // The texts of the page's items, in order.
    QStringList texts(int index) const {
        QStringList out;
        for (const auto& b : pages.at(index).bands)
            for (const auto& it : b.items)
                if (!it.text.isEmpty()) out << it.text;
        return out;
    }
    std::vector<report::Page> pages;
};

// The progress window's 取消, pressed as soon as the window shows.
struct CancelWhenShown {
    test::Replaced<int> delay{progressShowDelayMs(), 0};
    test::Replaced<std::function<void(QWidget&)>> hook{progressShownHook(), [this](QWidget& w) {
                                                           title = w.windowTitle();
                                                           auto* b = w.findChild<QAbstractButton*>("cancelbtn");
                                                           caption = b ? b->text() : QString();
                                                           if (b) b->click();
                                                       }};
    QString title, caption;
};

}  // namespace zv::test
