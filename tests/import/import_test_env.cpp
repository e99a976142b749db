/*
 * Registers a GoogleTest environment that initialises Xerces once before the first test and shuts
 * it down after the last one.
 */
#include "xml/XercesLibrary.h"

#include <gtest/gtest.h>

namespace {

class XercesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(XercesLibrary::initXerces()); }
    void TearDown() override { XercesLibrary::terminateXerces(); }
};

[[maybe_unused]] ::testing::Environment* const xercesEnvironment =
    ::testing::AddGlobalTestEnvironment(new XercesEnvironment);

} // namespace
