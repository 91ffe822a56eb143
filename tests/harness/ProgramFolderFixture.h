// The base of the fixtures that test without the window fixture: a fresh seeded program folder
// made the program's, the shared records reset by the program's own reset (no user signed in,
// no paper current), and a connection of the test's own to arrange rows and read back what an
// operation wrote. Teardown leaves the clock and the shared records as start-up does.
#pragma once

#include "TestRows.h"

#include "TempProgramFolder.h"
#include "core/Clock.h"
#include "core/KvoMain.h"

#include <gtest/gtest.h>

class ProgramFolderFixture : public ::testing::Test, protected TestRows {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.ok());
        KvoMain::SetProgramFolder(m_folder.path());
        KvoMain::ResetSharedState();
        ASSERT_TRUE(m_db.open(m_folder.databaseFile(), TempProgramFolder::key())) << m_db.lastError().toStdString();
    }
    void TearDown() override {
        Clock::reset();
        KvoMain::ResetSharedState();
    }

    TempProgramFolder m_folder;
};
