#include "conversion/OutputFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "platform/Platform.h"
#include "ui/AppStrings.h"
#include "util/KW_Strings.h"

namespace {

// Attempts before giving up on a name that keeps being taken by others.
constexpr int kPlaceAttempts = 1000;

// Temporary names stay short whatever the final name: the tag writer and other writers put
// suffixes of their own on them, and every legal final name must still convert.
constexpr int kTempNameBytes = 48;
constexpr int kTempExtensionBytes = 16;

QString Extension(const QString &fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? fileName.mid(dot) : QString();
}

}  // namespace

QString TempOutputName(const QString &finalName, qint64 pid, int no) {
  const qsizetype slash = finalName.lastIndexOf(QLatin1Char('/'));
  const QString folder = finalName.left(slash + 1);
  const QString name = finalName.mid(slash + 1);
  // A longer extension is no format ffmpeg knows by its name anyway.
  QString ext = Extension(name);
  if (ext.toUtf8().size() > kTempExtensionBytes) ext.clear();
  const QString tail = QLatin1Char('.') + QString::number(pid) + QLatin1Char('-') +
                       QString::number(no) + QStringLiteral(".part") + ext;
  return folder + QLatin1Char('.') + TruncateUtf8(name, kTempNameBytes) + tail;
}

TPlaceResult PlaceOutput(const QString &temp, const QString &output, const QString &planned,
                         const QString &input, TOverwriteParams policy) {
  // What "Update" puts in place replaces the old output.
  if (policy == TOverwriteParams::opUpdate) policy = TOverwriteParams::opOverwrite;
  TPlaceResult r;
  QString target = output;
  const QString base = planned.isEmpty() ? output : planned;
  bool renamed = target != base;
  for (int attempt = 0; attempt < kPlaceAttempts && !target.isEmpty(); ++attempt) {
    const bool exists = QFileInfo::exists(target);
    if (policy == TOverwriteParams::opOverwrite && !(exists && IsSameFile(target, input))) {
      if (!platform::RenameReplace(temp, target, &r.Error)) return r;
      r.Ok = true;
      r.Output = target;
      // A numbered name under "Overwrite it" means the input kept its own name.
      r.Exists =
          (exists || target != base) ? TOutputExists::Overwritten : TOutputExists::NotExisting;
      return r;
    }
    switch (platform::RenameNoReplace(temp, target, &r.Error)) {
      case platform::TRenameResult::Done:
        r.Ok = true;
        r.Output = target;
        if (policy == TOverwriteParams::opOverwrite)
          r.Exists =
              TOutputExists::Overwritten;  // the input kept its name; the output took another
        else
          r.Exists = renamed ? TOutputExists::Renamed : TOutputExists::NotExisting;
        return r;
      case platform::TRenameResult::TargetExists:
        if (policy == TOverwriteParams::opSkip) {
          QFile::remove(temp);
          r.Ok = true;
          r.Skipped = true;
          r.Output = target;
          r.Exists = TOutputExists::Skipped;
          return r;
        }
        // Taken meanwhile (another run into the same folder): the next free number.
        target = MakeUniqueFileName(base, QStringLiteral("_"), 3);
        renamed = true;
        break;
      case platform::TRenameResult::Failed:
        return r;
    }
  }
  return r;
}

TFileCause FileErrorCauseKind(int error, const QString &folder) {
  switch (error) {
    case 0:
      return TFileCause::None;
    case ENOSPC:
    case EDQUOT:
      return TFileCause::NoSpace;
    case EROFS:
      return TFileCause::ReadOnlyFolder;
    case EACCES:
    case EPERM:
      if (!folder.isEmpty() && !QFileInfo(folder).isWritable()) return TFileCause::ReadOnlyFolder;
      break;
    default:
      break;
  }
  return TFileCause::Other;
}

QString FileErrorCause(int error, const QString &folder) {
  switch (FileErrorCauseKind(error, folder)) {
    case TFileCause::None:
      return {};
    case TFileCause::NoSpace:
      return CurrentAppStrings().Main.CauseNoSpace;
    case TFileCause::ReadOnlyFolder:
      return CurrentAppStrings().Main.CauseReadOnlyFolder;
    case TFileCause::Other:
      break;
  }
  return platform::SystemErrorText(error);
}

QString WriteFileSafely(const QString &path, const QByteArray &bytes, TOverwriteParams policy,
                        bool *failed) {
  if (failed) *failed = false;
  if (policy == TOverwriteParams::opUpdate) policy = TOverwriteParams::opOverwrite;
  QString target = path;
  if (QFileInfo::exists(target)) {
    if (policy == TOverwriteParams::opSkip) return {};
    if (policy == TOverwriteParams::opRename)
      target = MakeUniqueFileName(path, QStringLiteral("_"), 3);
  }
  const QString temp = TempOutputName(target, platform::ProcessId(), 0);
  QFile f(temp);
  bool ok = f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(bytes) == bytes.size() &&
            f.flush();
  f.close();
  ok = ok && f.error() == QFileDevice::NoError;
  TPlaceResult placed;
  if (ok) placed = PlaceOutput(temp, target, path, QString(), policy);
  if (!placed.Ok) {
    QFile::remove(temp);
    if (failed) *failed = true;
    return {};
  }
  return placed.Skipped ? QString() : placed.Output;
}

QByteArray PlaylistBytes(const QStringList &outputs) {
  QByteArray b;
  for (const QString &o : outputs) b += o.toUtf8() + "\r\n";
  return b;
}
