// User accounts and their rights lines, one line per user and menu function.
#include "rctables.h"

namespace zv::schema::rc {

namespace {
// Wide enough for the text form of a salted crypt(3) hash.
constexpr int kHashWidth = 128;
}  // namespace

TableDef useritem() {
    QVector<FieldDef> f = {
        C("logno", 20),
        C("logid", kHashWidth),
        C("funno", 5),  // pad in characters 1-2, function in 4-5
        C("funname", 30),
    };
    for (int i = 0; i <= 9; ++i) f << L("ok" + QString::number(i));  // the ten rights flags
    f << QVector<FieldDef>{
        C("usright", 10),  // the flags packed, "1" or "0" each
        N("menucol", 2, 0),
        N("menurow", 2, 0),
        C("rem", 25),
    };
    return {"rc", "useritem", f, {}};
}

TableDef usermark() {
    return {"rc",
            "usermark",
            {
                C("logno", 20),  // 使用識別碼, the key
                C("logname", 20),
                C("logid", kHashWidth),  // the password's one-way hash, never the password
                C("deptno", 10),
                C("logname2", 20),
                C("logname3", 20),
                C("logname4", 20),
                C("logname5", 20),
                C("rem", 120),
                C("address", 40),
                C("tel", 15),
                C("flono", 2),
                N("costmark", 1, 0),  // may see costs
                N("umark1", 1, 0),
                N("umark2", 1, 0),
                N("umark3", 1, 0),
            },
            {}};
}

ViewDef usermark_v() { return editView("usermark_v", "usermark", "logno"); }
ViewDef usermark_sv() { return seekView("usermark_sv", "usermark", "logno"); }
ViewDef useritem_v() { return lineView("useritem_v", "useritem", "logno", "usermark_v", {"logno", "funno"}, {"logno", "funno"}); }

}  // namespace zv::schema::rc
