#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryFile>

#include "TestSupport.h"
#include "app/gui/Application.h"

int main(int argc, char **argv) {
  testsupport::PrepareEnvironment();
  // The offscreen platform's own screen is 800x600, smaller than the screens the windows are
  // made for: the window tests run on one screen of 1920x1080 at 96 dpi.
  QTemporaryFile screens;
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {
    screens.write(
        R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
        R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
  }
  TVelmoraApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
