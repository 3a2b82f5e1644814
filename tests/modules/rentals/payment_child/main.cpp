// A second workstation taking payments in the program folder given.
//  - <folder>: pays rental O00001 over and over, until it is killed: each payment
//    is a receipt of 11 (7 in cash, 3 by cheque, 1 discount) with its allocation,
//    the rental's amounts and a cash-book entry. Prints "ready" once the cursors
//    are open, then the number of each receipt whose commit has returned.
//  - <folder> <prepaid>: as above, each payment also taking that much from the
//    customer's prepaid balance.
//  - <folder> desk yes|no: a desk whose clerk answers every question so. Prints
//    "ready", then for each line of its input: "read <view> <number>" reads the
//    document (routp_v or retcar_v) and prints "read"; "pay <amount>" pays it in
//    the payment window's way, "writeoff <amount>" writes that much of it off in
//    the write-off's way, each printing "ok", "declined" or the refusal, then "|"
//    and the questions asked, joined by ";". "supplier <amount>" pays that much of
//    the purchase read (view inp_v) as the payable write-off saves a new one.
#include "modules/purchasing/settlement.h"
#include "modules/receivables/writeoff.h"
#include "modules/rentals/payment.h"

#include "schema/schema.h"
#include "services/db/cursor.h"
#include "services/db/docsave.h"
#include "services/env.h"
#include "services/numbering.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

using namespace zv;

namespace {

using Ask = std::function<bool(const QString&)>;

// As the write-off window saves a new receipt with one line on `doc`.
db::SaveOutcome writeOff(db::DataSession& s, db::Cursor& doc, const Decimal& amount, const Ask& ask) {
    db::Cursor& h = s.cursor("rcashin_v") ? s.at("rcashin_v") : s.openView("rcashin_v", {}, false);
    db::Cursor& l = s.cursor("rcashtra_v") ? s.at("rcashtra_v") : s.openView("rcashtra_v", {}, false);
    h.clear();
    l.clear();
    h.append();
    h.setValue("datadate", env().date("_xtoday"));
    h.setValue("ctmno", doc.text("ctmno"));
    h.setValue("cashpay", QVariant::fromValue(amount));
    h.setValue("totpay", QVariant::fromValue(amount));
    h.setValue("tottpay", QVariant::fromValue(amount));
    l.append();
    l.setValue(doc.alias() == "retcar_v" ? "rtradeno" : "tradeno", doc.text("tradeno"));
    l.setValue("tpay", QVariant::fromValue(amount));
    const receivables::WriteOffSettings settings = receivables::writeOffSettings();
    db::SaveHooks hooks;
    hooks.number = [&](db::SaveContext&) { return documentNumber(DocumentKind::Receipt, kTake, h.date("datadate")); };
    hooks.postings = [&](db::SaveContext& c) {
        receivables::postWriteOffSave(c, std::nullopt, receivables::writeOffOf(h, receivables::allocationsOf(l)), settings,
                                      env().date("_xtoday"));
    };
    hooks.ask = ask;
    db::DocumentSave save(*s.database(), h, hooks);
    save.key = "cashino";
    save.addLines(l);
    return save.save();
}

// As the payable write-off window saves a new write-off with one purchase row on `inp`.
db::SaveOutcome paySupplier(db::DataSession& s, db::Cursor& inp, const Decimal& amount, const Ask& ask) {
    db::Cursor& h = s.cursor("cashout_v") ? s.at("cashout_v") : s.openView("cashout_v", {}, false);
    db::Cursor& l = s.cursor("cashotra_v") ? s.at("cashotra_v") : s.openView("cashotra_v", {}, false);
    h.clear();
    l.clear();
    h.append();
    h.setValue("datadate", env().date("_xtoday"));
    h.setValue("supno", inp.text("supno"));
    h.setValue("totpay", QVariant::fromValue(amount));
    l.append();
    l.setValue("tradeno", inp.text("tradeno"));
    l.setValue("tpay", QVariant::fromValue(amount));
    const purchasing::WriteOffRows rows{{{inp.text("tradeno"), Decimal(0), amount}}, {}};
    db::SaveHooks hooks;
    hooks.number = [&](db::SaveContext&) { return documentNumber(DocumentKind::ApWriteOff, kTake, h.date("datadate")); };
    hooks.postings = [&](db::SaveContext& c) {
        purchasing::replaceWriteOff(c.db, {}, rows, [&c](const QString& q) { c.confirm(q); });
    };
    hooks.ask = ask;
    db::DocumentSave save(*s.database(), h, hooks);
    save.key = "cashino";
    save.addLines(l);
    return save.save();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s <program folder> [prepaid per payment | desk yes|no]\n", argv[0]);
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
        } settings[] = {{"1", 252, "0"},          {"1", 340, "0"}, {"1", 341, "I"}, {"5", 370, "1"}, {"5", 369, "1"},
                        {"5", 359, "4101      "}, {"5", 371, "0"}, {"5", 372, "C"}, {"1", 293, "0"}, {"1", 294, "K"}};
        for (const auto& s : settings) setmark(s.string, s.pos, int(qstrlen(s.value)), s.value);
        env().set("_xtoday", QDate(2024, 5, 20));
        db::DataSession s("routp", &db);
        db::Cursor& receipt = s.openView("rcashin_uv");
        s.openView("rcashtra_uv");
        const rentals::PaymentSettings ps = rentals::paymentSettings();
        if (argc == 4) {
            db.setBusyHandler([](int) { return true; });  // wait for the other desks as long as it takes
            const bool yes = QByteArray(argv[3]) == "yes";
            std::puts("ready");
            std::fflush(stdout);
            QString view;
            for (std::string line; std::getline(std::cin, line);) {
                const QStringList words = QString::fromStdString(line).split(' ');
                if (words.value(0) == "read") {
                    view = words.value(1);
                    db::Cursor& doc = s.cursor(view) ? s.at(view) : s.openView(view, {}, false);
                    doc.setParameter(words.value(2));
                    doc.requery();
                    std::puts("read");
                    std::fflush(stdout);
                    continue;
                }
                QStringList asked;
                const Ask ask = [&](const QString& q) {
                    asked << q;
                    return yes;
                };
                const Decimal amount = Decimal::parse(words.value(1)).value_or(Decimal());
                QString result;
                if (words.value(0) == "pay") {
                    receipt.clear();
                    receipt.append();
                    receipt.setValue("cashpay", QVariant::fromValue(amount));
                    const rentals::PaymentOutcome r = rentals::confirmPayment(s, view, ps, ask);
                    result = r.result == rentals::PaymentOutcome::Saved ? "ok" : r.message.isEmpty() ? "declined" : r.message;
                } else {
                    const db::SaveOutcome r = words.value(0) == "supplier" ? paySupplier(s, s.at(view), amount, ask)
                                                                           : writeOff(s, s.at(view), amount, ask);
                    result = r.ok ? "ok" : !r.declined.isEmpty() ? "declined" : r.message + r.errors.join(";");
                }
                std::printf("%s|%s\n", qPrintable(result), qPrintable(asked.join(';')));
                std::fflush(stdout);
            }
            return 0;
        }
        // A clerk whose save meets a backup's read or another desk's write tries again.
        db.setBusyHandler([](int) { return true; });
        db::Cursor& rental = s.openView("routp_v", {}, false);
        rental.setParameter("O00001");
        rental.requery();
        std::puts("ready");
        std::fflush(stdout);
        for (;;) {
            receipt.clear();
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
