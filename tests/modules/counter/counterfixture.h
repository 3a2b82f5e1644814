#pragma once
// A program with the counter's windows, a small fleet, customers and settings of a
// desk that works with the quick windows and posts its receipts to the cash book.
#include "schema/schema.h"
#include "services/db/rows.h"
#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/text.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>

namespace zv::test {

class CounterTest : public RuntimeTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void setting(int pos, const QString& v, const QString& string = "1") { setmark(string, pos, text::big5Width(v), v); }
    void row(const QString& qualified, const QVariantMap& fields);
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        return Runtime::instance().database()->scalar(sql, params);
    }
    int count(const QString& table) { return scalar("SELECT count(*) FROM " + table).toInt(); }
    // A decimal column as a clerk reads it ("3000", "-200").
    QString amount(const QString& sql, const QVariantList& params = {}, int scale = 4);
    QStringList messages() const;
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

}  // namespace zv::test
