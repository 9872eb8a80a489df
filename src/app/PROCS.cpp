#include "app/PROCS.h"

#include <QFileInfo>
#include <algorithm>

#include "util/KW_FileSystem.h"

namespace {
bool IsFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }
}  // namespace

void ParseRunParams(const QStringList &args, TAppParams &P, const TRunParamsActions &actions) {
  TRunParams &R = P.RunParams;
  // -CUE, wherever it stands: audio files named on the line are disc images whose CUE sheet
  // is stored inside them; they open on the CUE page instead of going into the list.
  const bool cueImages = std::any_of(args.cbegin(), args.cend(), [](const QString &a) {
    return a.trimmed().compare(QLatin1String("-CUE"), Qt::CaseInsensitive) == 0;
  });
  for (const QString &arg : args) {
    const QString A = arg.trimmed();
    const QString U = A.toUpper();
    auto valueAfter = [&](const QString &prefix) {
      return A.mid(prefix.size()).remove(QLatin1Char('"'));
    };
    auto starts = [&](const char *prefix) { return U.startsWith(QLatin1String(prefix)); };
    auto is = [&](std::initializer_list<const char *> names) {
      for (const char *n : names)
        if (U == QLatin1String(n)) return true;
      return false;
    };

    if (starts("-FFMPEG=")) {
      const QString v = valueAfter(QStringLiteral("-FFMPEG="));
      if (IsFile(v)) P.ffmpeg = v;
    } else if (starts("-FFPLAY=")) {
      const QString v = valueAfter(QStringLiteral("-FFPLAY="));
      if (IsFile(v)) P.ffplay = v;
    } else if (starts("-MEDIAINFO=")) {
      const QString v = valueAfter(QStringLiteral("-MEDIAINFO="));
      if (IsFile(v)) P.MediaInfoDll = v;
    } else if (starts("-TOOLS=")) {
      const QString v = NormalizeDir(valueAfter(QStringLiteral("-TOOLS=")));
      if (DirExists(v)) {
        P.ToolsDir = v;
        if (IsFile(FFmpegInTools(v))) P.ffmpeg = FFmpegInTools(v);
        if (IsFile(FFplayInTools(v))) P.ffplay = FFplayInTools(v);
        if (IsFile(MediaInfoInTools(v))) P.MediaInfoDll = MediaInfoInTools(v);
      }
    } else if (U == QLatin1String("-AUTOCONVERT")) {
      R.bAutoConvert = true;
    } else if (U == QLatin1String("-AUTOCLOSE")) {
      R.bAutoClose = true;
    } else if (starts("-PROFILE=")) {
      QString v = valueAfter(QStringLiteral("-PROFILE="));
      if (v.toUpper() == QLatin1String("DEFAULT")) {
        if (actions.SetDefaultEncoderSettings) actions.SetDefaultEncoderSettings();
      } else {
        if (QFileInfo(v).suffix().toUpper() != QLatin1String("INI")) v += QStringLiteral(".ini");
        const bool hasFolder = v.contains(QLatin1Char('/'));
        if (!IsFile(v) && !hasFolder) v = P.ProfilesDir + QLatin1Char('/') + v;
        if (IsFile(v)) {
          if (actions.LoadProfile) actions.LoadProfile(v);
        } else if (actions.ProfileNotFound) {
          actions.ProfileNotFound(valueAfter(QStringLiteral("-PROFILE=")));
        }
      }
    } else if (is({"-OVERWRITE=0", "-OVERWRITE=FALSE", "-OVERWRITE=RENAME"})) {
      R.bOverwriteParams = true;
      R.Overwrite = TOverwriteParams::opRename;
    } else if (is({"-OVERWRITE=1", "-OVERWRITE=TRUE", "-OVERWRITE=OVERWRITE"})) {
      R.bOverwriteParams = true;
      R.Overwrite = TOverwriteParams::opOverwrite;
    } else if (is({"-OVERWRITE=2", "-OVERWRITE=SKIP"})) {
      R.bOverwriteParams = true;
      R.Overwrite = TOverwriteParams::opSkip;
    } else if (is({"-SILENT=0", "-SILENT=FALSE"})) {
      R.Silent = 0;
    } else if (is({"-SILENT", "-SILENT=1", "-SILENT=TRUE"})) {
      R.Silent = 1;
    } else if (is({"-SILENT=2", "-SILENT=NOERRORS"})) {
      R.Silent = 2;
    } else if (starts("-OUTDIR=")) {
      R.OutDir = NormalizeDir(valueAfter(QStringLiteral("-OUTDIR=")));
    } else if (starts("-OUTFILE=")) {
      R.OutFile = valueAfter(QStringLiteral("-OUTFILE="));
    } else if (!A.isEmpty() && IsFile(A)) {
      const QString full = QFileInfo(A).absoluteFilePath();
      const QString ext = QFileInfo(A).suffix().toUpper();
      if (ext == QLatin1String("LST")) {
        if (actions.LoadFileList) actions.LoadFileList(full);
      } else if (ext == QLatin1String("CUE") || cueImages) {
        if (actions.OpenCue) actions.OpenCue(full);
      } else if (actions.AddToList) {
        actions.AddToList(full);
      }
    }
  }
}
