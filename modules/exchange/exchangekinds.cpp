#include "exchangekinds.h"

#include <stdexcept>

namespace zv::exchange {

QString UploadKind::failureMessage(const QString& flags) const {
    QString text = QString(failureWithBlank ? "S " : "S") + name + "上傳有問題,請再重新上傳";
    if (flagsInFailure) text += "(" + flags + ")";
    return text;
}

const QVector<UploadKind>& uploadKinds() {
    static const QVector<UploadKind> kinds = {
        {1, "預約單", "datadate", "rsalcno",
         {{"rc_rsalc", "rsalc", "rsalcno", {}, {{"sex", Form::QuotedInteger}}},
          {"rc_rsitem", "rsitem", "rsalcno"},
          {"rc_rsitemp", "rsitemp", "rsalcno"}}},
        {2, "出租單", "tradedate", "tradeno",
         {{"rc_routp", "routp", "tradeno", {"idname5", "idcno5", "idcphoto5"}},
          {"rc_roitem", "roitem", "tradeno"}}},
        {3, "還車單", "tradedate", "tradeno",
         {{"rc_retcar", "retcar", "tradeno"},
          {"rc_rcitem", "rcitem", "tradeno"}}},
    };
    return kinds;
}

const UploadKind* uploadKind(int no) {
    for (const UploadKind& k : uploadKinds())
        if (k.no == no) return &k;
    return nullptr;
}

const db::TableDef& localTable(const TableSpec& spec) {
    const db::TableDef* t = db::Catalog::global().table(spec.local);
    if (!t) throw std::logic_error(("exchange: no local table " + spec.local).toStdString());
    return *t;
}

static Form formOfType(const db::FieldDef& f) {
    switch (f.type) {
    case db::FieldType::Date: return Form::Date;
    case db::FieldType::Integer: return Form::Integer;
    case db::FieldType::Numeric: return Form::Decimal;
    case db::FieldType::Logical: return Form::Logical;
    default: return Form::Text;
    }
}

QVector<ServerColumn> serverColumns(const TableSpec& spec, bool isHeader) {
    QVector<ServerColumn> out;
    for (const db::FieldDef& f : localTable(spec).fields) {
        if (spec.omitted.contains(f.name, Qt::CaseInsensitive)) continue;
        Form form = formOfType(f);
        if (isHeader && f.name.compare(spec.keyField, Qt::CaseInsensitive) == 0) form = Form::Key;
        else if (f.name.compare("deptno", Qt::CaseInsensitive) == 0) form = Form::Department;
        for (const auto& [name, given] : spec.forms)
            if (name.compare(f.name, Qt::CaseInsensitive) == 0) form = given;
        out.push_back({f, form});
    }
    return out;
}

}  // namespace zv::exchange
