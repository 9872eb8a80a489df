/*
 * Runs the linked gtest tests under a windowless QCoreApplication, after preparing the
 * environment.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "TestSupport.h"

int main(int argc, char **argv) {
  testsupport::PrepareEnvironment();
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
