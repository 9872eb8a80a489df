/*
 * Turns the command line into run settings and calls to the program. ArgumentsOf decodes the raw
 * bytes, keeping those outside valid UTF-8 as characters from U+DC80 to U+DCFF, which
 * EncodeArgument turns back into bytes when a file has to be reached. ParseRunParams looks for
 * -CUE, then walks the decoded list in order, stores switches in TAppParams and passes files to
 * the callbacks. The smaller scans answer single questions about the same list and change nothing.
 */
#include "settings/PROCS.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

#include "platform/Platform.h"
#include "settings/FileList.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "util/KW_FileSystem.h"
#include "util/TextFiles.h"

#include "ui/FormatLangStr.h"

namespace {
bool IsFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// What a known switch written in a form it does not take expects ("-CUE=x.cue", "-OUTDIR"
// without a value, "-SILENT=5"); empty when `arg` names no known switch.
QString SwitchFormProblem(const QString &arg) {
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  const QString u = arg.toUpper();
  const qsizetype eq = u.indexOf(QLatin1Char('='));
  const QString name = eq < 0 ? u : u.left(eq);
  auto among = [&name](std::initializer_list<const char *> names) {
    return std::any_of(names.begin(), names.end(),
                       [&name](const char *n) { return name == QLatin1String(n); });
  };
  if (among({"-AUTOCONVERT", "-AUTOCLOSE", "-CUE"}))
    return eq < 0 ? QString() : FormatLangStr(M.SwitchTakesNoValue, name);
  if (among({"-FFMPEG", "-FFPLAY", "-MEDIAINFO", "-TOOLS", "-PROFILE", "-OUTDIR", "-OUTFILE"}))
    return eq < 0 ? FormatLangStr(M.SwitchNeedsValue, name, name) : QString();
  // ParseRunParams has already taken the valid values, so "-OVERWRITE" alone and "-OVERWRITE=7"
  // both end here and get the list of values.
  if (name == QLatin1String("-OVERWRITE"))
    return FormatLangStr(M.SwitchValues, name, QStringLiteral("RENAME, OVERWRITE, SKIP, UPDATE, 0, 1, 2, 3"));
  if (name == QLatin1String("-SILENT"))
    return FormatLangStr(M.SwitchValues, name, QStringLiteral("0, 1, 2"));
  return {};
}

// The value of -VERIFY (upper case, "" or "=..."): a list of ON, OFF, AR and STOP. False,
// nothing changed, for a word it does not know.
bool ReadVerifySwitch(const QString &value, TRunParams &R) {
  // Works on a copy, so an unknown word late in the list leaves R as it was. Flags set by an
  // earlier -VERIFY carry over until OFF clears them.
  TRunParams r = R;
  r.Verify = 1;
  if (value.startsWith(QLatin1Char('='))) {
    // Words act from left to right: "AR,OFF" ends with everything off. An empty word, as in "=" or
    // "=AR,", is unknown and fails the whole value.
    for (const QString &word : value.mid(1).split(QLatin1Char(','))) {
      const QString w = word.trimmed();
      if (w == QLatin1String("ON") || w == QLatin1String("1") || w == QLatin1String("TRUE")) {
        r.Verify = 1;
      } else if (w == QLatin1String("OFF") || w == QLatin1String("0") ||
                 w == QLatin1String("FALSE")) {
        r.Verify = 0;
        r.bVerifyAccurateRip = r.bVerifyStop = false;
      } else if (w == QLatin1String("AR")) {
        r.bVerifyAccurateRip = true;
      } else if (w == QLatin1String("STOP")) {
        r.bVerifyStop = true;
      } else {
        return false;
      }
    }
    // The extra checks need verifying itself: "OFF,AR" leaves the loop with Verify 0 and gets 1
    // here.
    if (r.Verify == 0 && (r.bVerifyAccurateRip || r.bVerifyStop)) r.Verify = 1;
  }
  R = r;
  return true;
}
}  // namespace

// Passes stretches of ordinary text through encodeName and writes a character from U+DC80 to
// U+DCFF as the one byte it stands for: U+DCE9 minus 0xDC00 gives byte E9.
QByteArray EncodeArgument(const QString &arg) {
  QByteArray out;
  qsizetype from = 0;
  for (qsizetype i = 0; i < arg.size(); ++i) {
    const char16_t c = arg.at(i).unicode();
    if (c < 0xDC80 || c > 0xDCFF) continue;
    out += QFile::encodeName(arg.mid(from, i - from));
    out += static_cast<char>(c - 0xDC00);
    from = i + 1;
  }
  return out + QFile::encodeName(arg.mid(from));
}

// Rebuilds the file's bytes and asks the platform for a link under a readable name. After an empty
// result ParseRunParams reports the argument instead of using it.
QString LinkForUndecodedName(const QString &arg) {
  QByteArray path = EncodeArgument(arg);
  if (!path.startsWith('/')) path = QFile::encodeName(QDir::currentPath()) + '/' + path;
  const qsizetype slash = path.lastIndexOf('/');
  // Only the file's own name may be undecoded: the outputs go into its folder by name.
  if (!IsValidUtf8(path.left(slash))) return {};
  const QString name = DecodeText(path.mid(slash + 1)).trimmed();
  // A decoded name with a slash would point into another folder.
  if (name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
  return platform::LinkUnderReadableName(path, name);
}

// Reads "2/4" as index 2 of 4 and refuses "0/4", "5/4" and "2/". index and count are set only
// after both numbers have passed, so a failure leaves the caller's values.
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

// An argument is treated as a file only when no switch matches. Unusable -PARALLEL, -SLICE, -PLAN
// and -REPORT values are collected in R.BadSwitches, while refused files and misspelled switches
// go to ReportProblem at once. Callbacks may be unset.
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
    QString A = arg.trimmed();
    // Bytes that are not UTF-8 cannot reach a file through Qt (they would name another
    // file). A file of such a name in a folder whose name is UTF-8 is reached through a link
    // named by its decoded name (the outputs take that name, beside the file); a switch
    // value of this kind is not used.
    if (HasUndecodedBytes(A) && !A.startsWith(QLatin1Char('-'))) {
      const QString link = LinkForUndecodedName(A);
      if (!link.isEmpty()) A = link;
    }
    if (HasUndecodedBytes(A)) {
      report(A, M.FileNameNotUtf8);
      continue;
    }
    // Switch names are compared in U; valueAfter cuts from A, because an upper-cased path could
    // name another file.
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
      // A tool not found in the folder keeps its path. Order counts: "-TOOLS=" after "-FFMPEG="
      // replaces that ffmpeg when the folder has one.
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
        // "mp3" becomes mp3.ini, and "my.v2" becomes my.v2.ini. A file reached from the current
        // folder wins; only a bare name is then looked up in ProfilesDir.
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
      // toInt also gives 0 for text that is not a number, so 0 counts as AUTO only when ok is set;
      // "x" ends in BadSwitches.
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
      // Drops a file name left by an earlier "-PLAN=file", so the last form given decides.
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
    } else if (U == QLatin1String("-VERIFY") || starts("-VERIFY=")) {
      // The switch name has 7 characters, so mid(7) leaves "" or "=AR,STOP", already in the upper
      // case ReadVerifySwitch compares with.
      if (!ReadVerifySwitch(U.mid(7).remove(QLatin1Char('"')), R)) report(A, M.UnknownSwitch);
    } else if (!A.isEmpty()) {
      const QString problem = InputFileProblem(A);
      if (!problem.isEmpty()) {
        // A leading dash means a misspelled switch only when nothing of that name exists; a folder
        // called "-x" keeps its file problem.
        const bool misspelledSwitch = A.startsWith(QLatin1Char('-')) && !QFileInfo::exists(A);
        const QString form = misspelledSwitch ? SwitchFormProblem(A) : QString();
        report(A, !form.isEmpty() ? form : misspelledSwitch ? M.UnknownSwitch : problem);
        continue;
      }
      const QString full = QFileInfo(A).absoluteFilePath();
      const QString ext = QFileInfo(A).suffix().toUpper();
      // The order matters: a file list is loaded as a list even with -CUE given, while other files
      // then go to OpenCue without the IsAcceptedFile test.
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

// Wholly valid text goes to decodeName in one piece. Otherwise valid sequences are decoded one by
// one and the remaining bytes are kept as single characters, so none is lost.
QString DecodeArgument(const QByteArray &bytes) {
  if (IsValidUtf8(bytes)) return QFile::decodeName(bytes);
  QString out;
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const auto b = static_cast<unsigned char>(bytes.at(i));
    qsizetype len = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length. It refuses overlong forms: E0 80 AF works
    // out as 0x2F, below 0x800.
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
      // Each following byte adds six bits: C3 A9 starts with 3 and gives 3 * 64 + 0x29 = 0xE9.
      cp = (cp << 6) | (c & 0x3Fu);
    }
    ok = ok && cp >= least && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (ok) {
      out += QString::fromUcs4(&cp, 1);
      i += len;
    } else {
      // ASCII passes the tests above, so b is at least 0x80 here. Only one byte is consumed: in E2
      // 82 41 the first two are kept this way and the A is still read as a letter.
      out += QChar(static_cast<char16_t>(0xDC00 + b));
      ++i;
    }
  }
  return out;
}

// The first match decides: "--version --help" asks for the version.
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
  // fprintf may only fill the buffer, so a failed write can first show in fflush, which makes the
  // result 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// Trims and ignores case as ParseRunParams does, so both see the same switch; "-AUTOCONVERT=1"
// counts for neither.
bool WantsAutoConvert(const QStringList &args) {
  for (const QString &a : args)
    if (a.trimmed().compare(QLatin1String("-AUTOCONVERT"), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Has to accept the same two forms as ParseRunParams; "-PLAN=" without a file name counts too, as
// it sets bPlan there.
bool WantsPlan(const QStringList &args) {
  for (const QString &a : args) {
    const QString u = a.trimmed().toUpper();
    if (u == QLatin1String("-PLAN") || u.startsWith(QLatin1String("-PLAN="))) return true;
  }
  return false;
}
