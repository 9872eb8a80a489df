#pragma once

#include <QString>
#include <cstddef>

#include "media/VideoFileInfo.h"

// The MediaInfo library (libmediainfo), loaded at run time through its C interface, and the
// query that completes a probe result with what the library says about a file.

// Stream kinds as the library numbers them.
enum TMediaInfoStreamKind : int {
  mikGeneral = 0,
  mikVideo = 1,
  mikAudio = 2,
  mikText = 3,
  mikOther = 4,
  mikImage = 5,
  mikMenu = 6,
};

// One loaded copy of the library and its entry points. The MediaInfo_* functions take and
// return wchar_t strings (32-bit on Linux); a returned string stays valid only until the
// next call on the same handle. The MediaInfoA_* functions are the 8-bit variants.
class TMediaInfoLibrary {
 public:
  using FNew = void *(*)();
  using FDelete = void (*)(void *);
  using FOpen = std::size_t (*)(void *, const wchar_t *);
  using FClose = void (*)(void *);
  using FInform = const wchar_t *(*)(void *, std::size_t);
  using FGetI = const wchar_t *(*)(void *, int, std::size_t, std::size_t, int);
  using FGet = const wchar_t *(*)(void *, int, std::size_t, const wchar_t *, int, int);
  using FOption = const wchar_t *(*)(void *, const wchar_t *, const wchar_t *);
  using FStateGet = std::size_t (*)(void *);
  using FCountGet = std::size_t (*)(void *, int, std::size_t);
  using FOpenA = std::size_t (*)(void *, const char *);
  using FInformA = const char *(*)(void *, std::size_t);
  using FGetIA = const char *(*)(void *, int, std::size_t, std::size_t, int);
  using FGetA = const char *(*)(void *, int, std::size_t, const char *, int, int);
  using FOptionA = const char *(*)(void *, const char *, const char *);

  TMediaInfoLibrary() = default;
  TMediaInfoLibrary(const TMediaInfoLibrary &) = delete;
  TMediaInfoLibrary &operator=(const TMediaInfoLibrary &) = delete;

  // Loads the library once: `path` when that file exists and loads, else `fallback` through
  // the dynamic loader's search (empty: no fallback). Then looks up all twenty entry
  // points. False when nothing could be loaded; a module once loaded stays loaded.
  bool Load(const QString &path, const QString &fallback);
  bool IsLoaded() const { return fModule != nullptr; }
  // The six entry points a query calls are all there.
  bool CanQuery() const;
  // File name of the loaded module (empty when none).
  QString FileName() const { return fFileName; }

  FNew New = nullptr;
  FDelete Delete = nullptr;
  FOpen Open = nullptr;
  FClose Close = nullptr;
  FInform Inform = nullptr;
  FGetI GetI = nullptr;
  FGet Get = nullptr;
  FOption Option = nullptr;
  FStateGet State_Get = nullptr;
  FCountGet Count_Get = nullptr;
  FNew NewA = nullptr;
  FDelete DeleteA = nullptr;
  FOpenA OpenA = nullptr;
  FClose CloseA = nullptr;
  FInformA InformA = nullptr;
  FGetIA GetIA = nullptr;
  FGetA GetA = nullptr;
  FOptionA OptionA = nullptr;
  FStateGet State_GetA = nullptr;
  FCountGet Count_GetA = nullptr;

 private:
  void *fModule = nullptr;  // a QLibrary, kept until the program ends
  QString fFileName;
};

// What the library says about one opened file. Tests put a table of answers behind it.
class TMediaInfoSource {
 public:
  virtual ~TMediaInfoSource() = default;
  // The text value of a parameter of stream `number` of `kind`; empty text when the file
  // has no such stream or parameter.
  virtual QString Get(int kind, int number, const QString &parameter) = 0;
  // Number of streams of a kind.
  virtual int Count(int kind) = 0;
};

// Merges the library's answers into a record the ffmpeg probe has filled: the stream
// counts, the general part (format, overall bit rate, writing application), then up to 48
// audio and 10 video streams. A value that is not an integer where one is expected, or
// does not fit its field, leaves the field as it was.
void MergeMediaInfo(TMediaInfoSource &source, TVideoFileInfo &vfi);

// The process-wide library.
TMediaInfoLibrary &MediaInfoLibrary();

// Loads the process-wide library once: the file at `libraryPath` (the configured path),
// else the system's libmediainfo. False when neither loads.
bool LoadMediaInfoLibrary(const QString &libraryPath);

// Opens `fileName` with the library and merges its answers into `vfi`. Silent on every
// failure (no library, a missing entry point, a file the library cannot open): the record
// then stays as it was.
void ReadMediaInfo(const QString &fileName, const QString &libraryPath, TVideoFileInfo &vfi);
// The same with a given library (tests).
void ReadMediaInfo(const QString &fileName, TMediaInfoLibrary &library, TVideoFileInfo &vfi);
