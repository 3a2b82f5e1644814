#pragma once
// What a new office needs before its first document, made at start-up when it is
// missing: a default tax kind that the documents and the settings window read alike,
// and the rent charge item that the rent calculation puts on its line.
namespace zv::db {
class Database;
}

namespace zv::app {

// The rent item's code on a new office, and its name.
inline constexpr const char* kNewOfficeRentItem = "01";
inline constexpr const char* kNewOfficeRentItemName = "租金";

// Fills in the tax kind when it is blank, and the rent item when neither the setting
// nor the charge items name one. True when it changed a setting (the caller saves).
bool prepareNewOffice(db::Database& db);

}  // namespace zv::app
