#pragma once

// The fixture of the persistence tests that work on files.

#include "Runtime/Objects/Tests/PersistentTestSupport.h"

#include <gtest/gtest.h>

// A fresh path-name manager over a fresh data folder; stand-in objects are deleted afterwards.
class PersistenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.Path().empty());
        AwakeLog().clear();
        m_RuntimeCounter = GetRuntimeInstanceIDCounter();
        m_Manager.reset(new PathNamePersistentManager(0, 2));
    }
    void TearDown() override
    {
        DeleteTestObjects();
        m_Manager.reset();
        SetRuntimeInstanceIDCounterForTests(m_RuntimeCounter);
        LoadingThreadHook().store(nullptr);
    }
    PathNamePersistentManager& PM() { return *m_Manager; }

    TemporaryDataFolder m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    int m_RuntimeCounter = 0;
};
