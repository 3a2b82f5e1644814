#include "osinfo.h"

#include <QOperatingSystemVersion>
#include <QSysInfo>

#include <optional>

namespace zv {
namespace {

enum class Kind { Workstation, Server, Any };

struct OsRow {
    const char* holds;
    Kind kind;
    const char* name;
};

// The first row whose text the version holds names it.
constexpr OsRow kOsNames[] = {
    {"6.02", Kind::Workstation, "WIN8"},  {"6.01", Kind::Workstation, "WIN7"}, {"6.01", Kind::Server, "WIN2008R2"},
    {"6.00", Kind::Workstation, "VISTA"}, {"6.00", Kind::Server, "WIN2008"},   {"5.02", Kind::Any, "WIN2003"},
    {"5.01", Kind::Any, "WINXP"},         {"5.0", Kind::Any, "WIN2000"},       {"NT", Kind::Any, "WINNT"},
    {"4.0", Kind::Any, "WIN95"},          {"3.9", Kind::Any, "WIN95"},         {"4.1", Kind::Any, "WIN98"},
    {"4.9", Kind::Any, "WINME"},          {"3.", Kind::Any, "WIN31"},
};

// The version text of the running system. The name table knows Windows versions
// only; the kernel version of another system would read as one of them by chance
// ("6.1" is no "6.01", but "3." is in many), so it gives none.
QString runningVersionText() {
    const QOperatingSystemVersion v = QOperatingSystemVersion::current();
    if (v.type() != QOperatingSystemVersion::Windows) return {};
    return QString("%1.%2").arg(v.majorVersion()).arg(v.minorVersion(), 2, 10, QLatin1Char('0'));
}

// Whether an architecture the system reports is a 64-bit one; nothing when it is
// not known.
std::optional<bool> is64Bit(const QString& machine) {
    static const char* const wide[] = {"x86_64", "amd64",   "arm64",   "aarch64", "ia64",    "mips64",     "power64",
                                       "ppc64",  "ppc64le", "riscv64", "s390x",   "sparc64", "loongarch64"};
    static const char* const narrow[] = {"i386", "i486",  "i586", "i686",    "x86",  "arm",  "armv7l",
                                         "mips", "power", "ppc",  "riscv32", "s390", "sparc"};
    const QString m = machine.trimmed().toLower();
    for (const char* w : wide)
        if (m == QLatin1String(w)) return true;
    for (const char* n : narrow)
        if (m == QLatin1String(n)) return false;
    return std::nullopt;
}

}  // namespace

QString osNameFor(const QString& versionText, bool workstation) {
    for (const OsRow& r : kOsNames) {
        if (!versionText.contains(QLatin1String(r.holds))) continue;
        if (r.kind == Kind::Any || (r.kind == Kind::Workstation) == workstation) return QString::fromLatin1(r.name);
    }
    return QStringLiteral("(Unknown)");
}

QString getOS(const QString& versionText, bool workstation, const QString& machine) {
    const std::optional<bool> wide = is64Bit(machine);
    if (!wide) return QStringLiteral("(Unknown)");
    return osNameFor(versionText, workstation) + (*wide ? " (64-bit)" : " (32-bit)");
}

QString getOS() {
    // Servers name themselves in the product name ("Windows Server 2008 R2").
    const bool workstation = !QSysInfo::prettyProductName().contains("Server", Qt::CaseInsensitive);
    return getOS(runningVersionText(), workstation, QSysInfo::currentCpuArchitecture());
}

}  // namespace zv
