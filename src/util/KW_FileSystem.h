#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// File and folder helpers.

// Size of the file in bytes; 0 when it does not exist. Throws std::runtime_error when an
// existing file cannot be opened for reading.
qint64 FileSizeOf(const QString &path);

// Drops one trailing "/" and then a trailing "/."; the root "/" stays "/".
QString NormalizeDir(const QString &path);

// NormalizeDir of the running executable's folder.
QString ExeDir();

// The path exists and is a directory.
bool DirExists(const QString &path);

// Called for every folder visited; returning false stops the search.
using TFindFilesCallback = std::function<bool()>;

// Appends the full paths of the files below `folder` (to `maxDepth` levels of subfolders)
// whose names match `mask` ("*.ape", "*.*"; case-insensitive). Folders are visited in
// case-insensitive order of their full paths.
void FindFiles(const QString &mask, const QString &folder, QStringList &result,
               const TFindFilesCallback &callback, int maxDepth);

// The user's Desktop folder; empty when there is none.
QString GetDesktopDir();

// The temporary folder with a trailing "/".
QString GetTempDir();

// Deletes the file; when that fails, clears its attributes and tries once more. Never throws.
void ForceDeleteFile(const QString &path);
