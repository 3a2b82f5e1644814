#pragma once
// A small document window for the framework tests: a header with two line tables,
// or (master) the header alone edited as one record.
#include "framework/document/entryform.h"

namespace zv::test {

void declareFrameworkFixture();

class TestWindow : public fw::EntryForm {
public:
    // With server tables (the header's, then each line table's): the same window in
    // the server data mode.
    explicit TestWindow(bool withLines, const QString& name = "tdocwin", const QStringList& serverTables = {});
    fw::CmdMenu* bar;
    fw::FPointer* nav;
    fw::BoundLineEdit* key;
    fw::BoundLineEdit* name;
    fw::ChkBox* flag;
    db::Cursor* hdr;
    db::Cursor* lines = nullptr;
    db::Cursor* lines2 = nullptr;
};

}  // namespace zv::test
