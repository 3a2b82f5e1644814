// Holds the databases of a program folder busy: an exclusive lock on the change
// log and on each database of data/, so that another program can neither read nor
// write them. Says "ready" once it holds them all and lets go when a line (or the
// end) comes on its input. With "writers <ms>" it holds the write lock only, so that
// others read on and their writes wait, and lets go by itself after that long.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    const bool writersOnly = argc == 4 && std::string(argv[2]) == "writers";
    if (argc != 2 && !writersOnly) {
        std::fprintf(stderr, "usage: %s <program folder> [writers <ms>]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<std::string> files{dir + "/syszvlog.db"};
    for (const char* n : {"st", "ga", "rv", "rc", "cr"}) files.push_back(dir + "/data/" + n + ".db");
    std::vector<sqlite3*> held;
    for (const std::string& f : files) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(f.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", f.c_str(), sqlite3_errmsg(db));
            return 1;
        }
        sqlite3_busy_timeout(db, 10000);
        if (sqlite3_exec(db, writersOnly ? "BEGIN IMMEDIATE" : "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", f.c_str(), sqlite3_errmsg(db));
            return 1;
        }
        held.push_back(db);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (writersOnly) std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[3])));
    else
        for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {}
    for (sqlite3* db : held) sqlite3_close(db);  // the open transactions roll back
    return 0;
}
