#pragma once
// A started program for a test: its own program folder, the databases open,
// scripted answers for every message, and the environment of start-up.
#include "programfolder.h"
#include "services/interaction.h"
#include "services/runtime.h"

#include <gtest/gtest.h>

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
};

}  // namespace zv::test
