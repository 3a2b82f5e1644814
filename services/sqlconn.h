#pragma once
// Connections to database servers, by the handle number that `_xconnectionid` and
// the server procedures pass around. Handles are positive; 0 or less is none.
#include <QSqlDatabase>

#include <optional>

namespace zv {

int addConnection(const QSqlDatabase& db);
std::optional<QSqlDatabase> connectionOf(int handle);
void removeConnection(int handle);
// The connection of `_xconnectionid`, if it holds a live handle.
std::optional<QSqlDatabase> currentConnection();

}  // namespace zv
