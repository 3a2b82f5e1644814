#pragma once
// Text in the widths the databases and settings strings use: Big5 (code page 950)
// bytes, where a Chinese character takes two and an ASCII character one.
#include <QByteArray>
#include <QString>

namespace zv::text {

// The CP950 encoding of a text. Characters that CP950 cannot hold become '?'.
QByteArray toCp950(const QString& s);
QString fromCp950(const QByteArray& bytes);
QByteArray toCp936(const QString& s);
QString fromCp936(const QByteArray& bytes);

// Width of a text in CP950 bytes.
int big5Width(const QString& s);
// The longest head of s at most n bytes wide, never splitting a character.
QString big5Cut(const QString& s, int n);
// s cut to n bytes and filled with blanks to exactly n bytes.
QString big5Pad(const QString& s, int n);
// s without trailing blanks.
QString rtrim(const QString& s);

// Compares the CP950 encodings of two texts byte by byte, trailing blanks ignored:
// the machine order of the original tables. Returns <0, 0 or >0.
int compareBig5(const QString& a, const QString& b);
// Texts whose encodings are equal (characters CP950 lacks) are ordered by code point,
// so two different texts never compare equal.
int compareBig5Bytes(const char* a, int alen, const char* b, int blen);  // UTF-8 input

// The first character of s that CP950 cannot hold (and give back), or "".
QString outsideCp950(const QString& s);

}  // namespace zv::text
