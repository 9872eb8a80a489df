#include <QStringList>
#include <cstdlib>

#include "app/gui/Application.h"
#include "ui/gui/Dialogs.h"
#include "platform/Platform.h"

int main(int argc, char **argv) {
  platform::EnsureUtf8Locale();

  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));

  // Unattended conversions also run on machines without a screen.
  const bool headless = WantsAutoConvert(args) && !platform::HasDisplay();
  if (headless) qputenv("QT_QPA_PLATFORM", "offscreen");

  TVelmoraApplication app(argc, argv);
  if (headless) SetDialogService(MakeHeadlessDialogService());
  return RunVelmora(args, headless);
}
