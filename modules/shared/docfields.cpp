/*
 * Builds field specs for the windows by taking a ready spec from the DocumentFields makers and
 * then changing what differs: its span, kind, options, list or button. No state is kept between
 * calls; the caller's row, column and box numbers decide the placement. Where several fields come
 * back together, the code or the rent date stands first and its companions follow.
 */
#include "docfields.h"

namespace zv::reservations {

namespace {

QString textBox(int n) { return QStringLiteral("Text%1").arg(n); }

}  // namespace

// Box numbers count on from r.text: with text 3 the name is Text3, the telephone Text4, the mobile
// Text5 and the mail Text6. An empty mail caption drops Text6 and leaves the other numbers as they
// are.
QVector<fw::FieldSpec> customerRows(const fw::DocumentFields& f, const CustomerRows& r) {
    fw::FieldSpec key = f.key(r.key, QStringLiteral("客戶代號"), "ctmno", "seekctm", "ctm", "ctmno", r.row, 0);
    if (!r.query.isEmpty())
        key.button = {.name = r.query, .caption = r.queryCaption, .tip = QStringLiteral("客戶資料查詢"), .inputOnly = true};
    fw::FieldSpec name = f.text(textBox(r.text), QStringLiteral("客戶名稱"), "ctmname", r.row, 1, r.nameWidth);
    name.span = 2;
    QVector<fw::FieldSpec> rows = {key, name, f.text(textBox(r.text + 1), r.phone, "tel1", r.row + 1, 0),
                                   f.text(textBox(r.text + 2), r.mobile, "mobtel", r.row + 1, 1)};
    if (!r.mail.isEmpty()) rows << f.text(textBox(r.text + 3), r.mail, "email", r.row + 1, 2, 24);
    return rows;
}

fw::FieldSpec customerAddress(const fw::DocumentFields& f, const QString& name, int row, int width) {
    fw::FieldSpec a = f.text(name, QStringLiteral("客戶地址"), "addressc", row, 0, width);
    a.span = 2;
    a.button = {.name = "Addrbtn1",
                .caption = "...",
                .tip = QStringLiteral("按此鈕將出現地址輸入法"),
                .picker = "getaddr",
                .inputOnly = true};
    return a;
}

QVector<fw::FieldSpec> periodRows(const fw::DocumentFields& f, const PeriodRows& p) {
    // The return boxes come after two rent boxes, or after three when `beside` is given: with text
    // 10 they are Text12 and Text13, or Text13 and Text14. A caller passing `beside` therefore has
    // Text12 free for it.
    const int back = p.text + (p.beside ? 3 : 2);
    QVector<fw::FieldSpec> rows = {
        f.date(textBox(p.text), p.rent + QStringLiteral("日期"), p.dateField, p.row, 0),
        f.clock(textBox(p.text + 1), p.rent + QStringLiteral("時間"), p.timeField, "Timebtn1", p.row, 1)};
    if (p.beside) rows << *p.beside;
    rows << f.date(textBox(back), QStringLiteral("預還日期"), "retdate", p.row + 1, 0)
         << f.clock(textBox(back + 1), QStringLiteral("預還時間"), "rettime", "Timebtn2", p.row + 1, 1);
    return rows;
}

fw::FieldSpec sexOption(const fw::DocumentFields& f, const QString& caption, int row, int column, bool legalPerson) {
    fw::FieldSpec s = f.text("Opkey1", caption, "sex", row, column);
    s.kind = fw::FieldKind::Option;
    s.options = {QStringLiteral("男"), QStringLiteral("女")};
    // Appended last, so 男 and 女 keep their places in the group with or without it.
    if (legalPerson) s.options << QStringLiteral("法人");
    return s;
}

fw::FieldSpec rentTypeList(const fw::DocumentFields& f, int row, int column) {
    fw::FieldSpec s = f.text("Combo1", QStringLiteral("租車類別"), "rentname", row, column);
    s.kind = fw::FieldKind::Combo;
    s.list = {"renttype_v", {"rentname"}, true};
    return s;
}

fw::FieldSpec withDriver(const fw::DocumentFields& f, const QString& name, int row, int column) {
    fw::FieldSpec s = f.text(name, QStringLiteral("代駕駛"), "drimark", row, column);
    s.kind = fw::FieldKind::Check;
    return s;
}

fw::FieldSpec departmentKey(const fw::DocumentFields& f, const QString& name, int row, int column, int width) {
    return f.key(name, QStringLiteral("部門代號"), "deptno", "seekdept", "dept", "deptno", row, column, width);
}

QVector<fw::FieldSpec> departmentRow(const fw::DocumentFields& f, const QString& key, const QString& name, int row, int keyWidth,
                                     int nameWidth) {
    // Both boxes are bound to deptno; the second shows the deptname that dept_v holds for that
    // code.
    return {departmentKey(f, key, row, 0, keyWidth),
            f.name(name, QStringLiteral("部門名稱"), "deptno", {"dept_v", {"deptno", "deptname"}}, row, 1, nameWidth)};
}

fw::FieldSpec vehicleKey(const fw::DocumentFields& f, const QString& name, const QString& caption, int row, int column,
                         int width) {
    return f.key(name, caption, "carno", "seekctmr", "ctmr", "carno", row, column, width);
}

QVector<fw::FieldSpec> staffPair(const fw::DocumentFields& f, const StaffPair& s) {
    fw::FieldSpec key = f.key(s.key, s.codeCaption, s.field, "seeksales", "sales", "salesno", s.row, s.column, s.keyWidth);
    // Set only when there is a condition, so a key without one keeps the properties that f.key
    // gave it.
    if (!s.exitCondition.isEmpty()) key.props.insert("pexitcond", s.exitCondition);
    // Bound to the same s.field as the code box, so the name follows whatever code that field
    // holds.
    return {key,
            f.name(s.name, s.nameCaption, s.field, {"sales_cv", {"salesno", "salesname"}}, s.row, s.column + 1, s.nameWidth)};
}

fw::FieldSpec remarkWithPhrases(const fw::DocumentFields& f, const QString& name, int row, const QString& caption) {
    fw::FieldSpec r = f.text(name, caption, "remark", row, 0);
    r.kind = fw::FieldKind::Input;
    // This assignment replaces the whole property set, so a further property belongs inside these
    // braces or after this line.
    r.props = {{"penablephrase", true}};
    r.span = 3;
    return r;
}

fw::FieldSpec taxOption(const fw::DocumentFields& f, int row, int column) {
    fw::FieldSpec t = f.text("Opkey2", QStringLiteral("加  值  稅"), "taxmark", row, column);
    t.kind = fw::FieldKind::Option;
    // The captions follow the order of the tax kinds: 零稅 stands third, as kZeroRated is 3.
    t.options = {QStringLiteral("三聯"), QStringLiteral("二聯"), QStringLiteral("零稅")};
    return t;
}

}  // namespace zv::reservations
