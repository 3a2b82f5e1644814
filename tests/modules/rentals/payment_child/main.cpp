// Pays rental O00001 of the program folder given, over and over, until it is killed:
// each payment is a receipt of 11 (7 in cash, 3 by cheque, 1 discount) with its
// allocation, the rental's amounts and a cash-book entry; with a second argument,
// that much more of each is taken from the customer's prepaid balance. Prints "ready" once the
// cursors are open, then the number of each receipt whose commit has returned.
#include "modules/rentals/payment.h"

#include "schema/schema.h"
#include "services/db/cursor.h"
#include "services/env.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QCoreApplication>

#include <cstdio>

using namespace zv;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> [prepaid per payment]\n", argv[0]);
        return 64;
    }
    try {
        Runtime& rt = Runtime::instance();
        rt.setProgramDir(QString::fromLocal8Bit(argv[1]));
        schema::registerDatabases();
        db::Database& db = rt.openDatabases();
        const struct {
            const char* string;
            int pos;
            const char* value;
        } settings[] = {{"1", 252, "0"}, {"1", 340, "0"}, {"1", 341, "I"}, {"5", 370, "1"}, {"5", 369, "1"},
                        {"5", 359, "4101      "}, {"5", 371, "0"}, {"5", 372, "C"}};
        for (const auto& s : settings) setmark(s.string, s.pos, int(qstrlen(s.value)), s.value);
        env().set("_xtoday", QDate(2024, 5, 20));
        db::DataSession s("routp", &db);
        db::Cursor& rental = s.openView("routp_v", {}, false);
        rental.setParameter("O00001");
        rental.requery();
        rental.locate([](const db::Cursor& r) { return r.text("tradeno") == "O00001"; });
        db::Cursor& receipt = s.openView("rcashin_uv");
        db::Cursor& lines = s.openView("rcashtra_uv");
        const rentals::PaymentSettings ps = rentals::paymentSettings();
        std::puts("ready");
        std::fflush(stdout);
        for (;;) {
            receipt.clear();
            lines.clear();
            receipt.append();
            receipt.setValue("cashpay", 7);
            receipt.setValue("checkpay", 3);
            receipt.setValue("checkno", "CK");
            receipt.setValue("dispay", 1);
            if (argc == 3) receipt.setValue("prepay", QString::fromLocal8Bit(argv[2]).toInt());
            const rentals::PaymentOutcome r = rentals::confirmPayment(s, "routp_v", ps, {});
            if (r.result != rentals::PaymentOutcome::Saved) {
                std::fprintf(stderr, "%s\n", qPrintable(r.message));
                return 2;
            }
            std::printf("%s\n", qPrintable(r.cashino));
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
}
