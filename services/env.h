#pragma once
// The program-wide variables: one typed environment, reachable by name (the settings
// file and the user-editable programs use the names). The settings strings live here
// too, each as bytes of Big5 text so that a position is one byte.
#include "decimal.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

namespace zv {

enum class VarType { Text, Number, Date, Logical };

class Environment {
public:
    static constexpr int kMarkLength = 500;
    // The longest text a variable holds (a folder, a command, a title: far less).
    static constexpr int kMaxTextLength = 4096;
    static constexpr int kRightsPads = 60;
    static constexpr int kRightsBars = 200;
    // The suffixes of the 21 settings strings: "1" is `_xsysmark` itself.
    static const QStringList& markSuffixes();
    // "_xsysmark", "_xsysmark2", ..., "_xsysmarkj"; the `_y` snapshots likewise.
    static QString markVariable(const QString& suffix, bool snapshot = false);

    // Declares a variable with its start value. `saved` variables make up the
    // configuration written to the settings file.
    void declare(const QString& name, VarType type, const QVariant& start, bool saved = true);
    bool exists(const QString& name) const;
    VarType type(const QString& name) const;
    bool isSaved(const QString& name) const;
    // Values come back as QString, Decimal, QDate or bool by the declared type.
    QVariant get(const QString& name) const;
    // Converts to the declared type; an undeclared name becomes a transient variable
    // of the value's own type (the way a program creates a variable by assigning it).
    // A value the variable cannot hold (a number variable given no number or one
    // past 64 bits, a text past kMaxTextLength, a settings string past its 500
    // bytes) is refused with a message and the variable keeps what it held.
    bool set(const QString& name, const QVariant& value);
    // The same without the message: false and the reason in `why`.
    bool trySet(const QString& name, const QVariant& value, QString* why);
    void remove(const QString& name);
    QString text(const QString& name) const { return get(name).toString(); }
    Decimal number(const QString& name) const;
    QDate date(const QString& name) const { return get(name).toDate(); }
    bool logical(const QString& name) const { return get(name).toBool(); }
    QStringList names() const;
    // Shut-down: every variable and string is gone.
    void release();

    // Settings strings by suffix ("1", "2".."9", "0", "a".."j"), or a `_y` snapshot.
    QByteArray mark(const QString& suffix, bool snapshot = false) const;
    void setMark(const QString& suffix, const QByteArray& bytes, bool snapshot = false);
    bool isMarkVariable(const QString& name) const;

    // The rights matrix `_xUr`: an empty QString() is an unset cell.
    QString right(int pad, int bar) const;
    void setRight(int pad, int bar, const QString& rights);
    void clearRights();

private:
    struct Var {
        VarType type;
        QVariant value;
        bool saved;
    };
    static std::optional<QVariant> coerce(VarType t, const QVariant& v);
    QHash<QString, Var> vars_;
    QHash<QString, QByteArray> marks_;  // key: suffix, "y"+suffix for snapshots
    QVector<QString> rights_;
};

// The one environment of the program.
Environment& env();

// Texts of the library in English when setting 0/97 is "!".
bool englishTexts();
inline QString zhEn(const QString& zh, const QString& en) { return englishTexts() ? en : zh; }

}  // namespace zv
