/*
 * Keeps named variables in one hash keyed by lower-case name, and the settings strings as raw
 * bytes in a second hash keyed by suffix. suffixOf() decides which store a name belongs to:
 * declare(), get() and trySet() ask it first and only then turn to the typed variables. Values
 * enter the typed store through coerce(), so they match the declared type. A settings string also
 * has an entry in the first hash, which carries its saved flag and lets exists() and names() see
 * it.
 */
#include "env.h"

#include "statusline.h"
#include "text.h"

namespace zv {

const QStringList& Environment::markSuffixes() {
    static const QStringList s = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
                                  "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    return s;
}

QString Environment::markVariable(const QString& suffix, bool snapshot) {
    // Suffix "1" is written without a digit: ("1", false) gives "_xsysmark", ("5", true) gives
    // "_ysysmark5".
    return QString(snapshot ? "_ysysmark" : "_xsysmark") + (suffix == "1" ? QString() : suffix);
}

namespace {
// "_xsysmark5" -> "5", "_xsysmark" -> "1"; "" when the name is no settings string.
QString suffixOf(const QString& name, bool& snapshot) {
    const QString n = name.toLower();
    snapshot = n.startsWith("_ysysmark");
    if (!snapshot && !n.startsWith("_xsysmark")) return {};
    // Both prefixes are nine characters long, so the suffix starts at place 9. A spelled-out
    // "_xsysmark1" is not accepted below and counts as an ordinary variable, because suffix 1 has
    // the bare name.
    const QString rest = n.mid(9);
    if (rest.isEmpty()) return "1";
    if (rest.size() == 1 && Environment::markSuffixes().contains(rest) && rest != "1") {
        if (snapshot && rest[0].isLetter()) return {};  // no snapshots of strings a to j
        return rest;
    }
    return {};
}
}  // namespace

bool Environment::isMarkVariable(const QString& name) const {
    bool snap;
    return !suffixOf(name, snap).isEmpty();
}

std::optional<QVariant> Environment::coerce(VarType t, const QVariant& v) {
    switch (t) {
    case VarType::Text: return v.toString();
    case VarType::Number: {
        // A Decimal passes through untouched; other kinds are converted, and only this branch can
        // refuse a value. Blank text and an invalid QVariant count as 0, while a value
        // toLongLong() cannot read, such as a date, gives nullopt.
        if (v.metaType() == QMetaType::fromType<Decimal>()) return v;
        std::optional<Decimal> d;
        const int id = v.metaType().id();
        if (id == QMetaType::Double || id == QMetaType::Float) d = Decimal::fromDouble(v.toDouble());
        else if (id == QMetaType::QString) d = v.toString().trimmed().isEmpty() ? Decimal(0) : Decimal::parse(v.toString());
        else if (!v.isValid()) d = Decimal(0);
        else {
            bool ok = false;
            const qlonglong n = v.toLongLong(&ok);
            if (ok) d = Decimal(n);
        }
        if (!d) return std::nullopt;
        return QVariant::fromValue(*d);
    }
    case VarType::Date:
        // Text that is no ISO date gives a null QDate, not a refusal.
        if (v.metaType().id() == QMetaType::QString) return QDate::fromString(v.toString(), Qt::ISODate);
        return v.toDate();
    case VarType::Logical: return v.toBool();
    }
    return v;
}

void Environment::declare(const QString& name, VarType type, const QVariant& start, bool saved) {
    bool snap;
    const QString suffix = suffixOf(name, snap);
    if (!suffix.isEmpty()) {
        setMark(suffix, text::toCp950(start.toString()), snap);
        // This entry holds no value; get() takes the text from marks_.
        vars_.insert(name.toLower(), {VarType::Text, {}, saved});
        return;
    }
    // A number variable whose start value cannot be converted begins as 0.
    vars_.insert(name.toLower(), {type, coerce(type, start).value_or(QVariant::fromValue(Decimal(0))), saved});
}

bool Environment::exists(const QString& name) const { return vars_.contains(name.toLower()); }

VarType Environment::type(const QString& name) const {
    auto it = vars_.find(name.toLower());
    return it == vars_.end() ? VarType::Text : it->type;
}

bool Environment::isSaved(const QString& name) const {
    auto it = vars_.find(name.toLower());
    return it != vars_.end() && it->saved;
}

QVariant Environment::get(const QString& name) const {
    bool snap;
    const QString suffix = suffixOf(name, snap);
    if (!suffix.isEmpty()) return text::fromCp950(mark(suffix, snap));
    auto it = vars_.find(name.toLower());
    return it == vars_.end() ? QVariant() : it->value;
}

bool Environment::set(const QString& name, const QVariant& value) {
    QString why;
    if (trySet(name, value, &why)) return true;
    showMessage(why);
    return false;
}

bool Environment::trySet(const QString& name, const QVariant& value, QString* why) {
    bool snap;
    const QString suffix = suffixOf(name, snap);
    if (!suffix.isEmpty()) {
        // Cut to its 500 bytes, as start-up cuts it.
        setMark(suffix, text::toCp950(value.toString()).left(kMarkLength), snap);
        // First use registers the name as saved, while other names created by assignment are
        // transient.
        if (!vars_.contains(name.toLower())) vars_.insert(name.toLower(), {VarType::Text, {}, true});
        return true;
    }
    auto it = vars_.find(name.toLower());
    VarType t = VarType::Text;
    // An existing variable keeps its type; a new one takes the type of the value. Bool has to be
    // tested before canConvert<double>(), which is true for it as well, and text is excluded there
    // because a QString converts too.
    if (it != vars_.end()) t = it->type;
    else if (value.metaType() == QMetaType::fromType<Decimal>()) t = VarType::Number;
    else if (value.metaType().id() == QMetaType::Bool) t = VarType::Logical;
    else if (value.metaType().id() == QMetaType::QDate) t = VarType::Date;
    else if (value.canConvert<double>() && value.metaType().id() != QMetaType::QString) t = VarType::Number;
    if (t == VarType::Text && value.metaType().id() == QMetaType::QString && value.toString().size() > kMaxTextLength) {
        if (why)
            *why = zhEn(QStringLiteral("W文字過長,變數不予存放:"), QStringLiteral("WThe text is too long for the variable: ")) +
                   name;
        return false;
    }
    const std::optional<QVariant> v = coerce(t, value);
    if (!v) {
        // The variable keeps what it held: a value it cannot hold never becomes 0.
        if (why)
            *why =
                zhEn(QStringLiteral("W數值變數無法存放此值:"), QStringLiteral("WThe number variable cannot hold this value: ")) +
                name + " = " + value.toString();
        return false;
    }
    if (it != vars_.end()) it->value = *v;
    else vars_.insert(name.toLower(), {t, *v, false});
    return true;
}

void Environment::remove(const QString& name) { vars_.remove(name.toLower()); }

Decimal Environment::number(const QString& name) const {
    QVariant v = get(name);
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>();
    // Text is parsed; a missing variable, or text that is no number, reads as 0.
    return coerce(VarType::Number, v).value_or(QVariant::fromValue(Decimal(0))).value<Decimal>();
}

QStringList Environment::names() const {
    QStringList n = vars_.keys();
    n.sort();
    return n;
}

void Environment::release() {
    vars_.clear();
    marks_.clear();
    rights_.clear();
}

QByteArray Environment::mark(const QString& suffix, bool snapshot) const {
    return marks_.value((snapshot ? "y" : "") + suffix.trimmed().toLower());
}

void Environment::setMark(const QString& suffix, const QByteArray& bytes, bool snapshot) {
    marks_.insert((snapshot ? "y" : "") + suffix.trimmed().toLower(), bytes);
}

QString Environment::right(int pad, int bar) const {
    if (pad < 1 || pad > kRightsPads || bar < 1 || bar > kRightsBars || rights_.isEmpty()) return {};
    // Cells lie pad by pad, kRightsBars to a pad: pad 2, bar 3 is (2 - 1) * 200 + 2 = 202.
    return rights_[(pad - 1) * kRightsBars + (bar - 1)];
}

void Environment::setRight(int pad, int bar, const QString& rights) {
    if (pad < 1 || pad > kRightsPads || bar < 1 || bar > kRightsBars) return;
    // The matrix is allocated on the first write; until then right() answers with an empty text.
    if (rights_.isEmpty()) rights_.resize(kRightsPads * kRightsBars);
    rights_[(pad - 1) * kRightsBars + (bar - 1)] = rights;
}

void Environment::clearRights() {
    rights_.clear();
    rights_.resize(kRightsPads * kRightsBars);
}

Environment& env() {
    static Environment e;
    return e;
}

// Place 96 counted from zero is byte 97. A shorter string gives an empty piece, so the texts stay
// Chinese.
bool englishTexts() { return env().mark("0").mid(96, 1) == "!"; }

}  // namespace zv
