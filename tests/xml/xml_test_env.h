#pragma once

#include <gtest/gtest.h>

/// Initialises the XML library once for a test executable.
class XercesTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};
