#pragma once

#include <QObject>
#include <QString>

#include "conversion/ConversionJob.h"

// A check every output of a run goes through before it is placed: the proof of a CUE split.
// The engine tells it when a job's output has been written, holds the job back (as a job
// waits for an earlier one) until the check can judge it, and takes the verdict in the step
// that tags and places the output, so an output that fails is never placed. The check may
// run children of its own (a decode of the image); they count toward the engine's parallel
// children. Core code: no window.
class TOutputCheck : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~TOutputCheck() override = default;

  // Children of its own that run now.
  virtual int RunningChildren() const = 0;
  // Job `job` (an index into the engine's jobs) has written its output `file` (a temporary
  // name) and ended well.
  virtual void OutputWritten(int job, const QString &file) = 0;
  // Whether the verdict on the job's output can be given now.
  virtual bool CanJudge(int job) const = 0;
  // The verdict on the job's output `file`; asked once, when CanJudge() said yes (or the
  // run was aborted meanwhile: then it is not asked).
  virtual TOutputVerdict Judge(int job, const QString &file) = 0;
  // The run is aborted: its children end; nothing is waited for any more.
  virtual void Abort() = 0;

 Q_SIGNALS:
  // A job may be judged now that could not be before, or a child of its own ended.
  void changed();
};
