#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// File and folder helpers.

// Size of the file in bytes; 0 when it does not exist (or is a folder). Throws
// std::runtime_error when the file cannot be read, and for anything that is not a regular
// file (a named pipe, a device): those are never opened, since opening a pipe blocks.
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
// natural order of their full paths, the files of each folder follow in natural order of
// their names (CompareNatural). Every folder is visited once, however many links lead to
// it, and a link into the folder tree being searched is not followed: symbolic link loops
// cannot repeat files or make the search endless.
void FindFiles(const QString &mask, const QString &folder, QStringList &result,
               const TFindFilesCallback &callback, int maxDepth);

// Compares file names as Windows lists them: runs of digits by their value ("track2"
// before "track10", "track02" beside "track2"), the rest without regard to case and in
// the order of the user's locale. Negative, zero or positive.
int CompareNatural(const QString &a, const QString &b);
// Sorts names by CompareNatural; names it finds equal keep a fixed order.
void SortNatural(QStringList &names);

// The user's Desktop folder; empty when there is none.
QString GetDesktopDir();

// The temporary folder with a trailing "/".
QString GetTempDir();

// Deletes the file; when that fails, clears its attributes and tries once more. Never throws.
void ForceDeleteFile(const QString &path);
