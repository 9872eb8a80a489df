// libFuzzer target for the CUE sheet parser: the sheet's bytes go through decoding,
// parsing, the track times, the text report and the output names of every track. The same
// bytes are also read as a FLAC stream that may carry a sheet in its comments.
#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "cue/CUEFiles.h"
#include "cue/CuePage.h"
#include "cue/EmbeddedCue.h"
#include "util/KW_FileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  {
    QBuffer flac;
    flac.setData(bytes);
    flac.open(QIODevice::ReadOnly);
    QByteArray sheet;
    if (ReadFlacCueSheet(flac, sheet) && sheet.size() > bytes.size()) __builtin_trap();
  }
  TCUE cue;
  // No probe: the parser stays pure, and no file outside the input is touched.
  cue.CueFileName = QStringLiteral("/nonexistent/velmora-fuzz/disc.cue");
  cue.GetInfoFromBytes(bytes);
  if (cue.DiscInfo.TrackCount != cue.DiscInfo.Tracks.size()) __builtin_trap();
  const QStringList report = cue.ReportLines();
  if (report.size() < 11) __builtin_trap();

  // The sheet's first line doubles as a file-name mask.
  const QString mask = cue.slText.value(0);
  for (const TTrackInfo &t : cue.DiscInfo.Tracks) {
    if (t.DurationMsSec < 0) __builtin_trap();
    TCueOutNameInfo info;
    info.No = QString::number(t.No);
    info.Tracks = QString::number(cue.DiscInfo.TrackCount);
    info.Album = cue.DiscInfo.Title;
    info.Title = t.Title;
    info.AlbumArtist = cue.DiscInfo.Performer;
    info.Artist = t.Performer;
    info.Genre = cue.DiscInfo.Rem_Genre;
    info.Year = cue.DiscInfo.Rem_Date;
    info.Comment = cue.DiscInfo.Rem_Comment;
    info.AudioFile = t.FileName;
    const QString name = GetCueOutFileName(info, mask, QStringLiteral(".mp3"), QString());
    // The mask cannot reach outside the audio file's folder: the name is that folder,
    // one "/" and a name without any.
    const QString audioFolder = NormalizeDir(
        t.FileName.left(std::max<qsizetype>(t.FileName.lastIndexOf(QLatin1Char('/')), 0)));
    if (!name.startsWith(audioFolder)) __builtin_trap();
    QString rest = name.mid(audioFolder.size());
    if (!audioFolder.endsWith(QLatin1Char('/'))) {
      if (!rest.startsWith(QLatin1Char('/'))) __builtin_trap();
      rest.remove(0, 1);
    }
    if (rest.contains(QLatin1Char('/'))) __builtin_trap();
  }
  return 0;
}
