#pragma once
// The procedures of the library as global functions of the user-editable programs,
// and the program-wide variables by their names.
#include <QJSValue>
#include <QObject>
#include <QVariant>

namespace zv {

class ScriptHost;

class ScriptLibrary : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString getmark(int pos, int len) const;
    Q_INVOKABLE QString get2mark(int pos, int len) const;
    Q_INVOKABLE QString getNmark(const QString& suffix, int pos, int len) const;
    Q_INVOKABLE void setmark(const QString& suffix, int pos, int len, const QString& value) const;
    Q_INVOKABLE int msgbox(const QString& text) const;
    Q_INVOKABLE QString tempfile(const QString& kind) const;
    // Erases a temporary name; refuses, with a message, a cursor the window holds
    // and any name `tempfile` did not give out or outside the temporary folder.
    Q_INVOKABLE bool erasetemp(const QString& name) const;
    Q_INVOKABLE QString capprice(const QString& amount) const;
    Q_INVOKABLE QString getcomma(const QString& value, int width, int decimals) const;
    Q_INVOKABLE QString getimk(int width, const QString& decimals) const;
    Q_INVOKABLE QString getpiccomma(int width, int decimals) const;
    Q_INVOKABLE int GetMmaxday(const QString& code, const QString& year, const QString& month) const;
    Q_INVOKABLE QString capdate(const QString& isoDate) const;
    Q_INVOKABLE bool chkid(const QString& kind, const QString& number) const;
    Q_INVOKABLE QString getbotno(const QString& counterTable, const QString& counterField, const QString& head,
                                 const QString& request, const QString& givenBack, const QString& documentTable,
                                 const QString& documentKey) const;
    Q_INVOKABLE void insertlog(const QString& sysname, const QString& tradeno, const QString& cmdname, const QString& okmark,
                               const QString& note, const QString& suffix) const;
    Q_INVOKABLE QString getOS() const;
    // A table that is not open, or a field it lacks, is the program's error.
    Q_INVOKABLE QJSValue getname1(const QJSValue& value, const QString& alias, const QString& keyField,
                                  const QString& resultField) const;
    // The program-wide variables: every one but the secrets may be read (numbers as
    // `Decimal` objects), and only those maySet() names may be set; any other is
    // refused with a message and keeps its value.
    Q_INVOKABLE bool hasVar(const QString& name) const;
    Q_INVOKABLE QJSValue getVar(const QString& name) const;
    Q_INVOKABLE bool setVar(const QString& name, const QJSValue& value) const;
    static bool maySet(const QString& name);
};

// A value of the program as a program sees it: exact numbers as `Decimal` objects,
// dates as ISO text, lists element by element; and back.
QJSValue toProgramValue(QJSEngine& engine, const QVariant& v);
// A program-wide variable as every program reads it: undefined for the login
// password and its hash (and an undeclared name), the settings strings with
// their password positions blank.
QJSValue programVariable(QJSEngine& engine, const QString& name);
QVariant fromProgramValue(const QJSValue& v);
// Sets a program-wide variable for a program: only maySet() names, any other is
// refused with a message and keeps its value.
bool setProgramVariable(const QString& name, const QJSValue& value);

// Installs the library into a host: every procedure above under its own name, and
// the variables reachable by name in the programs the host runs.
void installLibrary(ScriptHost& host);

}  // namespace zv
