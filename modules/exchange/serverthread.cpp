/*
 * Sets up the server thread, whose connection opens on that very thread.
 */
#include "serverthread.h"

namespace zv::exchange {

ServerThread::ServerThread(const QSqlDatabase& server, std::function<void()> closing)
    : thread_([server] { return std::make_unique<ThreadConnection>(server); }, std::move(closing)) {}

}  // namespace zv::exchange
