#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "media/VideoFileInfo.h"

class QWidget;
class TMediaProbe;

// A probe that a window starts (file information, the preview's start, the CUE page's audio
// file): it runs beside the event loop, so the window stays responsive, and the busy cursor
// shows while it runs. `done` gets the result; a new Start gives up the probe that runs, and
// so does deleting this object. When ffmpeg cannot be started, `owner` says why.
class TWindowProbe : public QObject {
  Q_OBJECT
 public:
  explicit TWindowProbe(QWidget *owner);
  ~TWindowProbe() override;

  using TDone = std::function<void(const TVideoFileInfo &info)>;
  void Start(const QString &fileName, const QString &ffmpegPath, TDone done);
  void Cancel();
  bool IsRunning() const;
  TMediaProbe *Probe() const { return fProbe; }

 private:
  void SetBusy(bool busy);
  QWidget *fOwner;
  TMediaProbe *fProbe;
  TDone fDone;
  bool fBusy = false;
};
