// libFuzzer target for the ffmpeg probe parser: the input is the console output of
// "ffmpeg -i FILE", split into lines exactly as the console runner splits a child's output.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "media/FFmpegProbe.h"
#include "process/ConRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QStringList lines;
  TConsoleLineSplitter splitter;
  auto emit = [&lines](const QByteArray &line, bool newEntry) {
    ApplyConsoleLine(lines, QString::fromLocal8Bit(line), newEntry);
  };
  splitter.Feed(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size), emit);
  splitter.Finish(emit);

  TVideoFileInfo vfi;
  ParseProbeLines(lines, vfi);
  // At most 63 stream lines are kept, and the last slot stays empty.
  if (vfi.StreamsStr[MaxStreamLines - 1].StreamExists) __builtin_trap();
  if (vfi.NumberOfAudioStreams > MaxStreamLines - 1) __builtin_trap();
  if (vfi.NumberOfVideoStreams > MaxStreamLines - 1) __builtin_trap();
  if (std::isnan(vfi.Duration)) __builtin_trap();
  for (const TAudioStreamInfo &a : vfi.AudioStreams)
    if (!a.Exists && (a.SamplingRate != 0 || a.Channels != 0)) __builtin_trap();

  for (const QString &line : lines) {
    const double seconds = TimeStrToSeconds(line);
    if (std::isnan(seconds)) __builtin_trap();
  }
  return 0;
}
