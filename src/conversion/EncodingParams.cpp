/*
 * Translates encoder settings into ffmpeg and ffplay arguments. Each command is built twice in
 * step, as one quoted string and as a list with one entry per argument, so a change to one form
 * must be made to the other. The TEncodingParams object is input and output at once: it brings the
 * file names and collects offsets, codec and arguments, which later steps read back. The order is
 * therefore fixed: audio options, then range and length, then the seek, and last the ffplay and
 * preview commands.
 */
#include "conversion/EncodingParams.h"

#include <QFileInfo>

#include "conversion/OutputFormats.h"
#include "settings/AppParams.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "util/KW_FileSystem.h"
#include "util/KW_Strings.h"
#include "util/TimeStrings.h"

TEncodingParams EncodingParams;

namespace {

const QChar DQ = QLatin1Char('"');

// Of a start offset, all but the last 40 s is skipped before the input is opened (fast, by
// the index); the last 40 s are skipped by decoding, which is exact.
constexpr int SlowSeekMs = 40000;

// 1 h 2 min 3 s 500 ms gives 3723500. The sum is an int, which holds a little over 596 hours.
int MsOf(int h, int m, int s, int ms) { return ((h * 3600 + m * 60 + s) * 1000) + ms; }

// An index outside the list gives an empty text, where at() must not be called.
QString SubItem(const QStringList &items, int i) {
  return i >= 0 && i < items.size() ? items.at(i) : QString();
}

}  // namespace

QString AutoText() { return CurrentAppStrings().Main.Auto; }

TEncoderOptionLists EncoderOptionLists(const QString &autoText) {
  TEncoderOptionLists l;
  // Entries follow the order of the format table, because a chosen format is kept as a number and
  // looked up with OutputFormatAt().
  for (const TOutputFormat &f : OutputFormats()) l.OutputFormat << f.Name;
  l.BitrateMode = {QStringLiteral("CBR"), QStringLiteral("ABR"),
                   QStringLiteral("VBR - LAME preset")};
  // The position in this list is the stored preset. GetAudioParamsStr sends position 0 as 320k and
  // position n as -q:a n-1, so position 3 is -V 2. Inserting or moving an entry would change what
  // saved numbers mean.
  l.Presets = {
      QStringLiteral("320 kbit/s CBR - Insane"), QStringLiteral("-V 0 : 220-260 kbit/s - Extreme"),
      QStringLiteral("-V 1 : 190-250 kbit/s"),   QStringLiteral("-V 2 : 170-210 kbit/s - Standard"),
      QStringLiteral("-V 3 : 150-195 kbit/s"),   QStringLiteral("-V 4 : 140-185 kbit/s - Medium"),
      QStringLiteral("-V 5 : 120-150 kbit/s"),   QStringLiteral("-V 6 : 100-130 kbit/s"),
      QStringLiteral("-V 7 :  80-120 kbit/s"),   QStringLiteral("-V 8 :  70-105 kbit/s"),
      QStringLiteral("-V 9 :  45-85 kbit/s")};
  // `autoText` should be the text AutoText() returns: GetAudioParamsStr compares with that one,
  // and another word for the bitrate or sampling rate would be reported as not being an integer.
  l.AudioBitrate = {autoText};
  for (const int b : {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320})
    l.AudioBitrate << QString::number(b);
  l.AudioSampling = {autoText};
  for (const int f : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
    l.AudioSampling << QString::number(f);
  // The number has to come first, followed by a blank: the text is cut at the first blank before
  // it is read.
  l.AudioChannels = {autoText, QStringLiteral("1 - Mono"), QStringLiteral("2 - Stereo")};
  l.OutputExists = {CurrentAppStrings().Main.cbOutputExists_Rename,
                    CurrentAppStrings().Main.cbOutputExists_Overwrite,
                    CurrentAppStrings().Main.cbOutputExists_Skip,
                    CurrentAppStrings().Main.cbOutputExists_Update};
  l.AfterConversion = {CurrentAppStrings().Main.cbAfterConversion_DoNothing,
                       CurrentAppStrings().Main.cbAfterConversion_CloseApplication,
                       CurrentAppStrings().Main.cbAfterConversion_CloseWindows};
  return l;
}

// Starts from an empty TEncoderControls and chooses CBR with the automatic bitrate, which becomes
// 192k. DefaultEncoderControls below chooses the preset mode instead.
TEncoderControls PreparedEncoderControls(const QString &autoText) {
  TEncoderControls c;
  c.OutputFormat = enc::ofMP3;
  c.BitrateMode = enc::bmiCBR;
  c.Preset = enc::DefaultPresetIndex;
  c.AudioBitrate = autoText;
  c.AudioSampling = autoText;
  c.AudioChannels = autoText;
  c.AudioVolume = enc::VolumeDefault;
  c.OutputExists = enc::oeRename;
  c.AfterConversion = enc::acDoNothing;
  c.OutDir = GetDesktopDir();
  return c;
}

// Starts from a copy, so what is not assigned here survives the reset, such as the output folder
// and the choice for existing outputs.
TEncoderControls DefaultEncoderControls(const TEncoderControls &current, const QString &autoText) {
  TEncoderControls c = current;
  c.OutputFormat = enc::ofMP3;
  c.BitrateMode = enc::bmiPreset;
  c.Preset = enc::DefaultPresetIndex;
  c.AudioBitrate = autoText;
  c.AudioSampling = autoText;
  c.AudioChannels = autoText;
  c.AudioVolume = enc::VolumeDefault;
  c.TimeStart = false;
  c.TimeStartH = c.TimeStartM = c.TimeStartS = c.TimeStartMs = 0;
  c.TimeEnd = false;
  c.TimeEndH = c.TimeEndM = c.TimeEndS = c.TimeEndMs = 0;
  c.AfterConversion = enc::acDoNothing;
  return c;
}

QString GetExt(const TEncoderControls &c, bool bIncludeDot) {
  const QString &ext = OutputFormatAt(c.OutputFormat).Extension;
  return bIncludeDot ? QLatin1Char('.') + ext : ext;
}

QString GetAudioCodecStr(const TEncoderControls &c) { return OutputFormatAt(c.OutputFormat).Codec; }

QString AudioVolumeLabel(int position) { return QString::number(position) + QStringLiteral(" %"); }

// Reads the settings one by one, leaving -1 in `ep` for a value that is automatic or not used, and
// then adds an option for each value that is set. A bad bitrate or sampling rate does not stop the
// reading, so both can be reported in one call.
QString GetAudioParamsStr(const TEncoderControls &c, TEncodingParams &ep, QStringList *errors) {
  QString P;
  QStringList args;
  // Counted apart from `errors`, which may be null: the result becomes the error marker even when
  // nobody collects the messages.
  int errorCount = 0;
  // Both sides are trimmed or upper-cased before they are compared, so a profile may spell the
  // word in any case.
  const QString uAuto = AutoText().toUpper();
  auto add = [&](const QString &option, const QString &value) {
    P += QLatin1Char(' ') + option + QLatin1Char(' ') + value;
    args << option << value;
  };

  const TOutputFormat &format = OutputFormatAt(c.OutputFormat);
  ep.AudioCodec = format.Codec;
  ep.PipeFormat = format.PipeFormat;
  const bool lame = format.LameSettings;
  // Any mode other than CBR and ABR counts as the preset mode.
  ep.MP3BitrateMode = c.BitrateMode == enc::bmiCBR   ? TMP3BitrateMode::bmCbr
                      : c.BitrateMode == enc::bmiABR ? TMP3BitrateMode::bmAbr
                                                     : TMP3BitrateMode::bmPreset;
  const bool cbrOrAbr = ep.MP3BitrateMode != TMP3BitrateMode::bmPreset;
  ep.AudioBitrate = -1;
  ep.LamePreset = -1;

  // For other formats and in preset mode the bitrate text is not even read, so nonsense in it is
  // no error there.
  if (lame && cbrOrAbr) {
    const QString T = c.AudioBitrate.trimmed().toUpper();
    if (T == uAuto) {
      ep.AudioBitrate = 192;
    } else if (IsInt(T)) {
      ep.AudioBitrate = StrToIntDef(T, -1);
    } else {
      ++errorCount;
      if (errors)
        *errors << FormatLangStr(CurrentAppStrings().Main.AudioBitrateMustBeInteger,
                                 c.AudioBitrate);
    }
  }

  ep.AudioSampling = -1;
  {
    const QString T = c.AudioSampling.trimmed().toUpper();
    if (T != uAuto) {
      if (IsInt(T)) {
        ep.AudioSampling = StrToIntDef(T, -1);
      } else {
        ++errorCount;
        if (errors)
          *errors << FormatLangStr(CurrentAppStrings().Main.AudioSamplingMustBeInteger,
                                   c.AudioSampling);
      }
    }
  }

  // Unlike the two values above, an unreadable channel count is no error: it stays -1 and no -ac
  // is sent. "2 - Stereo" is cut to "2".
  ep.AudioChannels = -1;
  {
    QString T = c.AudioChannels.trimmed().toUpper();
    if (T != uAuto) {
      const qsizetype blank = T.indexOf(QLatin1Char(' '));
      if (blank >= 0) T.truncate(blank);
      if (IsInt(T)) ep.AudioChannels = StrToIntDef(T, -1);
    }
  }

  // In percent. 100 adds no option; 50 becomes 128 on ffmpeg's scale, and 33 becomes 84 (84.48
  // rounded).
  ep.AudioVolume = c.AudioVolume;

  // CBR and ABR send the same bitrate option; ABR differs by the added -abr 1. Zero or a negative
  // number sends neither.
  if (ep.AudioBitrate > 0 && cbrOrAbr) {
    add(QStringLiteral("-b:a"), QString::number(ep.AudioBitrate) + QLatin1Char('k'));
    if (ep.MP3BitrateMode == TMP3BitrateMode::bmAbr)
      add(QStringLiteral("-abr"), QStringLiteral("1"));
  }
  if (lame && !cbrOrAbr) {
    if (c.Preset == 0)
      add(QStringLiteral("-b:a"), QStringLiteral("320k"));
    else
      add(QStringLiteral("-q:a"), QString::number(c.Preset - 1));
  }
  if (ep.AudioSampling > 0) add(QStringLiteral("-ar"), QString::number(ep.AudioSampling));
  if (ep.AudioChannels > 0) add(QStringLiteral("-ac"), QString::number(ep.AudioChannels));
  // ffmpeg's -vol scale has 256 for the unchanged volume. Debian's ffmpeg 5.1 still takes it
  // (with a deprecation notice, forwarding it to the volume filter).
  if (ep.AudioVolume != 100)
    add(QStringLiteral("-vol"), QString::number(RoundHalfEven(ep.AudioVolume * 256 / 100.0)));
  // The codec goes in front of the options collected so far. Prepending reverses the order, so the
  // value is put in first and -c:a after it.
  if (!ep.AudioCodec.isEmpty()) {
    P = QStringLiteral("-c:a ") + ep.AudioCodec + P;
    args.prepend(ep.AudioCodec);
    args.prepend(QStringLiteral("-c:a"));
  }
  // Profiles can carry anything; quotes never reach the command line.
  P.remove(DQ);
  for (QString &a : args) a.remove(DQ);

  if (errorCount > 0) {
    // Executing the marker makes ffmpeg fail instead of converting with other settings.
    ep.ArgsAudio = QStringList{ParamsErrorMarker()};
    return ParamsErrorMarker();
  }
  // ffmpeg treats a cover picture in the input as a video stream, so -vn keeps it out of the
  // output, as -sn does with subtitles.
  ep.ArgsAudio = QStringList{QStringLiteral("-vn"), QStringLiteral("-sn")} + args;
  return QString(QStringLiteral("-vn -sn ") + P).trimmed();
}

// Works out the start, end and length of the range and returns the length option. The start is not
// part of the result: it stays in `ep` for the caller, which has to place it around the input.
QString GetAdditionalParamsStr(const TEncoderControls &c, TEncodingParams &ep) {
  // Leaves the offsets and the length in `ep` untouched, so values the caller put there remain in
  // force.
  if (c.bPreviewFromPercent) {
    ep.ArgsAdditional.clear();
    return {};
  }
  QString A;
  QStringList args;
  if (!c.IsCue) {
    ep.DurationMs = -1;
    ep.StartOffsetMs = -1;
    if (c.TimeStart) {
      const int S = MsOf(c.TimeStartH, c.TimeStartM, c.TimeStartS, c.TimeStartMs);
      // A start of zero is the same as no start and stays -1, so no seek is added.
      if (S > 0) ep.StartOffsetMs = S;
    }
    ep.EndOffsetMs = -1;
    if (c.TimeEnd) {
      const int E = MsOf(c.TimeEndH, c.TimeEndM, c.TimeEndS, c.TimeEndMs);
      ep.EndOffsetMs = E;
      // An end before the start gives an empty range, not an error: start 60000 and end 30000 set
      // the end to 0, the length to -60000 and then to 0, and -t 0 is sent.
      if (ep.StartOffsetMs > 0 && E < ep.StartOffsetMs) ep.EndOffsetMs = 0;
      if (ep.EndOffsetMs >= 0) {
        // Start 60000 and end 90000 give 30000. With no start, 90000 - (-1) is 90001, and the next
        // step takes the 1 off again.
        ep.DurationMs = ep.EndOffsetMs - ep.StartOffsetMs;
        // Without a start the offset is -1, so the duration is the end itself.
        if (ep.StartOffsetMs < 0) --ep.DurationMs;
        if (ep.DurationMs < 0) ep.DurationMs = 0;
      }
    }
    if (ep.DurationMs >= 0) {
      A += QStringLiteral(" -t ") + MsToSecStr(ep.DurationMs, 0);
      args << QStringLiteral("-t") << MsToSecStr(ep.DurationMs, 0);
    }
  } else if (ep.li && c.CueSubItems.size() >= 5) {
    // The track's start is an input option (see GetEncodingParams); its length stays here.
    const QString duration = c.CueExactDuration.value_or(c.CueSubItems.at(4));
    // An empty length means that the track runs to the end of the audio file, so -t is left out.
    if (!duration.isEmpty()) {
      A += QStringLiteral(" -t ") + duration;
      args << QStringLiteral("-t") << duration;
    }
  }
  ep.ArgsAdditional = args;
  return A.trimmed();
}

// Plays the source itself, without the encoder settings. The range comes from `ep`, so
// GetAdditionalParamsStr must have run; a CUE track takes the times of its list row, not the exact
// ones the conversion prefers.
QString GetFFplayParamsStr(const TEncoderControls &c, TEncodingParams &ep) {
  QString R = QStringLiteral(" -i ") + DQ + ep.fIn + DQ + QLatin1Char(' ');
  QStringList args{QStringLiteral("-i"), ep.fIn};
  QString title;
  if (c.IsCue && ep.li) {
    const QString start = SubItem(c.CueSubItems, 2);
    const QString duration = SubItem(c.CueSubItems, 4);
    R += QStringLiteral("-ss ") + start;
    args << QStringLiteral("-ss") << start;
    if (!duration.isEmpty()) {
      R += QStringLiteral(" -t ") + duration;
      args << QStringLiteral("-t") << duration;
    }
    title = c.CueRowCaption + QStringLiteral(". ") + SubItem(c.CueSubItems, 0) +
            QStringLiteral(" - Press Q to exit!");
  } else {
    // One seek over the whole offset; the split into a fast and a slow part is not used here.
    if (ep.StartOffsetMs > 0) {
      R += QStringLiteral("-ss ") + MsToSecStr(ep.StartOffsetMs, 4) + QLatin1Char(' ');
      args << QStringLiteral("-ss") << MsToSecStr(ep.StartOffsetMs, 4);
    }
    if (ep.DurationMs > 0) {
      R += QStringLiteral(" -t ") + MsToSecStr(ep.DurationMs, 4);
      args << QStringLiteral("-t") << MsToSecStr(ep.DurationMs, 4);
    }
    title = QStringLiteral("Velmora - ") + QFileInfo(ep.fIn).fileName() +
            QStringLiteral(" - Press Q to exit!");
  }
  R += QStringLiteral(" -sn -window_title ") + DQ + title + DQ;
  args << QStringLiteral("-sn") << QStringLiteral("-window_title") << title;
  ep.ArgsFFplay = args;
  return R;
}

// Encodes to standard output and plays that in ffplay. The string joins both programs with a pipe
// sign, which means something only to a shell, so the list form is split into one argument list
// for each program. It needs the two seek parts and PipeFormat from the earlier steps.
QString GetPreviewParams_Encoding(TEncodingParams &ep) {
  QString R;
  QStringList args;
  if (ep.StartOffsetQuickMs > 0) {
    R += QStringLiteral("-ss ") + MsToSecStr(ep.StartOffsetQuickMs, 4) + QLatin1Char(' ');
    args << QStringLiteral("-ss") << MsToSecStr(ep.StartOffsetQuickMs, 4);
  }
  R += QStringLiteral(" -i ") + DQ + ep.fIn + DQ + QLatin1Char(' ');
  args << QStringLiteral("-i") << ep.fIn;
  if (ep.StartOffsetSlowMs > 0) {
    R += QStringLiteral("-ss ") + MsToSecStr(ep.StartOffsetSlowMs, 4) + QLatin1Char(' ');
    args << QStringLiteral("-ss") << MsToSecStr(ep.StartOffsetSlowMs, 4);
  }
  const QString title = QStringLiteral("Velmora - Conversion Preview - Press Q to exit!");
  R += QLatin1Char(' ') + ep.ParamsAudio + QLatin1Char(' ') + ep.ParamsAdditional +
       QStringLiteral(" - | ") + DQ + ep.ffplay + DQ + QStringLiteral(" -i - -window_title ") + DQ +
       title + DQ;
  // ffmpeg cannot guess a container for a pipe, so the executed form names it.
  args << ep.ArgsAudio << ep.ArgsAdditional << QStringLiteral("-f") << ep.PipeFormat
       << QStringLiteral("-");
  ep.ArgsPreviewEncoding = args;
  ep.ArgsPreviewPlayer = {QStringLiteral("-i"), QStringLiteral("-"),
                          QStringLiteral("-window_title"), title};
  return R;
}

void BuildConversionParams(const TEncoderControls &c, TEncodingParams &ep, QStringList *errors) {
  ep.DisableSubtitles = true;
  QString Pre, Post;
  QStringList preArgs, postArgs;
  // Reset first, because `ep` may still hold the seek of another file and the preview uses
  // whatever is above 0.
  ep.StartOffsetQuickMs = -1;
  ep.StartOffsetSlowMs = -1;

  ep.ParamsAudio = GetAudioParamsStr(c, ep, errors);
  ep.ParamsAdditional = GetAdditionalParamsStr(c, ep);

  // Two-stage seek: the input is opened at most 40 s before the wanted start.
  if (ep.StartOffsetMs > 0 && !c.IsCue) {
    // A start at 100 s gives Q = 60 s: skip 60 s before opening and 40 s by decoding. A start at
    // 25 s gives -15 s, so there is no fast part and all 25 s are decoded. ffmpeg counts from zero
    // again after the first seek, so the second one holds just the rest.
    const int Q = ep.StartOffsetMs - SlowSeekMs;
    ep.StartOffsetQuickMs = Q;
    if (Q > 0) {
      Pre = QStringLiteral("-ss ") + MsToSecStr(Q, 0);
      preArgs << QStringLiteral("-ss") << MsToSecStr(Q, 0);
      ep.StartOffsetSlowMs = SlowSeekMs;
    } else {
      ep.StartOffsetSlowMs = ep.StartOffsetMs;
    }
    Post = QStringLiteral("-ss ") + MsToSecStr(ep.StartOffsetSlowMs, 0) + QLatin1Char(' ');
    postArgs << QStringLiteral("-ss") << MsToSecStr(ep.StartOffsetSlowMs, 0);
  }

  // A CUE track seeks before the input is opened: ffmpeg then decodes from the seek point
  // next to the start instead of from the beginning of the image, and trims to the exact
  // sample, so the decoded samples are the same as with a seek after opening it.
  if (c.IsCue && ep.li && c.CueSubItems.size() >= 5) {
    // The exact start wins when there is one; otherwise the text of the list row is used.
    const QString start = c.CueExactStart.value_or(c.CueSubItems.at(2));
    Pre = QStringLiteral("-ss ") + start;
    preArgs << QStringLiteral("-ss") << start;
  }

  // Without a range the length is that of the input, in whole seconds. Done after
  // GetAdditionalParamsStr, so the conversion gets no -t from it and is not cut at a rounded
  // length.
  if (!c.IsCue && ep.StartOffsetMs <= 0 && ep.EndOffsetMs <= 0)
    ep.DurationMs = static_cast<int>(ep.InputSeconds) * 1000;

  ep.ParamsALL = ep.ParamsAudio + QLatin1Char(' ') + ep.ParamsAdditional;
  // ffmpeg applies an option to the next file named, so the places matter: `Pre` before -i seeks
  // in the input, while `Post` and what follows belong to the output, whose name must come last.
  ep.Params_OnePass = QStringLiteral("-y ") + Pre + QStringLiteral(" -i ") + DQ + ep.fIn + DQ +
                      QLatin1Char(' ') + Post + ep.ParamsAudio + QLatin1Char(' ') +
                      ep.ParamsAdditional + QLatin1Char(' ') + DQ + ep.fOut + DQ;
  ep.Args_OnePass = QStringList{QStringLiteral("-y")} + preArgs +
                    QStringList{QStringLiteral("-i"), ep.fIn} + postArgs + ep.ArgsAudio +
                    ep.ArgsAdditional + QStringList{ep.fOut};
}

// The player's path has to be in `ep` before the preview string is made, and both playing commands
// need the offsets that BuildConversionParams leaves. That function can be called alone when they
// are not wanted.
void GetEncodingParams(const TEncoderControls &c, TEncodingParams &ep, QStringList *errors) {
  ep.ffmpeg = GetFFmpegExe(AppParams);
  ep.ffplay = GetFFplayExe(AppParams);
  BuildConversionParams(c, ep, errors);
  ep.ParamsFFplay = GetFFplayParamsStr(c, ep);
  ep.ParamsPreviewEncoding = GetPreviewParams_Encoding(ep);
}
