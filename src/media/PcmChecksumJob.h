#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "cue/RipChecksums.h"

class QProcess;

// One ffmpeg decoding an audio file once, start to end, to CD audio (16-bit stereo at
// 44 100 Hz on its standard output), while the checksums of the whole file and of any
// number of stretches of it (the tracks of a disc image) are computed from the stream.
// Runs in the event loop (QProcess signals); abortable.

enum class TPcmDecodeError {
  None,
  CannotStart,  // ffmpeg could not be started: Detail holds the system's words
  Failed,       // ffmpeg ended with an error (ExitCode): Detail holds its last error lines
  NoAudio,      // ffmpeg ended well but gave no sample: the file holds no audio
  Aborted,      // Abort() was called
};

struct TPcmDecodeResult {
  TPcmDecodeError Error = TPcmDecodeError::None;
  QString Detail;
  int ExitCode = 0;
  // The whole decoded stream, and each stretch asked for (in the order given).
  TPcmChecksums Whole;  // samples and CRCs only
  QList<TPcmChecksums> Ranges;
  // False for a stretch the stream did not reach to its end (a sheet longer than its image).
  QList<bool> RangeComplete;
  // Lines ffmpeg printed at error level while it went on (a damaged source): the checksums
  // are then of what it could decode.
  QStringList DecodeErrors;
  // The input's first audio stream as ffmpeg described it: "flac", 44100, 2, "s16".
  QString SourceCodec;
  int SourceSampleRate = 0;
  int SourceChannels = 0;
  QString SourceSampleFormat;
  // The sampling rate of the decoded stream: 44 100 Hz, or the source's own (KeepSourceRate).
  int SampleRate = 44100;

  bool Ok() const { return Error == TPcmDecodeError::None; }
  // The source is CD audio itself (16-bit stereo at 44 100 Hz): nothing was converted on
  // the way, so checksums of rippers and AccurateRip apply to it.
  bool SourceIsCdAudio() const;
};

// Why a decode failed, naming `file`, for the error log and the status; empty when it did not.
QString PcmDecodeErrorText(const TPcmDecodeResult &result, const QString &file);

class TPcmChecksumJob : public QObject {
  Q_OBJECT

 public:
  explicit TPcmChecksumJob(const QString &ffmpeg, QObject *parent = nullptr);
  // A running ffmpeg is ended quietly: no signal comes from the destructor.
  ~TPcmChecksumJob() override;

  // Starts decoding `file` (`ranges`: stretches in samples from its start). `expectedSamples`
  // (when known) scales the progress; otherwise the length ffmpeg reports is used. Returns
  // at once; finished() follows exactly once, also when ffmpeg cannot be started. False
  // (and nothing happens) while a decode is running.
  bool Start(const QString &file, const QList<TPcmRange> &ranges = {}, qint64 expectedSamples = 0);
  // Decodes at the source's own sampling rate (still 16-bit stereo) from the next Start()
  // on: the stream then holds the very samples an output at that rate is cut from. The
  // stretches are still given in samples at 44 100 Hz (CD frames x 588) and are laid out at
  // the source's rate once ffmpeg has named it.
  void SetKeepSourceRate(bool keep) { fKeepRate = keep; }
  // Ends the decode; finished() follows with TPcmDecodeError::Aborted.
  void Abort();
  bool IsRunning() const { return fProcess != nullptr; }
  // The last decode's outcome, complete once finished() has come.
  const TPcmDecodeResult &Result() const { return fResult; }
  // The checksums so far, while it runs: a stretch the stream has passed is complete
  // (RangeComplete) before the decode ends. Empty until the first sample came.
  const TImageChecksums &Checksums() const { return fChecksums; }
  // The arguments ffmpeg is given for `file`.
  static QStringList Arguments(const QString &file, bool keepSourceRate = false);

 Q_SIGNALS:
  // Samples decoded so far, of `expectedSamples` (0 when unknown).
  void progress(qint64 samples, qint64 expectedSamples);
  void finished();

 private:
  void ReadOutput();
  // Lays the stretches out at the stream's rate (once, before the first sample is fed).
  void LayOutRanges();
  void ReadErrors(bool flush);
  void TakeErrorLine(const QString &line);
  void Finish(TPcmDecodeError error, const QString &detail, int exitCode);
  void StopProcess();

  QString fFFmpeg;
  QProcess *fProcess = nullptr;
  TImageChecksums fChecksums;
  QList<TPcmRange> fRanges;  // at 44 100 Hz, as given
  bool fKeepRate = false;
  bool fLaidOut = false;
  TPcmDecodeResult fResult;
  qint64 fExpected = 0;
  QByteArray fErrorBuffer;
  QStringList fLastErrors;
  bool fAborting = false;
  bool fDone = true;
};
