// A bulk SMS to 10,000 customers against a local gateway through the customers' bulk
// SMS window (requests per second, and the longest stall of the event loop meanwhile;
// the targets are at least 200 per second and a window that keeps painting), beside
// a bare libcurl loop sending the same requests to the same kind of server; and the
// two open-items boards opened over 100,000 open items each (the target is under
// 200 ms), each beside its anchor: a bare dialog with a table of the same first page
// read straight by SQL.
#include "windowbench.h"

#include "framework/controls/windowregistry.h"

#include "modules/communication/board.h"
#include "modules/communication/recipients.h"
#include "modules/communication/windows.h"
#include "services/curllib.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/sms.h"
#include "tests/support/httpserver.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QTimer>

using namespace zv;

namespace {

bench::WindowProgram* program = nullptr;
constexpr int rows = 100000;
constexpr int texts = 10000;

// The longest gap between two ticks of a 2 ms timer while it lives, and whether a
// progress window with its 取消 was seen meanwhile.
struct StallWatch {
    QElapsedTimer ticks;
    qint64 last = 0, longest = 0;
    bool cancelShown = false;
    QTimer timer;
    StallWatch() {
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longest = std::max(longest, ticks.elapsed() - last);
            last = ticks.elapsed();
            if (!cancelShown)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible())
                        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                            if (b->isVisible() && b->text() == QStringLiteral("取消")) cancelShown = true;
        });
        ticks.start();
        timer.start();
    }
};

QStringList mobiles() {
    QStringList numbers;
    for (int i = 0; i < texts; ++i) numbers << QString("09%1").arg(i, 8, 10, QChar('0'));
    return numbers;
}
const QString kText = QStringLiteral("本週租車九折優惠");

void useGateway(const test::HttpServer& gateway) {
    qputenv("ZV_SMS_GATEWAY", QByteArray("127.0.0.1:") + QByteArray::number(gateway.port()));
    setmark("5", 52, 1, "0");
}

// The customers' bulk SMS window: the 10,000 customers queried and ticked, the
// text typed, then 發送簡訊 timed: the list kept to the ticked rows, every text sent
// under the progress window, the report shown.
void BulkSmsWindow(benchmark::State& state) {
    test::HttpServer gateway;
    useGateway(gateway);
    auto* w = static_cast<communication::RecipientWindow*>(fw::openWindow("smsgctm", {9, 15}));
    QApplication::processEvents();
    auto click = [w](const char* name) { w->findChild<QAbstractButton*>(name)->click(); };
    click("Command1");
    click("Command4");
    w->findChild<QPlainTextEdit*>("Edit1")->setPlainText(kText);
    if (w->list().count() != texts) state.SkipWithError("the query did not list every customer");
    double perSecond = 0, stall = 0;
    bool cancel = true;
    for (auto _ : state) {
        const qsizetype before = gateway.targets().size();
        StallWatch watch;
        QElapsedTimer clock;
        clock.start();
        click("Command2");
        perSecond = texts * 1000.0 / std::max<qint64>(1, clock.elapsed());
        stall = double(watch.longest);
        cancel = cancel && watch.cancelShown;
        if (gateway.targets().size() - before != texts) state.SkipWithError("not every text was sent");
    }
    state.counters["requests_per_s"] = perSecond;
    state.counters["longest_stall_ms"] = stall;
    if (!cancel) state.SkipWithError("no progress window with 取消 was seen");
    bench::closeWindow(w);
}

// The same requests by a bare libcurl loop: one handle (one connection kept open),
// each address made as the program makes it, each answer read and its status checked.
void BulkSmsCurlAnchor(benchmark::State& state) {
    test::HttpServer gateway;
    useGateway(gateway);
    const QStringList numbers = mobiles();
    const SmsGateway where = smsGateway();
    const QString account = sysmark::smsAccount().trimmed(), password = sysmark::smsPassword().trimmed();
    const CurlLibrary* curl = curlLibrary();
    if (!curl) {
        state.SkipWithError("libcurl could not be loaded");
        return;
    }
    for (auto _ : state) {
        CURL* h = curl->easy_init();
        QByteArray body;
        curl->easy_setopt(
            h, CURLOPT_WRITEFUNCTION, +[](char* p, size_t size, size_t n, void* to) {
                static_cast<QByteArray*>(to)->append(p, qsizetype(size * n));
                return size * n;
            });
        curl->easy_setopt(h, CURLOPT_WRITEDATA, &body);
        int sent = 0;
        for (const QString& number : numbers) {
            const QByteArray url = smsSendUrl(where, account, password, number, kText).toLatin1();
            body.clear();
            curl->easy_setopt(h, CURLOPT_URL, url.constData());
            long status = 0;
            if (curl->easy_perform(h) == CURLE_OK && curl->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                status / 100 == 2)
                ++sent;
        }
        curl->easy_cleanup(h);
        if (sent != texts) state.SkipWithError("not every text was sent");
    }
}

void OpenBoard(benchmark::State& state, const char* name) {
    for (auto _ : state) {
        program->ui->onDialog(name, [](QDialog& d) {
            bench::shownAndPainted(d);
            return int(QDialog::Accepted);
        });
        fw::openWindow(name, {});
    }
}

// The anchor of a board: its first page of open items in its order, read by one
// statement into a plain table widget of a dialog, shown and painted.
void BoardAnchor(benchmark::State& state, const char* sql) {
    for (auto _ : state) {
        QDialog d;
        auto* table = new QTableWidget(&d);
        auto* layout = new QVBoxLayout(&d);
        layout->addWidget(table);
        db::Statement s = program->db().prepare(sql);
        table->setColumnCount(s.columnCount());
        int row = 0;
        while (s.step()) {
            table->insertRow(row);
            for (int c = 0; c < s.columnCount(); ++c) table->setItem(row, c, new QTableWidgetItem(s.columnText(c)));
            ++row;
        }
        d.resize(1100, 600);
        bench::shownAndPainted(d);
    }
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(argc, argv, [](bench::WindowProgram& p) {
        program = &p;
        communication::registerWindows();
        db::Database& db = p.db();
        db.exec(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "INSERT INTO cr.wkmsg (tradeno, tradedate, wksub, impmark, okmark) "
                        "SELECT printf('W%07d', i), '2026-03-15', printf('待辦主旨%d', i), i % 10, 0 FROM n")
                    .arg(rows));
        db.exec(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "INSERT INTO cr.svevent (tradeno, tradedate, tradetime, ctmname, askmemo, clsmark) "
                        "SELECT printf('M%07d', i), '2026-03-15', '09:00', printf('客戶%d', i), '未接來電', 0 FROM n")
                    .arg(rows));
        db.exec(QString("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
                        "INSERT INTO st.ctm (ctmno, ctmname, mobtel) "
                        "SELECT printf('C%05d', i), printf('客戶%d', i), printf('09%08d', i) FROM n")
                    .arg(texts));
        benchmark::RegisterBenchmark("BulkSmsWindow", BulkSmsWindow)->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark("BulkSmsCurlAnchor", BulkSmsCurlAnchor)->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark("TodoBoardOpen", OpenBoard, "wkregistry")->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark("TodoBoardAnchor", BoardAnchor,
                                     "SELECT okmark, msgtype, tradedate, tradetime, tradeno, tsalesno, salesno, wksub, "
                                     "substr(wkmemo, 1, 100) FROM cr.wkmsg WHERE okmark <> 1 ORDER BY rowid LIMIT 200")
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark("MessageBoardOpen", OpenBoard, "registry")->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark("MessageBoardAnchor", BoardAnchor,
                                     "SELECT clsmark, datatype, tradedate, tradetime, tradeno, tsalesno, salesno, ctmname, tel, "
                                     "substr(askmemo, 1, 100) FROM cr.svevent WHERE clsmark <> 1 "
                                     "ORDER BY tradedate, tradetime, rowid LIMIT 200")
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        bench::ratio("BulkSmsWindow", "BulkSmsCurlAnchor");
        bench::ratio("TodoBoardOpen", "TodoBoardAnchor");
        bench::ratio("MessageBoardOpen", "MessageBoardAnchor");
    });
}
