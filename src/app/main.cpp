#include <QByteArray>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "app/PROCS.h"
#include "app/gui/Application.h"
#include "platform/Platform.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "ui/gui/Dialogs.h"

namespace {

// Arguments as the bytes they are (DecodeArgument), without the program name.
QStringList ArgumentsOf(int argc, char **argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(DecodeArgument(QByteArray(argv[i])));
  return args;
}

// --help and --version print and end the program before any window or display is needed.
int PrintInfo(TInfoRequest request) {
  QString text;
  if (request == TInfoRequest::Help) {
    text = FormatLangStr(CurrentAppStrings().Main.CommandLineHelp);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  } else {
    text = QStringLiteral("Velmora " VELMORA_VERSION);
  }
  std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  platform::EnsureUtf8Locale();

  const QStringList given = ArgumentsOf(argc, argv);
  const TInfoRequest info = InfoRequestOf(given);
  if (info != TInfoRequest::None) return PrintInfo(info);

  // Unattended conversions also run on machines without a screen.
  const bool headless = WantsAutoConvert(given) && !platform::HasDisplay();
  if (headless) qputenv("QT_QPA_PLATFORM", "offscreen");

  TVelmoraApplication app(argc, argv);
  if (headless) SetDialogService(MakeHeadlessDialogService());
  // Read again: the application object has taken Qt's own options (-platform, -style ...)
  // out of argv, and they are not files to add.
  return RunVelmora(ArgumentsOf(argc, argv), headless);
}
