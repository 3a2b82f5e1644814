#pragma once
// The tables of database st that the document-save tests and their child program
// use: a customer register, a document with lines and the stock it posts.
#include "services/db/database.h"
#include "services/db/schema.h"

namespace zv::test {

inline const db::DatabaseDef& docsaveTables() {
    using namespace db;
    static const DatabaseDef def{
        "st",
        {{"st", "tctm", {C("ctmno", 10), C("ctmname", 20), C("tel1", 20)}, {}},
         {"st", "tdoc", {C("docno", 10), C("goodno", 10), N("amt", 14, 4), N("imaxno", 5)}, {}},
         {"st",
          "tline",
          {C("docno", 10), I("pkno"), N("line_no", 5, 1), C("item", 10)},
          {{"tlinek", "docno + STR(pkno,5,0)", {"docno", "pkno"}, true}}},
         {"st", "tstock", {C("goodno", 10), N("qty", 14, 4)}, {}}},
        {{"tctm", ViewFamily::Edit, "tctm", {}, ViewRows::KeyEquals, "ctmno", {}, {"ctmno"}, {"ctmno"}, true, {}},
         {"tdoc_v", ViewFamily::Edit, "tdoc", {}, ViewRows::KeyEquals, "docno", {}, {"docno"}, {"docno"}, true, {}},
         {"tline_v",
          ViewFamily::Edit,
          "tline",
          {},
          ViewRows::KeyEquals,
          "docno",
          "tdoc_v",
          {"line_no"},
          {"docno", "pkno"},
          true,
          {}}}};
    return def;
}

// Declares the tables and creates those the databases do not have yet.
inline void useDocsaveTables(db::Database& db) {
    db::Catalog::global().add(docsaveTables());
    db.ensureTables(docsaveTables());
}

}  // namespace zv::test
