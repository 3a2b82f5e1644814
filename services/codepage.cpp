/*
 * Converts between Big5 (code page 950) and code page 936, as bytes or as text, and rewrites the
 * text fields of a table. The byte versions decode to Unicode, map characters through OpenCC where
 * wanted, and encode again; the QString versions wrap them. A loss at any step clears the
 * exactness flag given to the caller. setdb_code relies on that flag to keep a value as it was,
 * and writes its changes in one transaction.
 */
#include "codepage.h"

#include "env.h"
#include "runtime.h"
#include "text.h"

#include <QFileInfo>

#include <functional>
#include <optional>

#include <opencc/opencc.h>

namespace zv {
namespace {

// One OpenCC converter per direction, opened on first use. The Taiwan configurations
// fit Big5 text: its variants go to simplified characters, and simplified ones come
// back as the characters Big5 holds.
class ChineseMap {
public:
    // A failed open does not throw; ready() tells it from a usable handle.
    explicit ChineseMap(const char* config) : od_(opencc_open(config)) {}
    ~ChineseMap() {
        if (ready()) opencc_close(od_);
    }
    // Copies are forbidden because two owners would close the same handle.
    ChineseMap(const ChineseMap&) = delete;
    ChineseMap& operator=(const ChineseMap&) = delete;

    bool ready() const { return od_ != reinterpret_cast<opencc_t>(-1) && od_ != nullptr; }
    // The mapped text; nothing when the dictionaries are missing or refuse it.
    std::optional<QString> map(const QString& s) const {
        if (!ready()) return std::nullopt;
        if (s.isEmpty()) return s;
        const QByteArray in = s.toUtf8();
        char* out = opencc_convert_utf8(od_, in.constData(), static_cast<size_t>(in.size()));
        // Null and -1 both count as failure, and neither may be freed.
        if (!out || out == reinterpret_cast<char*>(-1)) return std::nullopt;
        QString r = QString::fromUtf8(out);
        // The buffer belongs to OpenCC and needs its own release function, after the text has been
        // copied out.
        opencc_convert_utf8_free(out);
        return r;
    }

private:
    opencc_t od_;
};

const ChineseMap& toSimplified() {
    // Every thread opens its own converter, so no handle is shared between threads.
    thread_local ChineseMap m("tw2s.json");
    return m;
}
const ChineseMap& toTraditional() {
    thread_local ChineseMap m("s2tw.json");
    return m;
}

// Characters through a map; without the map they stay and the text is not exact.
QString mapped(const ChineseMap& m, const QString& s, bool& exact) {
    if (std::optional<QString> r = m.map(s)) return *r;
    exact = false;
    return s;
}

// Decoding marks bytes the code page cannot read with U+FFFD; encoding writes '?'
// for characters it cannot hold, which a decode of the result shows.
QString decoded(const QByteArray& b, QString (*decode)(const QByteArray&), bool& exact) {
    QString s = decode(b);
    if (s.contains(QChar::ReplacementCharacter)) exact = false;
    return s;
}
QByteArray encoded(const QString& s, QByteArray (*encode)(const QString&), QString (*decode)(const QByteArray&), bool& exact) {
    QByteArray b = encode(s);
    // The comparison catches any changed character, not just one that became '?'.
    if (decode(b) != s) exact = false;
    return b;
}

void report(bool* exact, bool value) {
    if (exact) *exact = value;
}

}  // namespace

// With simplified set, 國 becomes 国 before encoding; without it the character stays 國, which code
// page 936 also holds.
QByteArray big2gb(const QByteArray& big5, bool simplified, bool* exact) {
    bool ok = true;
    QString s = decoded(big5, text::fromCp950, ok);
    if (simplified) s = mapped(toSimplified(), s, ok);
    QByteArray gb = encoded(s, text::toCp936, text::fromCp936, ok);
    report(exact, ok);
    return gb;
}

// The mapping to traditional characters always applies here; there is no switch as in big2gb.
QByteArray gb2big(const QByteArray& gb, bool* exact) {
    bool ok = true;
    const QString s = mapped(toTraditional(), decoded(gb, text::fromCp936, ok), ok);
    QByteArray big5 = encoded(s, text::toCp950, text::fromCp950, ok);
    report(exact, ok);
    return big5;
}

QString big2gb(const QString& textIn, bool simplified, bool* exact) {
    bool ok = true, inner = true;
    // The inner call assigns its flag outright, so passing ok itself would overwrite a loss
    // already found while encoding textIn.
    const QByteArray gb = big2gb(encoded(textIn, text::toCp950, text::fromCp950, ok), simplified, &inner);
    report(exact, ok && inner);
    return text::fromCp936(gb);
}

QString gb2big(const QString& textIn, bool* exact) {
    bool ok = true, inner = true;
    const QByteArray big5 = gb2big(encoded(textIn, text::toCp936, text::fromCp936, ok), &inner);
    report(exact, ok && inner);
    return text::fromCp950(big5);
}

bool chineseMappingAvailable() { return toSimplified().ready() && toTraditional().ready(); }

// Opens the table, converts its Char and Memo values in the cursor, writes them back and closes
// it. "BIG" converts to Big5, "GB" to simplified characters, "GB2" to code page 936 with the
// characters kept. Any other target leaves the values alone.
CodeResult setdb_code(const QString& table, const QString& target) {
    CodeResult result;
    Runtime& rt = Runtime::instance();
    db::DataSession& session = rt.currentSession();
    const db::DataSession::SelectGuard keepSelection(session);
    // openonly() takes no argument, so the table name is handed over in this variable first.
    env().set("ctablename", table);
    if (!openonly()) return result;
    const QString alias = QFileInfo(table.trimmed()).completeBaseName().toLower();
    db::Cursor* c = session.cursor(alias);
    const QString kind = target.trimmed().toUpper();
    std::function<QString(const QString&, bool*)> convert;
    if (kind == "BIG") convert = [](const QString& s, bool* e) { return gb2big(s, e); };
    else if (kind == "GB") convert = [](const QString& s, bool* e) { return big2gb(s, true, e); };
    else if (kind == "GB2") convert = [](const QString& s, bool* e) { return big2gb(s, false, e); };
    result.ok = true;
    if (c && convert && rt.database()) {
        for (c->goTop(); !c->eof(); c->skip()) {
            for (const db::FieldDef& f : c->fields()) {
                if (f.type != db::FieldType::Char && f.type != db::FieldType::Memo) continue;
                const QString before = c->text(f.name);
                bool exact = true;
                const QString after = convert(before, &exact);
                // A value that would lose characters keeps them all.
                if (!exact) {
                    ++result.unchanged;
                    continue;
                }
                // An equal result is neither set again nor counted as unchanged.
                if (after == before) continue;
                try {
                    c->setValue(f.name, after);
                } catch (const db::FieldError&) {
                    // A value the cursor refuses is counted, and the loop goes on with the next
                    // field.
                    ++result.unchanged;
                }
            }
        }
        try {
            db::Transaction t(*rt.database());
            const db::WriteOutcome o = c->write(*rt.database(), true);
            if (o.ok) {
                t.commit();
                // Accepted only after the commit, so the cursor never takes a write as done that
                // the database has not kept. The failure paths discard it instead.
                c->acceptWrite();
            } else {
                t.rollback();
                c->discardWrite();
                result.ok = false;
            }
        } catch (const db::DbError&) {
            c->discardWrite();
            result.ok = false;
        }
    }
    // Reached after a failed write too, so the table does not stay open.
    session.close(alias);
    return result;
}

}  // namespace zv
