// Four workstations on one data folder, each saving a customer and taking a number
// back to back for a while (20 s unless given in seconds as the first argument).
// Prints each one's saves per second, the spread between the busiest and the
// quietest, and the longest single lock wait each met.
#include "services/db/database.h"

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace zv;

namespace {

constexpr int kWorkstations = 4;

struct Outcome {
    long saves = 0;
    long longestWaitMs = 0;
    long refused = 0;  // saves that found the lock busy past the wait
};

Outcome workstation(const QString& dir, int id, int seconds) {
    Outcome o;
    auto db = db::Database::open(dir);
    QElapsedTimer t;
    t.start();
    for (long i = 0; t.elapsed() < seconds * 1000L; ++i) {
        try {
            {
                // A customer: the key checked inside the write, then the row.
                db::Transaction tx(*db);
                const QString code = QString("W%1-%2").arg(id).arg(i);
                if (db->scalar("SELECT count(*) FROM st.customer WHERE code = ?", {code}).toLongLong() == 0)
                    db->exec("INSERT INTO st.customer (code, name) VALUES (?, ?)", {code, QString("name %1").arg(i)});
                tx.commit();
            }
            {
                // A number take.
                db::Transaction tx(*db);
                db->exec("UPDATE rc.counter SET last = last + 1");
                db->scalar("SELECT last FROM rc.counter");
                tx.commit();
            }
            ++o.saves;
        } catch (const db::DbError& e) {
            if (!e.busy()) throw;
            ++o.refused;
        }
    }
    o.longestWaitMs = db->longestLockWaitMs();
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QTemporaryDir dir;
    {
        auto db = db::Database::open(dir.path());
        db->exec("CREATE TABLE st.customer (_recno INTEGER PRIMARY KEY, code TEXT NOT NULL COLLATE BIG5, name TEXT NOT NULL)");
        db->exec("CREATE UNIQUE INDEX st.customer_code ON customer (code)");
        db->exec("CREATE TABLE rc.counter (last INTEGER NOT NULL)");
        db->exec("INSERT INTO rc.counter VALUES (0)");
        // Every database of the folder holds something, as a started folder does.
        for (const char* n : {"ga", "rv", "cr"}) db->exec(QString("CREATE TABLE %1.unused (v INTEGER)").arg(n));
    }
    int pipes[kWorkstations][2];
    pid_t pids[kWorkstations];
    for (int w = 0; w < kWorkstations; ++w) {
        if (::pipe(pipes[w]) != 0) return 2;
        pids[w] = ::fork();
        if (pids[w] == 0) {
            const Outcome o = workstation(dir.path(), w, seconds);
            if (::write(pipes[w][1], &o, sizeof o) != sizeof o) ::_exit(3);
            ::_exit(0);
        }
    }
    Outcome all[kWorkstations];
    double most = 0, least = 1e18;
    long longest = 0;
    for (int w = 0; w < kWorkstations; ++w) {
        if (::read(pipes[w][0], &all[w], sizeof all[w]) != sizeof all[w]) return 4;
        ::waitpid(pids[w], nullptr, 0);
        const double rate = double(all[w].saves) / seconds;
        most = std::max(most, rate);
        least = std::min(least, rate);
        longest = std::max(longest, all[w].longestWaitMs);
        std::printf("workstation %d: %.1f saves/s, longest lock wait %ld ms, refused %ld\n", w + 1, rate, all[w].longestWaitMs,
                    all[w].refused);
    }
    std::printf("spread busiest/quietest: %.2f (target below 2)\nlongest lock wait: %ld ms\n", least > 0 ? most / least : 0.0,
                longest);
    return least > 0 && most / least < 2 ? 0 : 1;
}
