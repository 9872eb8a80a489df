#include <QCoreApplication>
#include <QStringList>

#include "app/gui/Application.h"
#include "conversion/Unattended.h"
#include "platform/Platform.h"
#include "platform/net/NetFetcher.h"
#include "settings/PROCS.h"

int main(int argc, char **argv) {
  platform::EnsureUtf8Locale();

  const QStringList given = ArgumentsOf(argc, argv);
  const TInfoRequest info = InfoRequestOf(given);
  if (info != TInfoRequest::None) return PrintInfo(info, QStringLiteral(VELMORA_VERSION));

  // An unattended conversion on a machine without a screen, and the plan of a run, build no
  // window: the run of the command-line program.
  if ((WantsAutoConvert(given) && !platform::HasDisplay()) || WantsPlan(given)) {
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velmora"));
    TNetFetcher network;
    return RunUnattended(ArgumentsOf(argc, argv), &network);
  }

  TVelmoraApplication app(argc, argv);
  // Read again: the application object has taken Qt's own options (-platform, -style ...)
  // out of argv, and they are not files to add.
  TNetFetcher network;
  return RunVelmora(ArgumentsOf(argc, argv), &network);
}
