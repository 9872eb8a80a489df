#include "media/gui/WindowProbe.h"

#include <QApplication>
#include <QWidget>

#include "media/MediaProbe.h"
#include "ui/gui/Dialogs.h"

TWindowProbe::TWindowProbe(QWidget *owner)
    : QObject(owner), fOwner(owner), fProbe(new TMediaProbe(this)) {
  connect(fProbe, &TMediaProbe::finished, this, [this](const TVideoFileInfo &info) {
    SetBusy(false);
    // The handler may start the next probe.
    const TDone done = std::move(fDone);
    fDone = nullptr;
    if (done) done(info);
  });
  connect(fProbe, &TMediaProbe::failedToStart, this, [this](int, const QString &message) {
    SetBusy(false);
    fDone = nullptr;
    ShowWarning(fOwner, message);
  });
}

TWindowProbe::~TWindowProbe() { SetBusy(false); }

void TWindowProbe::Start(const QString &fileName, const QString &ffmpegPath, TDone done) {
  fDone = std::move(done);
  SetBusy(true);
  fProbe->Start(fileName, ffmpegPath);
}

void TWindowProbe::Cancel() {
  fProbe->Cancel();
  fDone = nullptr;
  SetBusy(false);
}

bool TWindowProbe::IsRunning() const { return fProbe->IsRunning(); }

void TWindowProbe::SetBusy(bool busy) {
  if (busy == fBusy) return;
  fBusy = busy;
  // The arrow with the busy sign: the window can still be used meanwhile.
  if (busy)
    QApplication::setOverrideCursor(Qt::BusyCursor);
  else
    QApplication::restoreOverrideCursor();
}
