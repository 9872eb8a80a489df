#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/gui/Application.h"

int main(int argc, char **argv) {
  testsupport::PrepareEnvironment();
  TVelmoraApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
