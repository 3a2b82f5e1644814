#include "sqlconn.h"

#include "env.h"

#include <QHash>

namespace zv {
namespace {
struct Registry {
    QHash<int, QSqlDatabase> connections;
    int next = 1;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

int addConnection(const QSqlDatabase& db) {
    Registry& r = registry();
    int h = r.next++;
    r.connections.insert(h, db);
    return h;
}

std::optional<QSqlDatabase> connectionOf(int handle) {
    auto it = registry().connections.find(handle);
    if (it == registry().connections.end() || !it->isOpen()) return std::nullopt;
    return *it;
}

void removeConnection(int handle) { registry().connections.remove(handle); }

std::optional<QSqlDatabase> currentConnection() {
    return connectionOf(static_cast<int>(env().number("_xconnectionid").toInt64()));
}

}  // namespace zv
