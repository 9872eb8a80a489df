#include "conversion/JobConsole.h"

#include <cerrno>
#include <cmath>

#include "util/TimeStrings.h"

namespace {

bool IsWriteErrorLine(const QString &line) {
  return line.contains(QLatin1String("Error writing trailer")) ||
         line.contains(QLatin1String("No space left on device")) ||
         line.contains(QLatin1String("Disk quota exceeded")) ||
         line.contains(QLatin1String("Error closing file")) ||
         line.contains(QLatin1String("Error muxing a packet")) ||
         line.startsWith(QLatin1String("av_interleaved_write_frame():"));
}

bool IsDecodeErrorLine(const QString &line) {
  return line.contains(QLatin1String("Error while decoding stream")) ||
         line.contains(QLatin1String("Error decoding frame"));
}

// "  Duration: 00:03:25.45, start: 0.000000, bitrate: 910 kb/s" of the first input.
qint64 DurationLineMs(const QString &line) {
  const QString t = line.trimmed();
  if (!t.startsWith(QLatin1String("Duration:"))) return -2;
  const QString value = t.mid(9).section(QLatin1Char(','), 0, 0).trimmed();
  if (!value.contains(QLatin1Char(':'))) return -1;  // "N/A"
  return static_cast<qint64>(std::llround(TimeStrToSeconds(value) * 1000.0));
}

}  // namespace

void TJobConsole::Trim() {
  // The head: what ffmpeg says first (inputs, outputs, the first errors).
  qsizetype head = 0, headChars = 0;
  while (head < KeptHeadLines && head + 1 < fLines.size() &&
         headChars + fLines.at(head).size() <= MaxKeptChars / 4)
    headChars += fLines.at(head++).size();
  // Drop from after the head until three quarters of either bound are left, so trimming
  // happens seldom; the newest line always stays.
  qsizetype end = head, lines = fLines.size(), chars = fKeptChars;
  while (end + 1 < fLines.size() &&
         (lines > MaxKeptLines * 3 / 4 || chars > MaxKeptChars * 3 / 4)) {
    chars -= fLines.at(end++).size();
    --lines;
  }
  fLines.remove(head, end - head);
  fKeptChars = chars;
}

bool TJobConsole::TakeLine(const QByteArray &bytes, bool newEntry) {
  // Console tools write in the locale's encoding (UTF-8 here).
  const QString line = QString::fromLocal8Bit(bytes);
  if (!newEntry && !fLines.isEmpty()) fKeptChars -= fLines.constLast().size();
  ApplyConsoleLine(fLines, line, newEntry);
  fKeptChars += fLines.constLast().size();
  if (fLines.size() > MaxKeptLines || fKeptChars > MaxKeptChars) Trim();

  if (!fOutputSeen) {
    if (line.startsWith(QLatin1String("Output #"))) {
      fOutputSeen = true;
    } else if (fInputDurationMs == -1) {
      const qint64 d = DurationLineMs(line);
      if (d >= 0) fInputDurationMs = d;
    }
  }
  if (IsWriteErrorLine(line)) {
    fWriteError = true;
    // ffmpeg prints the system's text (strerror) of the cause after the file name.
    if (fWriteErrorCause == 0) {
      if (line.contains(QLatin1String("No space left on device")))
        fWriteErrorCause = ENOSPC;
      else if (line.contains(QLatin1String("Disk quota exceeded")))
        fWriteErrorCause = EDQUOT;
      else if (line.contains(QLatin1String("Read-only file system")))
        fWriteErrorCause = EROFS;
    }
  }
  if (IsDecodeErrorLine(line)) fDecodeErrors = true;
  if (line.startsWith(QLatin1String("Output file is empty, nothing was encoded")))
    fEmptyOutput = true;

  if (!fProgress.Feed(line)) return false;
  const TProgressValues &v = fProgress.Values();
  if (v.bTime && v.Time.contains(QLatin1Char(':')))
    fDecodedMs = static_cast<qint64>(std::llround(TimeStrToSeconds(v.Time) * 1000.0));
  return true;
}

bool TJobConsole::Feed(const QByteArray &bytes) {
  bool changed = false;
  fSplitter.Feed(bytes.constData(), bytes.size(), [&](const QByteArray &line, bool newEntry) {
    changed = TakeLine(line, newEntry) || changed;
  });
  return changed;
}

bool TJobConsole::Finish() {
  bool changed = false;
  fSplitter.Finish(
      [&](const QByteArray &line, bool newEntry) { changed = TakeLine(line, newEntry); });
  return changed;
}

bool IsClearlyShort(qint64 decodedMs, qint64 expectedMs) {
  if (expectedMs <= 0 || decodedMs < 0) return false;
  const qint64 missing = expectedMs - decodedMs;
  return missing > 1000 && missing * 50 > expectedMs;
}

TJobVerdict JudgeConversion(const TJobFacts &f) {
  if (f.Aborted) return TJobVerdict::Aborted;
  if (f.ExitCode != 0) return TJobVerdict::ExitCode;
  if (f.WriteError) return TJobVerdict::WriteError;
  if (f.EmptyOutput || f.TempSize <= 0 || f.DecodedMs == 0) return TJobVerdict::NoAudio;
  // A tool that ends with 0 without a single progress line (a wrapper, a broken build named
  // as ffmpeg) may have written anything: only ffmpeg's own word counts as audio written.
  // Real ffmpeg prints one for every conversion that wrote audio; an input of unknown length
  // is expected to hold some as well.
  if (f.DecodedMs < 0 && f.ExpectedMs != 0) return TJobVerdict::NoProgress;
  if (f.DecodeErrors) return TJobVerdict::DecodeErrors;
  if (IsClearlyShort(f.DecodedMs, f.ExpectedMs)) return TJobVerdict::ShortOutput;
  return TJobVerdict::Ok;
}
