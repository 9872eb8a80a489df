#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "media/VideoFileInfo.h"

// The texts of the file information window and its saved report, built from a probe result.

// The value texts of the general part.
struct TGeneralInfoTexts {
  QString FileName;   // name part of the path
  QString Directory;  // folder part, doubled "/" reduced to one
  QString FileSize;
  QString Duration;
  QString OverallBitrate;  // "1 411 kb/s", also "0 kb/s"
  QString Format;          // "Format (FormatInfo)" or "Format"
  QString EncodedApplication;
  QString NumberOfDataStreams;
  QString NumberOfAudioStreams;
};

// The value texts of one audio stream; numbers grouped with blanks.
struct TAudioStreamTexts {
  QString Codec;
  QString Profile;
  QString Bitrate;  // "320 kb/s  CBR" ("192 kb/s" without a mode); empty for 0
  QString Channels;
  QString SamplingRate;   // "44 100 Hz"; empty for 0
  QString BitsPerSample;  // empty for 0
  QString Frames;         // "~ 156 555"
  QString Language;
  QString StreamSize;  // "83.2 KB (100%)"; empty when unknown
  QString EncodedLibrary;
  QString StreamIndex;
};

TGeneralInfoTexts GeneralInfoTexts(const TVideoFileInfo &vfi);
TAudioStreamTexts AudioStreamTexts(const TAudioStreamInfo &a);

// One row of the stream table: "Stream #0:0(eng): Audio: ape" gives the key
// "Stream #0:0(eng)" and the value "Audio: ape" (split at the second ":"); a line with fewer
// than two ":" gives an empty key and the whole line.
using TStreamRow = QPair<QString, QString>;
TStreamRow SplitStreamLine(const QString &line);
// The rows of every stream line the probe kept, in order.
QList<TStreamRow> StreamRows(const TVideoFileInfo &vfi);

// A caption and its value, as shown in the window.
using TLabelValue = QPair<QString, QString>;

// What goes into a saved report.
struct TFileInfoReport {
  QString Title;               // "Velmora 1.0 - Video file information report"
  QString FileCaption;         // "File:"
  QString Path;                // the file
  QString GeneralCaption;      // "GENERAL INFO"
  QList<TLabelValue> General;  // the seven general lines
  QString AudioStreamCaption;  // "AUDIO STREAM"
  QStringList AudioLabels;     // the eleven captions of the audio group, in window order
  QList<TAudioStreamTexts> AudioStreams;
  QString DataStreamsCaption;  // "DATA STREAMS:"
  QList<TStreamRow> Rows;
};

// The report's lines (without line ends): title, file, general part, one section per audio
// stream and the numbered stream table, each section after a line of 71 hyphens.
QStringList FileInfoReportLines(const TFileInfoReport &report);

// The audio stream texts of every audio stream of a probe result (at most 48).
QList<TAudioStreamTexts> AllAudioStreamTexts(const TVideoFileInfo &vfi);
