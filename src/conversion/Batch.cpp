/*
 * Turns an input name and the run's settings into an output name, settles clashes with existing or
 * planned files, and builds and writes the shell script of a run. PlanOutputFile proposes a name
 * without asking whether it is taken; ApplyOverwritePolicy then keeps it, reports a skip or has
 * MakeUniqueFileName number it. The script functions each return lines, and WriteScriptFile puts
 * the collected lines on disk in one step.
 */
#include "conversion/Batch.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "platform/Platform.h"
#include "util/KW_FileSystem.h"
#include "util/KW_Strings.h"

// Splits the name into folder, base and extension and tries numbers until one is free. With
// separator "_" and 3 digits, /m/a.mp3 gives /m/a_001.mp3, then /m/a_002.mp3.
QString MakeUniqueFileName(const QString &name, const QString &separator, int digits,
                           const TNameTaken &taken, TRenameCounters *counters) {
  const TNameTaken isTaken =
      taken ? taken : TNameTaken([](const QString &n) { return QFileInfo::exists(n); });
  if (!isTaken(name)) return name;
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A dot in a folder name does not count: /m.x/song has no extension. Without a slash, `slash` is
  // -1 and the comparison still holds.
  const bool hasExt = dot > slash;
  const QString ext = hasExt ? name.mid(dot) : QString();
  const QString folder = name.left(slash + 1);
  const QString base =
      FitFileNameBase(hasExt ? name.mid(slash + 1, dot - slash - 1) : name.mid(slash + 1), ext);
  // The counter is kept under the wanted name: after a_002.mp3 was handed out for a.mp3 it holds
  // 3, and the next search starts there.
  for (int i = counters ? std::max(1, counters->value(name, 1)) : 1; i <= 100000; ++i) {
    const QString candidate =
        folder + base + separator + PadLeft(QString::number(i), digits, QLatin1Char('0')) + ext;
    if (isTaken(candidate)) continue;
    if (counters) counters->insert(name, i + 1);
    return candidate;
  }
  // Stored past the limit, so a later search for this name skips the loop and returns empty at
  // once.
  if (counters) counters->insert(name, 100001);
  return {};
}

namespace {

QString ChangeExt(const QString &path, const QString &ext) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  // The dot must come after the first character of the file name: /m/a.flac becomes /m/a.mp3, but
  // /m/.flac is a name without extension and becomes /m/.flac.mp3.
  if (dot > slash + 1) return path.left(dot) + ext;
  return path + ext;
}

QString JoinPath(const QString &dir, const QString &name) {
  const QString d = NormalizeDir(dir);
  if (d.endsWith(QLatin1Char('/'))) return d + name;
  return d + QLatin1Char('/') + name;
}

}  // namespace

TOutputPlan PlanOutputFile(const TOutputNaming &naming, const QString &input,
                           const QString &inputDir, const QString &ext) {
  TOutputPlan plan;
  const QFileInfo in(input);
  // An input reached through a link under a readable name has its outputs beside the file.
  const QString inFolder = platform::FolderBehindLink(in.path());
  // Tested before OutDir, as a run may give both: OutFile then names the file and OutDir only its
  // folder, unless OutFile holds a slash and so brings its own path.
  if (naming.bAutoConvert && !naming.OutFile.isEmpty()) {
    plan.Case = TOutputNameCase::OutFile;
    plan.CueFolder = inFolder;
    if (naming.OutFile.contains(QLatin1Char('/')))
      plan.FileName = naming.OutFile;
    else if (!naming.OutDir.isEmpty())
      plan.FileName = JoinPath(naming.OutDir, naming.OutFile);
    else
      plan.FileName = JoinPath(platform::FolderBehindLink(inputDir), naming.OutFile);
    return plan;
  }
  if (naming.bAutoConvert && !naming.OutDir.isEmpty()) {
    plan.Case = TOutputNameCase::OutDir;
    plan.FolderToCreate = naming.OutDir;
    plan.CueFolder = naming.OutDir;
    plan.FileName = ChangeExt(JoinPath(naming.OutDir, in.fileName()), ext);
    return plan;
  }
  plan.Case = TOutputNameCase::Settings;
  if (naming.bOutDirIsInDir) {
    plan.CueFolder = inFolder;
    // Without a link the input path is used as it was given; it is rebuilt only when the real
    // folder differs.
    plan.FileName =
        ChangeExt(inFolder == in.path() ? input : JoinPath(inFolder, in.fileName()), ext);
  } else {
    plan.FolderToCreate = naming.edOutDir;
    plan.CueFolder = naming.edOutDir;
    plan.FileName = ChangeExt(JoinPath(naming.edOutDir, in.fileName()), ext);
  }
  return plan;
}

TOverwriteParams EffectiveOverwritePolicy(const TRunParams &run, int cbOutputExistsIndex) {
  if (run.bOverwriteParams) return run.Overwrite;
  switch (cbOutputExistsIndex) {
    case 1:
      return TOverwriteParams::opOverwrite;
    case 2:
      return TOverwriteParams::opSkip;
    case 3:
      return TOverwriteParams::opUpdate;
    default:
      return TOverwriteParams::opRename;
  }
}

bool IsSameFile(const QString &a, const QString &b) {
  // Comparing the cleaned paths first also settles names of files that do not exist yet; links are
  // left to the platform's test.
  if (QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
      QDir::cleanPath(QFileInfo(b).absoluteFilePath()))
    return true;
  return platform::SameFile(a, b);
}

TOutputExists ApplyOverwritePolicy(QString &output, const QString &input, TOverwriteParams policy,
                                   const TNameTaken &taken, TRenameCounters *counters) {
  // Names planned for earlier rows count as taken although nothing is on disk yet, so two rows
  // cannot be given one name by renaming.
  const TNameTaken isTaken = [&taken](const QString &n) {
    return QFileInfo::exists(n) || (taken && taken(n));
  };
  if (!isTaken(output)) return TOutputExists::NotExisting;
  switch (policy) {
    case TOverwriteParams::opSkip:
      return TOutputExists::Skipped;
    case TOverwriteParams::opOverwrite:
    case TOverwriteParams::opUpdate:  // an output that is not up to date is replaced
      // The result stays Overwritten even when the name was changed here, so a caller has to read
      // `output` and not rely on the result alone.
      if (IsSameFile(output, input))
        output = MakeUniqueFileName(output, QStringLiteral("_"), 3, isTaken, counters);
      return TOutputExists::Overwritten;
    case TOverwriteParams::opRename:
    default:
      output = MakeUniqueFileName(output, QStringLiteral("_"), 3, isTaken, counters);
      return TOutputExists::Renamed;
  }
}

QString AbsolutePathFrom(const QString &path, const QString &startDir) {
  if (path.isEmpty()) return path;
  // A path that is already absolute ignores `startDir`; ../x from /a/b gives /a/x.
  return QDir::cleanPath(QDir(startDir).absoluteFilePath(path));
}

qint64 ListEntrySeconds(qint64 durationMs, qint64 startOffsetMs, qint64 endOffsetMs,
                        qint64 probedSeconds) {
  // A negative end offset means no end was set. A start at 30000 ms in a file of 200 s leaves 170
  // s.
  if (startOffsetMs > 0 && endOffsetMs < 0) return probedSeconds - startOffsetMs / 1000;
  return durationMs / 1000;
}

bool ForceDirectories(const QString &folder) {
  if (folder.isEmpty()) return false;
  if (DirExists(folder)) return true;
  QDir().mkpath(folder);
  // The disk is asked instead of mkpath's result, so a folder that something else created
  // meanwhile counts as success.
  return DirExists(folder);
}

QString ShellQuote(const QString &text) {
  QString t = text;
  // Nothing can be escaped inside single quotes, so each one closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  t.replace(QLatin1String("'"), QLatin1String("'\\''"));
  return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QStringList ScriptHeaderLines(const QString &ffmpegPath) {
  return {QStringLiteral("#!/bin/sh"), QStringLiteral("ffmpeg=") + ShellQuote(ffmpegPath)};
}

QString ScriptRowCommentLine(int counter) {
  return QStringLiteral("# //////// file ") + QString::number(counter) + QLatin1Char(' ') +
         QString(93, QLatin1Char('/'));
}

QString ScriptCommandLine(const QStringList &args) {
  // Expands the variable that the header lines set, so they must come first in the script; the
  // double quotes keep a path with blanks one word.
  QString line = QStringLiteral("\"$ffmpeg\"");
  for (const QString &a : args) line += QLatin1Char(' ') + ShellQuote(a);
  return line;
}

QStringList ScriptFooterLines() {
  // Only a terminal has an Enter key: run from another program, the script just ends.
  return {QString(), QStringLiteral("if [ -t 0 ]; then printf 'Press Enter to continue . . . '; "
                                    "read -r _; fi")};
}

bool WriteScriptFile(const QString &path, const QStringList &lines, QString *error) {
  QSaveFile f(path);
  // The error text is copied before the cancel, and the cancel makes sure the temporary file never
  // replaces the target.
  auto fail = [&] {
    if (error) *error = f.errorString();
    f.cancelWriting();
    return false;
  };
  if (!f.open(QIODevice::WriteOnly)) return fail();
  QByteArray bytes;
  for (const QString &line : lines) bytes += line.toUtf8() + '\n';
  // A short write counts as a failure, so a cut-off script is not put in place.
  if (f.write(bytes) != bytes.size()) return fail();
  // The run bits go on before the rename, so the file never stands there without them.
  f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                   QFileDevice::ExeOther);
  // Buffered data is flushed and the file renamed only here, so a full disk may show up as late as
  // this.
  if (!f.commit()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}
