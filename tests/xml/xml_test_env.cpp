/*
 * Starts Xerces before the tests and ends it after them; googletest takes ownership of the
 * registered environment.
 */
#include "xml_test_env.h"

#include "xml/XercesLibrary.h"

void XercesTestEnvironment::SetUp() {
    ASSERT_TRUE(XercesLibrary::initXerces());
}
void XercesTestEnvironment::TearDown() {
    XercesLibrary::terminateXerces();
}

namespace {
[[maybe_unused]] ::testing::Environment* const xercesEnvironment =
    ::testing::AddGlobalTestEnvironment(new XercesTestEnvironment);
}
