#pragma once
// The settings strings and their readers, and the settings file sysinit.ovl.
// A position counts one byte of Big5 text, as the settings windows lay them out.
#include "env.h"

#include <QString>

namespace zv {

// Readers: `len` characters of a string from position `pos` (1-based). What lies
// past the end of the string is not returned, so a read past 500 is short or empty.
QString getmark(int pos, int len);
QString get2mark(int pos, int len);
// `suffix` names the string: "0", "2".."9", "a".."j" (either case, blanks ignored).
QString getNmark(const QString& suffix, int pos, int len);

// The same readers as user programs (adjust and export programs) have them, and a
// settings-string variable (`_xsysmark5`, `_ysysmark4`) as they read it: the
// password positions (string 2's single login, the secrets kept beside the
// settings file) come out blank.
QString getNmarkForProgram(const QString& suffix, int pos, int len);
QString markVariableForProgram(const QString& name);

// Replaces exactly `len` positions of a string from `pos` with `value`, cut or padded
// with blanks to that length; no other position moves. The string is made long
// enough when it is shorter.
void setmark(const QString& suffix, int pos, int len, const QString& value);

// The form of the account months of purchases and returns ("0": the short form),
// in a place of its own in string 5. It was read from 5/23, inside the telephony
// folder 5/2-41, whose every save changed it: the start-up gives a place not yet
// set the form that 5/23 gave ("0" there the short form, anything else the long).
inline constexpr int kAccountMonthFormPos = 414;

// Start-up padding: strings 1 to 9 and 0 padded or cut to 500 (2 to 9 and 0 first
// become 400 "0" when empty or blank); strings a to j become 500 "0" when empty.
// Then the account month's form is put in its place when it is not there yet.
void padSettingsStrings();

// The settings file: every saved variable of the environment with its type and
// value, written atomically (a new file renamed over the old one). The login
// password is never written, and the single-login password only as its hash.
struct SettingsFileResult {
    bool ok = true;
    QString error;                  // why the file could not be read or written
    bool restoredFromCopy = false;  // the file was damaged or lost; its copy was read and put back
};
// The password positions of strings 4 and 5 (4/42-61, 4/125-144, 5/73-92) are
// written blank there and kept in the owner-only secrets file beside it, which the
// restore puts back; a settings file of an older version that holds them in clear
// is cleaned by the next save.
//
// The file carries its length and checksum, and a copy of it (sysinit.prev beside
// sysinit.ovl) is written just before it.
SettingsFileResult saveSettingsFile(const QString& path);
QString settingsSecretsFile(const QString& settingsPath);
QString settingsCopyFile(const QString& settingsPath);
// Restores the declared variables from the file; other names are ignored. A file
// cut short, written over or lost is read from its copy, which is put back in its
// place (`restoredFromCopy`, the damage in `error`). Without a whole file or copy
// nothing changes and the result is not ok, except that a folder with neither
// (a new one) is no error. Files of older versions, without length and checksum,
// are read when they parse.
SettingsFileResult restoreSettingsFile(const QString& path);

// The server settings table `sysinit` over the server connection `_xconnectionid`.
int getsqlmark(const QString& prgname);
int savesqlmark(const QString& prgname, const QString& column);

}  // namespace zv
