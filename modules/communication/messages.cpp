/*
 * Builds the writes to the to-do and message tables and runs them. The detail windows' saves share
 * one path: the listed fields are read off the board's row, turned into an UPDATE on tradeno, and
 * refused when no row changes. The recorders build two parallel lists, field names and values, and
 * either append a row or send the lists through that same UPDATE. Contact data is read from the
 * customer or supplier register at the moment of recording, so the message row holds its own copy.
 */
#include "messages.h"

#include "schema/cr/cr.h"
#include "schema/st/st.h"
#include "services/db/rows.h"
#include "services/messages.h"

namespace zv::communication {

namespace {

const QString kMissedCall = QStringLiteral("未接來電");

// The name must be a table of the cr schema: the lookup's result is dereferenced at once.
const db::TableDef& crTable(const char* name) { return *schema::crDatabase().table(name); }

// Sets fields of every row holding the number; returns the rows changed. Inside
// the caller's write.
int updateByNumber(db::Database& db, const db::TableDef& table, const QStringList& fields, const QVariantList& values,
                   const QString& tradeno) {
    // The lists run in parallel, values[i] belonging to fields[i]. With the fields askmemo and
    // salesno the statement reads SET askmemo = ?, salesno = ? WHERE tradeno = ?, and three
    // parameters are bound.
    QStringList sets;
    QVariantList params;
    for (int i = 0; i < fields.size(); ++i) {
        const db::FieldDef& f = table.field(fields[i]);
        sets << f.name + " = ?";
        params << f.toStorage(f.normalize(values[i]));
    }
    const db::FieldDef& key = table.field("tradeno");
    // Bound last because its placeholder follows those of the SET list.
    params << key.toStorage(key.normalize(tradeno));
    db.exec(QString("UPDATE %1 SET %2 WHERE tradeno = ?").arg(table.qualifiedName(), sets.join(", ")), params);
    return db.changes();
}

// The values are taken from the board before the write starts. An update that changes no row
// raises SaveRefusal inside the job, carrying the text in `gone`.
db::SaveOutcome writeBack(db::Database& db, const db::TableDef& table, const QStringList& fields, const db::Cursor& board,
                          const QString& gone) {
    QVariantList values;
    for (const QString& f : fields) values << board.value(f);
    return db::runWrite(db, table.name, [&] {
        if (updateByNumber(db, table, fields, values, board.text("tradeno")) == 0) throw db::SaveRefusal(gone);
    });
}

// The contact data a message copies from a customer or supplier: name, company
// address, first telephone and fax, contact person, e-mail (svevent's field names).
const QStringList kContactFields = {"ctmname", "address", "tel", "fax", "attention", "email"};

// The result lines up by position with kContactFields: from[2], tel1, lands in tel. A code not on
// file gives six blanks, so callers may index without checking the size. Every kind but Customer
// is looked up as a supplier, so test listed() first.
QVariantList contactOf(db::Database& db, const Caller& caller) {
    const bool customer = caller.kind == Caller::Kind::Customer;
    const db::TableDef& t = schema::stTable(customer ? "ctm" : "sup");
    const QStringList from = {customer ? "ctmname" : "supname", "addressc", "tel1", "fax1", "attention", "email"};
    const auto row = db::firstRow(db, t, {customer ? "ctmno" : "supno"}, {caller.code});
    return row ? db::readFields(db, t, *row, from) : QVariantList(from.size(), QString());
}

bool listed(const Caller& c) { return c.kind != Caller::Kind::Unlisted && !c.code.trimmed().isEmpty(); }

// Meaningful for a listed caller; an unlisted one would also give ctmno.
QString codeField(const Caller& c) { return c.kind == Caller::Kind::Supplier ? "supno" : "ctmno"; }

QString hhmm(const QDateTime& t) { return t.toString("HH:mm"); }

db::SaveOutcome append(db::Database& db, const QStringList& fields, const QVariantList& values) {
    return db::runWrite(db, "svevent", [&] { db::appendRow(db, crTable("svevent"), fields, values); });
}

}  // namespace

const QStringList& todoWriteBackFields() {
    static const QStringList fields = {"kindno",   "tsalesno", "salesno", "chsalesno", "wkmemo", "wksub",     "ntflister",
                                       "keepmemo", "okmemo",   "okdate",  "oktime",    "wkhour", "pshipdate", "pshiptime",
                                       "rcdate",   "rctime",   "msgtype", "okmark",    "impmark"};
    return fields;
}

const QStringList& messageWriteBackFields() {
    // Built from the schema on the first call, so a field added to svevent is written back unless
    // it is named here. The number is left out because it selects the row in the WHERE clause.
    static const QStringList fields = [] {
        // Carried in the layout, but read and written by no window.
        const QStringList untouched = {"csno",     "svtype",   "qsaleprice", "qdatadate", "saleprice", "crdno",
                                       "nowuse",   "quottext", "agentno",    "agedate",   "agetext",   "ctmkind",
                                       "nctmname", "natten",   "naddr",      "natel",     "nafax",     "nemail",
                                       "newtext",  "saletext", "saledate",   "remark"};
        QStringList out;
        for (const QString& f : crTable("svevent").fieldNames())
            if (f != "tradeno" && !untouched.contains(f)) out << f;
        return out;
    }();
    return fields;
}

db::SaveOutcome writeBackTodo(db::Database& db, const db::Cursor& board) {
    return writeBack(db, crTable("wkmsg"), todoWriteBackFields(), board, QStringLiteral("S 此待辦事項已不在檔內,未能存檔"));
}

db::SaveOutcome writeBackMessage(db::Database& db, const db::Cursor& board) {
    return writeBack(db, crTable("svevent"), messageWriteBackFields(), board, QStringLiteral("S 此留言已不在檔內,未能存檔"));
}

void tickMessageClosed(db::Cursor& message, bool closed, const QDate& workingDate) {
    message.setValue("clsmark", closed ? 1 : 0);
    // Unticking clears just the flag: a closing date already there stays, and a later tick keeps
    // it.
    if (closed && !message.date("clsdate").isValid()) message.setValue("clsdate", workingDate);
}

db::SaveOutcome recordMissedCall(db::Database& db, const QString& tradeno, const Caller& caller, const QString& ringingNumber,
                                 const QDateTime& now) {
    // tel is listed here already, so the loop below must skip the register's number or the field
    // would appear twice.
    QStringList fields = {"tradeno", "askmemo", "tradedate", "tradetime", "tel"};
    QVariantList values = {tradeno, kMissedCall, now.date(), hhmm(now), ringingNumber};
    if (listed(caller)) {
        const QVariantList contact = contactOf(db, caller);
        fields << codeField(caller);
        values << caller.code;
        for (int i = 0; i < kContactFields.size(); ++i) {
            if (kContactFields[i] == "tel") continue;  // the number that rang
            fields << kContactFields[i];
            values << contact[i];
        }
    }
    return append(db, fields, values);
}

bool checkMessage(const MessageInput& input, bool manualNumbering) {
    if (manualNumbering) {
        msgbox("S留言單號要設定為流水號");
        return false;
    }
    if (input.askmemo.trimmed().isEmpty()) {
        msgbox("S未輸入留言內容");
        return false;
    }
    if (input.salesno.trimmed().isEmpty()) {
        msgbox("S未輸入轉交業務");
        return false;
    }
    return true;
}

db::SaveOutcome recordMessage(db::Database& db, const QString& tradeno, bool pending, const MessageInput& input,
                              const QDateTime& now) {
    QStringList fields = {"askmemo", "salesno", "svokdate"};
    QVariantList values = {input.askmemo, input.salesno, input.svokdate};
    if (listed(input.caller)) {
        // The first entry is ctmname, which is why a typed name replaces contact[0].
        QVariantList contact = contactOf(db, input.caller);
        // The name the clerk left in the window is the one the message keeps.
        if (!input.name.trimmed().isEmpty()) contact[0] = input.name.trimmed();
        // tel is among the copied fields, so on a pending row the register's first number replaces
        // the one that rang.
        fields << codeField(input.caller) << kContactFields;
        values << input.caller.code << contact;
    } else {
        fields << "ctmname"
               << "address"
               << "tel";
        values << input.name << input.address << input.incomingNumber;
    }
    // Only a listed caller's pending row keeps the time of the call. A call at 09:05 answered with
    // a message at 09:20 stays at 09:05 for a customer and becomes 09:20 for an unlisted caller.
    if (!pending || !listed(input.caller)) {
        fields << "tradedate"
               << "tradetime";
        values << now.date() << hhmm(now);
    }
    // A new row needs its number as a field; the update below uses it as the key instead.
    if (!pending) return append(db, QStringList{"tradeno"} + fields, QVariantList{tradeno} + values);
    return db::runWrite(db, "svevent", [&] {
        if (updateByNumber(db, crTable("svevent"), fields, values, tradeno) == 0)
            throw db::SaveRefusal(QStringLiteral("S 此來電記錄已不在檔內,留言未存"));
    });
}

}  // namespace zv::communication
