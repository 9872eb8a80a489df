#pragma once

#include <QString>
#include <QStringList>

// The rules of the file list: which files it accepts, what a row shows, and the .lst
// file-list files. The window (TFormMain) only puts these values into its list control.

// The texts of one file-list row besides its number.
struct TLiRec {
  QString FileName;   // name with extension
  QString Directory;  // folder without trailing delimiter ("/" stays "/")
  QString Size;       // FormatSize of the file size; empty when it could not be read
  QString Status;
};

// The 71 extensions (upper case, without dot) accepted when all media files are allowed.
const QStringList &MediaFileExtensions();

// The upper-cased extension of `fileName` (without dot) is one of MediaFileExtensions.
bool IsMediaFile(const QString &fileName);

// The acceptance rule of the list: only ".ape" (any case), or any media extension.
bool IsAcceptedFile(const QString &fileName, bool acceptAllMediaFiles);

// Filter of the "Add files" dialog: "<filter1>|*.ape" or "<filter1>|*.webm;*.avi;...".
QString OpenDialogFilter(const QString &filter1, bool acceptAllMediaFiles);

// The texts of a new row for `fileName` (made absolute against the current folder);
// `status` goes into the Status column. The file need not exist (size " 0 bytes").
TLiRec MakeLiRec(const QString &fileName, const QString &status);

// A row's full input path: NormalizeDir(directory) + "/" + fileName, with a doubled
// delimiter (root folder) cleaned up.
QString LiFullPath(const QString &directory, const QString &fileName);

// The paths of a .lst file's bytes, by the rules of ReadFileListFile.
QStringList FileListPaths(const QByteArray &bytes);

// Reads a .lst file (byte-order mark detection, any line end). Every non-blank line gives
// one path: NormalizeDir of its folder part, "/", its file-name part; a line without folder
// stays a bare name (relative to the current folder). Returns false when the file cannot
// be read; `paths` is then left empty.
bool ReadFileListFile(const QString &path, QStringList &paths);

// Writes the paths, one per line (UTF-8, CR LF). False when the file cannot be written;
// an existing file is then left as it was.
bool WriteFileListFile(const QString &path, const QStringList &paths);

// Why `path` cannot be an input of the list or of a conversion; empty when it names a
// regular file (symbolic links followed). Nothing is opened, so a named pipe or a device
// can never block the caller. Relative paths are taken against the current folder.
QString InputFileProblem(const QString &path);

// Why `path` cannot be read as a text input (a file list, a CUE sheet); empty when it can.
// Besides InputFileProblem: empty files, files larger than `maxSize` bytes (0: no limit;
// refused unread) and files that are not text (judged from their first 64 KiB).
QString TextInputProblem(const QString &path, qint64 maxSize = 0);

// True when the start of a file is not text: a NUL byte outside UTF-16 text, or control
// characters other than tab, line and page ends in more than 1 % of the characters.
bool LooksBinary(const QByteArray &head);

// True when `name` holds characters that stand for bytes that were not UTF-8 (see
// DecodeArgument): such a name can reach no file through Qt.
bool HasUndecodedBytes(const QString &name);

// A file name as it can be shown: characters that stand for bytes that were not UTF-8
// are written as \xNN.
QString PrintableFileName(const QString &name);

// The path one .lst line names ("/Music/./a.ape" gives "/Music/a.ape"); empty for a blank line.
QString FileListLineToPath(const QString &line);
