#pragma once
// A started program for a test: its own program folder, the databases open,
// scripted answers for every message, and the environment of start-up. What a
// test registers or changes program-wide is put back after it, so each test
// starts from the same state whatever ran before it in the process.
#include "programfolder.h"
#include "framework/pickers.h"
#include "framework/windowdeclarations.h"
#include "framework/windowregistry.h"
#include "services/interaction.h"
#include "services/runtime.h"

#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPrinter>
#include <QProcessEnvironment>

#include <memory>

namespace zv::test {

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts (again) with init 1, reading the folder's settings file.
    void start();
    QString lastMessage() const;

    QTemporaryDir dir;
    std::shared_ptr<ScriptedInteraction> ui;

private:
    std::shared_ptr<Interaction> previous_;
    // The windows and pickers registered before the test, put back after it: a
    // test that registers or replaces one leaves the next the same registry.
    QHash<QString, fw::WindowFactory> windows_;
    QHash<QString, fw::PickFactory> pickers_;
    fw::WindowDeclarations declarations_;
    // The process environment and the program's printer as the test found them.
    QProcessEnvironment environment_;
    struct PrinterState {
        QPrinter::OutputFormat format;
        QString file;
        QPageLayout layout;
        int copies;
        bool fullPage;
    } printer_;
};

}  // namespace zv::test
