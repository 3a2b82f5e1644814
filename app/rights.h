#pragma once
// A user's rights: per menu function a rights line (`useritem`) with ten flags, packed
// into the ten-character rights string `usright`, which the login copies into the
// rights matrix `_xUr` at the function's (pad, number).
#include "services/db/cursor.h"
#include "services/db/database.h"

#include <QString>
#include <QVector>

#include <array>
#include <optional>
#include <utility>

namespace zv::app {

inline constexpr int kRightsFlags = 10;
// ok0 .. ok9: open, new, query, edit, delete, print, adjust and three reserved.
using RightsFlags = std::array<bool, kRightsFlags>;

// Character n is "1" when flag n-1 is set, else "0".
QString packRights(const RightsFlags& flags);
// Flag n-1 is set when character n is "1"; missing characters are unset.
RightsFlags unpackRights(const QString& usright);

// The users window's save: every line of the cursor (useritem_v) gets `usright`
// packed from its flags `ok0` to `ok9`.
void packLineRights(db::Cursor& lines);

// The pad (characters 1-2) and function number (characters 4-5) of a `funno`;
// nothing when either is not a number.
std::optional<std::pair<int, int>> functionPair(const QString& funno);

// Each line, in order, puts its `usright` unchanged into the cell of `_xUr` its
// `funno` names; a later line for the same cell replaces an earlier one, and a
// `funno` outside the matrix fills nothing. Returns the number of cells filled.
struct RightsLine {
    QString funno;
    QString usright;
};
int fillRights(const QVector<RightsLine>& lines);

// The login: fills the cells of the lines whose `logno` is the user's, in stored
// order. Cells of functions the user has no line for stay unfilled.
int loadUserRights(db::Database& db, const QString& logno);

// Reading a cell: an unfilled cell grants every right; a filled one denies right n
// (1 to 10) when its character n is "0".
bool rightGranted(const QString& cell, int n);

}  // namespace zv::app
