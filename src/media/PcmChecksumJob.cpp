#include "media/PcmChecksumJob.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "media/FFmpegProbe.h"
#include "platform/Platform.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"

namespace {

// Error lines kept for the message of a failed decode, and for a damaged source.
constexpr int kDetailLines = 3;
constexpr int kMaxDecodeErrors = 50;

// ffmpeg prints with "-loglevel level+info": "[flac @ 0x5581] [error] message". The bracketed
// context and level are dropped from what is kept.
QString Message(const QString &line) {
  static const QRegularExpression prefix(QStringLiteral("^(\\[[^\\]]*\\]\\s*)+"));
  return line.mid(prefix.match(line).capturedLength()).trimmed();
}

bool IsErrorLine(const QString &line) {
  return line.contains(QLatin1String("[error]")) || line.contains(QLatin1String("[fatal]")) ||
         line.contains(QLatin1String("[panic]"));
}

int ChannelCount(const QString &layout) {
  const QString l = layout.trimmed();
  if (l == QLatin1String("mono")) return 1;
  if (l == QLatin1String("stereo")) return 2;
  static const QRegularExpression count(QStringLiteral("^(\\d+) channels"));
  const QRegularExpressionMatch m = count.match(l);
  if (m.hasMatch()) return m.captured(1).toInt();
  static const QRegularExpression xy(QStringLiteral("^(\\d)\\.(\\d)"));
  const QRegularExpressionMatch n = xy.match(l);
  if (n.hasMatch()) return n.captured(1).toInt() + n.captured(2).toInt();
  return 0;
}

}  // namespace

bool TPcmDecodeResult::SourceIsCdAudio() const {
  return SourceSampleRate == 44100 && SourceChannels == 2 &&
         (SourceSampleFormat == QLatin1String("s16") ||
          SourceSampleFormat == QLatin1String("s16p"));
}

QString PcmDecodeErrorText(const TPcmDecodeResult &result, const QString &file) {
  const TMainModuleStrings &m = CurrentAppStrings().Main;
  switch (result.Error) {
    case TPcmDecodeError::None:
      return {};
    case TPcmDecodeError::CannotStart:
      return FormatLangStr(m.VerifyCannotStart, file, result.Detail);
    case TPcmDecodeError::Failed:
      return FormatLangStr(m.VerifyDecodeFailed, file,
                           result.Detail.isEmpty()
                               ? QStringLiteral("ffmpeg %1").arg(result.ExitCode)
                               : result.Detail);
    case TPcmDecodeError::NoAudio:
      return FormatLangStr(m.VerifyNoAudio, file);
    case TPcmDecodeError::Aborted:
      return FormatLangStr(m.VerifyAborted, file);
  }
  return {};
}

TPcmChecksumJob::TPcmChecksumJob(const QString &ffmpeg, QObject *parent)
    : QObject(parent), fFFmpeg(ffmpeg) {}

TPcmChecksumJob::~TPcmChecksumJob() { StopProcess(); }

QStringList TPcmChecksumJob::Arguments(const QString &file, bool keepSourceRate) {
  // "file:" keeps a name that looks like a protocol ("pipe:", "http:") a file name.
  QStringList args{QStringLiteral("-hide_banner"),
                   QStringLiteral("-nostdin"),
                   QStringLiteral("-nostats"),
                   QStringLiteral("-loglevel"),
                   QStringLiteral("level+info"),
                   QStringLiteral("-i"),
                   QStringLiteral("file:") + QFileInfo(file).absoluteFilePath(),
                   QStringLiteral("-map"),
                   QStringLiteral("0:a:0"),
                   QStringLiteral("-f"),
                   QStringLiteral("s16le"),
                   QStringLiteral("-c:a"),
                   QStringLiteral("pcm_s16le"),
                   QStringLiteral("-ac"),
                   QStringLiteral("2")};
  if (!keepSourceRate) args << QStringLiteral("-ar") << QStringLiteral("44100");
  return args << QStringLiteral("pipe:1");
}

bool TPcmChecksumJob::Start(const QString &file, const QList<TPcmRange> &ranges,
                            qint64 expectedSamples) {
  if (fProcess) return false;
  fResult = TPcmDecodeResult();
  fRanges = ranges;
  fLaidOut = false;
  fChecksums = TImageChecksums();
  fExpected = expectedSamples;
  fErrorBuffer.clear();
  fLastErrors.clear();
  fAborting = false;
  fDone = false;

  fProcess = new QProcess(this);
  fProcess->setProgram(fFFmpeg);
  fProcess->setArguments(Arguments(file, fKeepRate));
  fProcess->setProcessChannelMode(QProcess::SeparateChannels);
  platform::MakeChildDieWithParent(*fProcess);
  connect(fProcess, &QProcess::readyReadStandardOutput, this, &TPcmChecksumJob::ReadOutput);
  connect(fProcess, &QProcess::readyReadStandardError, this, [this] { ReadErrors(false); });
  connect(fProcess, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    ReadOutput();
    ReadErrors(true);
    if (fAborting) {
      Finish(TPcmDecodeError::Aborted, QString(), code);
    } else if (status == QProcess::CrashExit || code != 0) {
      // Killed by a signal: the shell's convention, never 0.
      const int exitCode = status == QProcess::CrashExit ? 128 + (code > 0 ? code : 1) : code;
      Finish(TPcmDecodeError::Failed, fLastErrors.join(QStringLiteral("; ")), exitCode);
    } else if (fChecksums.Samples() == 0) {
      Finish(TPcmDecodeError::NoAudio, fLastErrors.join(QStringLiteral("; ")), 0);
    } else {
      Finish(TPcmDecodeError::None, QString(), 0);
    }
  });
  connect(fProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart)
      Finish(TPcmDecodeError::CannotStart, fProcess->errorString(), 0);
  });
  fProcess->start(QIODevice::ReadOnly);
  return true;
}

void TPcmChecksumJob::Abort() {
  if (!fProcess || fDone) return;
  fAborting = true;
  fProcess->kill();
}

void TPcmChecksumJob::LayOutRanges() {
  if (fLaidOut) return;
  fLaidOut = true;
  int rate = 44100;
  if (fKeepRate) {
    // ffmpeg describes its input before it writes a sample: what it said is read first.
    ReadErrors(false);
    if (fResult.SourceSampleRate > 0) rate = fResult.SourceSampleRate;
  }
  fResult.SampleRate = rate;
  QList<TPcmRange> ranges = fRanges;
  if (rate != 44100) {
    if (fExpected > 0) fExpected = qRound64(double(fExpected) * rate / 44100.0);
    auto scale = [rate](qint64 at) { return at <= 0 ? at : qRound64(double(at) * rate / 44100.0); };
    for (TPcmRange &r : ranges) {
      r.Start = scale(r.Start);
      r.End = scale(r.End);
    }
  }
  fChecksums = TImageChecksums(ranges);
}

void TPcmChecksumJob::ReadOutput() {
  if (!fProcess) return;
  const QByteArray bytes = fProcess->readAllStandardOutput();
  if (bytes.isEmpty()) return;
  LayOutRanges();
  fChecksums.Feed(bytes.constData(), bytes.size());
  Q_EMIT progress(fChecksums.Samples(), fExpected);
}

void TPcmChecksumJob::ReadErrors(bool flush) {
  if (!fProcess) return;
  fErrorBuffer += fProcess->readAllStandardError();
  for (;;) {
    qsizetype end = -1;
    for (qsizetype i = 0; i < fErrorBuffer.size(); ++i)
      if (fErrorBuffer.at(i) == '\n' || fErrorBuffer.at(i) == '\r') {
        end = i;
        break;
      }
    if (end < 0) break;
    const QString line = QString::fromUtf8(fErrorBuffer.left(end));
    fErrorBuffer.remove(0, end + 1);
    if (!line.trimmed().isEmpty()) TakeErrorLine(line);
  }
  if (flush && !fErrorBuffer.trimmed().isEmpty()) {
    TakeErrorLine(QString::fromUtf8(fErrorBuffer));
    fErrorBuffer.clear();
  }
}

void TPcmChecksumJob::TakeErrorLine(const QString &line) {
  const QString message = Message(line);
  if (IsErrorLine(line)) {
    fLastErrors.append(message);
    if (fLastErrors.size() > kDetailLines) fLastErrors.removeFirst();
    if (fResult.DecodeErrors.size() < kMaxDecodeErrors) fResult.DecodeErrors.append(message);
    return;
  }
  // The input's description comes before "Output #0"; its first audio stream is the one
  // decoded ("-map 0:a:0").
  static const QRegularExpression stream(QStringLiteral(
      "^Stream #0:\\d+.*?: Audio: ([^,\\s]+)[^,]*, (\\d+) Hz, ([^,]+), ([^,\\s(]+)"));
  static const QRegularExpression duration(QStringLiteral("^Duration: (\\d+:\\d+:\\d+\\.\\d+)"));
  QRegularExpressionMatch m;
  if (fResult.SourceSampleRate == 0 && (m = stream.match(message)).hasMatch()) {
    fResult.SourceCodec = m.captured(1);
    fResult.SourceSampleRate = m.captured(2).toInt();
    fResult.SourceChannels = ChannelCount(m.captured(3));
    fResult.SourceSampleFormat = m.captured(4);
  } else if (fExpected == 0 && (m = duration.match(message)).hasMatch()) {
    fExpected = qRound64(TimeStrToSeconds(m.captured(1)) * fResult.SampleRate);
  }
}

void TPcmChecksumJob::Finish(TPcmDecodeError error, const QString &detail, int exitCode) {
  if (fDone) return;
  fDone = true;
  LayOutRanges();
  fResult.Error = error;
  fResult.Detail = detail;
  fResult.ExitCode = exitCode;
  fResult.Whole = fChecksums.Whole();
  fResult.Ranges.clear();
  fResult.RangeComplete.clear();
  for (int i = 0; i < fChecksums.RangeCount(); ++i) {
    fResult.Ranges.append(fChecksums.Range(i));
    fResult.RangeComplete.append(error == TPcmDecodeError::None && fChecksums.RangeComplete(i));
  }
  // The process object goes once its own signal has returned; finished() comes from the
  // event loop, so also a start that fails inside Start() is told after Start() returns.
  if (fProcess) {
    fProcess->disconnect(this);
    fProcess->deleteLater();
    fProcess = nullptr;
  }
  QMetaObject::invokeMethod(
      this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection);
}

void TPcmChecksumJob::StopProcess() {
  if (!fProcess) return;
  fProcess->disconnect(this);
  if (fProcess->state() != QProcess::NotRunning) {
    fProcess->kill();
    fProcess->waitForFinished(5000);
  }
  delete fProcess;
  fProcess = nullptr;
}
