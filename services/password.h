#pragma once
// One-way password hashes (crypt(3) with a random salt), for the single login and
// the user accounts. Passwords are never stored, shown or logged.
#include <QString>

namespace zv {

// A typed password as it is checked and stored: without surrounding blanks, its
// first 15 characters.
QString normalizePassword(const QString& typed);

// A salted hash of the password in crypt(3)'s text form; empty when hashing failed.
QString hashPassword(const QString& password);
bool verifyPassword(const QString& password, const QString& hash);

// The single-login password: kept as `_xsyspwdhash` in the settings file; its
// place in string 2 (positions 11 to 25) stays blank.
void setSinglePassword(const QString& password);
bool checkSinglePassword(const QString& password);

}  // namespace zv
