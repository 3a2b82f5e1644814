#pragma once
// A started program for a test: its own program folder, the databases open,
// scripted answers for every message, and the environment of start-up. What a
// test registers or changes program-wide is put back after it, so each test
// starts from the same state whatever ran before it in the process.
#include "programfolder.h"
#include "ui/interaction.h"
#include "services/runtime.h"

#include <gtest/gtest.h>

#include <memory>

namespace zv::test {

class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest();
    ~RuntimeTest() override;
    void SetUp() override;
    void TearDown() override;
    // Starts (again) with init 1, reading the folder's settings file.
    void start();
    QString lastMessage() const;

    QTemporaryDir dir;
    std::shared_ptr<ScriptedInteraction> ui;

private:
    std::shared_ptr<Interaction> previous_;
    // What the test may change program-wide, as it found it; put back after it.
    struct ProgramState;
    std::unique_ptr<ProgramState> before_;
};

}  // namespace zv::test
