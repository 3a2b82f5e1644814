#pragma once
// The procedures of the library as global functions of the user-editable programs,
// and the program-wide variables by their names.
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
    Q_INVOKABLE void erasetemp(const QString& name) const;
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
    Q_INVOKABLE void insertlog(const QString& sysname, const QString& tradeno, const QString& cmdname,
                               const QString& okmark, const QString& note, const QString& suffix) const;
    Q_INVOKABLE QString getOS() const;
    // The program-wide variables.
    Q_INVOKABLE bool hasVar(const QString& name) const;
    Q_INVOKABLE QVariant getVar(const QString& name) const;
    Q_INVOKABLE void setVar(const QString& name, const QVariant& value) const;
};

// Installs the library into a host: every procedure above under its own name, and
// the variables reachable by name in the programs the host runs.
void installLibrary(ScriptHost& host);

}  // namespace zv
