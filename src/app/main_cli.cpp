// velmora-cli: Velmora's command line without any window, for servers, containers and job
// schedulers. It takes the same arguments as velmora and runs the same unattended run as
// velmora does without a display; it is linked with the core library only.

#include <QCoreApplication>
#include <QStringList>

#include "conversion/Unattended.h"
#include "platform/Platform.h"
#include "platform/net/NetFetcher.h"
#include "settings/PROCS.h"

int main(int argc, char **argv) {
  platform::EnsureUtf8Locale();

  const QStringList given = ArgumentsOf(argc, argv);
  const TInfoRequest info = InfoRequestOf(given);
  if (info != TInfoRequest::None) return PrintInfo(info, QStringLiteral(VELMORA_VERSION));

  QCoreApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Velmora"));
  // The network, for the AccurateRip lookup of a split (asked only when allowed).
  TNetFetcher network;
  return RunUnattended(ArgumentsOf(argc, argv), &network);
}
