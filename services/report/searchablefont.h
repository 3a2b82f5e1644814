#pragma once
// Fonts whose PDF text can be searched and copied. The PDF writer gives each glyph
// back the lowest code point that the font maps to it, and CJK fonts map many
// ideographs and their Kangxi-radical twins to one glyph (戶 and ⼾, 一 and ⼀), so
// the text layer holds radicals. For such a font the report engine draws with a
// copy of it whose character map leaves the shared radicals out: the same glyphs,
// written once into the program's cache folder and registered under a family name
// of its own.
#include <QFont>

namespace zv::report {

// The family to draw `font` with: its searchable copy, or its own family when the
// font maps no radical onto an ideograph's glyph (or the copy cannot be made).
QString searchableFamily(const QFont& font);

// The file of `font`'s searchable copy in `folder`, written there unless an earlier
// run did; "" when the font needs no copy or the file cannot be written. The copy is
// written a table at a time, so the font is never held whole.
QString searchableCopy(const QFont& font, const QString& folder);

}  // namespace zv::report
