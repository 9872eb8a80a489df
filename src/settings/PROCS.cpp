#include "settings/PROCS.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

#include "settings/FileList.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "util/KW_FileSystem.h"
#include "util/TextFiles.h"

namespace {
bool IsFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }
}  // namespace

bool ParseSlice(const QString &text, int &index, int &count) {
  const QStringList parts = text.trimmed().split(QLatin1Char('/'));
  if (parts.size() != 2) return false;
  bool okI = false, okN = false;
  const int i = parts.at(0).trimmed().toInt(&okI);
  const int n = parts.at(1).trimmed().toInt(&okN);
  if (!okI || !okN || n < 1 || i < 1 || i > n) return false;
  index = i;
  count = n;
  return true;
}

void ParseRunParams(const QStringList &args, TAppParams &P, const TRunParamsActions &actions) {
  TRunParams &R = P.RunParams;
  // -CUE, wherever it stands: audio files named on the line are disc images whose CUE sheet
  // is stored inside them; they open on the CUE page instead of going into the list.
  const bool cueImages = std::any_of(args.cbegin(), args.cend(), [](const QString &a) {
    return a.trimmed().compare(QLatin1String("-CUE"), Qt::CaseInsensitive) == 0;
  });
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  auto report = [&actions](const QString &file, const QString &reason) {
    if (actions.ReportProblem) actions.ReportProblem(file, reason);
  };
  for (const QString &arg : args) {
    const QString A = arg.trimmed();
    // Bytes that are not UTF-8 cannot reach a file through Qt (they would name another
    // file): neither a switch value nor a file name of this kind is used.
    if (HasUndecodedBytes(A)) {
      report(A, M.FileNameNotUtf8);
      continue;
    }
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
    } else if (U == QLatin1String("-CUE")) {
      // Taken before the loop (cueImages).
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
    } else if (is({"-OVERWRITE=3", "-OVERWRITE=UPDATE"})) {
      R.bOverwriteParams = true;
      R.Overwrite = TOverwriteParams::opUpdate;
    } else if (starts("-PARALLEL=")) {
      const QString v = valueAfter(QStringLiteral("-PARALLEL=")).trimmed();
      bool ok = false;
      const int n = v.toInt(&ok);
      if (v.compare(QLatin1String("AUTO"), Qt::CaseInsensitive) == 0 || (ok && n == 0))
        R.Parallel = 0;
      else if (ok && n >= 1 && n <= MaxRunParallel)
        R.Parallel = n;
      else
        R.BadSwitches.append(FormatLangStr(M.InputProblem, A, M.SwitchParallelValue));
    } else if (starts("-SLICE=")) {
      if (!ParseSlice(valueAfter(QStringLiteral("-SLICE=")), R.SliceIndex, R.SliceCount))
        R.BadSwitches.append(FormatLangStr(M.InputProblem, A, M.SwitchSliceValue));
    } else if (U == QLatin1String("-PLAN")) {
      R.bPlan = true;
      R.PlanFile.clear();
    } else if (starts("-PLAN=")) {
      R.bPlan = true;
      R.PlanFile = valueAfter(QStringLiteral("-PLAN="));
      if (R.PlanFile.isEmpty())
        R.BadSwitches.append(FormatLangStr(M.InputProblem, A, M.SwitchFileValue));
    } else if (starts("-REPORT=")) {
      R.ReportFile = valueAfter(QStringLiteral("-REPORT="));
      if (R.ReportFile.isEmpty())
        R.BadSwitches.append(FormatLangStr(M.InputProblem, A, M.SwitchFileValue));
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
    } else if (!A.isEmpty()) {
      const QString problem = InputFileProblem(A);
      if (!problem.isEmpty()) {
        const bool misspelledSwitch = A.startsWith(QLatin1Char('-')) && !QFileInfo::exists(A);
        report(A, misspelledSwitch ? M.UnknownSwitch : problem);
        continue;
      }
      const QString full = QFileInfo(A).absoluteFilePath();
      const QString ext = QFileInfo(A).suffix().toUpper();
      if (ext == QLatin1String("LST")) {
        if (actions.LoadFileList) actions.LoadFileList(full);
      } else if (ext == QLatin1String("CUE") || cueImages) {
        if (actions.OpenCue) actions.OpenCue(full);
      } else if (!IsAcceptedFile(full, P.AcceptAllMediaFiles)) {
        report(full, M.FileNotAccepted);
      } else if (actions.AddToList) {
        actions.AddToList(full);
      }
    }
  }
}

QString DecodeArgument(const QByteArray &bytes) {
  if (IsValidUtf8(bytes)) return QFile::decodeName(bytes);
  QString out;
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const auto b = static_cast<unsigned char>(bytes.at(i));
    qsizetype len = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if (b < 0x80) {
      len = 1;
      cp = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      cp = b & 0x1Fu;
      least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      cp = b & 0x0Fu;
      least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      cp = b & 0x07u;
      least = 0x10000;
    }
    bool ok = len > 0 && i + len <= n;
    for (qsizetype k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(bytes.at(i + k));
      ok = (c & 0xC0u) == 0x80u;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    ok = ok && cp >= least && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (ok) {
      out += QString::fromUcs4(&cp, 1);
      i += len;
    } else {
      out += QChar(static_cast<char16_t>(0xDC00 + b));
      ++i;
    }
  }
  return out;
}

TInfoRequest InfoRequestOf(const QStringList &args) {
  for (const QString &a : args) {
    const QString u = a.trimmed().toUpper();
    if (u == QLatin1String("--HELP") || u == QLatin1String("-H") || u == QLatin1String("-?"))
      return TInfoRequest::Help;
    if (u == QLatin1String("--VERSION")) return TInfoRequest::Version;
  }
  return TInfoRequest::None;
}

QStringList ArgumentsOf(int argc, char **argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(DecodeArgument(QByteArray(argv[i])));
  return args;
}

int PrintInfo(TInfoRequest request, const QString &version) {
  QString text;
  if (request == TInfoRequest::Help) {
    text = FormatLangStr(CurrentAppStrings().Main.CommandLineHelp);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  } else {
    text = QStringLiteral("Velmora ") + version;
  }
  std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

bool WantsAutoConvert(const QStringList &args) {
  for (const QString &a : args)
    if (a.trimmed().compare(QLatin1String("-AUTOCONVERT"), Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool WantsPlan(const QStringList &args) {
  for (const QString &a : args) {
    const QString u = a.trimmed().toUpper();
    if (u == QLatin1String("-PLAN") || u.startsWith(QLatin1String("-PLAN="))) return true;
  }
  return false;
}
