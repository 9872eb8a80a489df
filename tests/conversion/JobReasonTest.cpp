#include <gtest/gtest.h>

#include "conversion/JobReason.h"
#include "cue/CUEFiles.h"
#include "ui/AppStrings.h"

namespace {

const QString kInput = QStringLiteral("/music/in.ape");
const QString kTemp = QStringLiteral("/out/.in.mp3.42-1.part.mp3");

}  // namespace

// What ffmpeg's lines tell of a failure, and the words a row's status gets for it.
TEST(JobReason, FailureFromConsoleNamesTheCause) {
  const TAppStrings english;
  struct TCase {
    QStringList lines;
    TReasonCode code;
    const char *status;
  } cases[] = {
      {{QStringLiteral("Input #0, ape, from '/music/in.ape':"),
        QStringLiteral("/music/in.ape: Invalid data found when processing input")},
       TReasonCode::InputNotAudio,
       "not a valid APE file"},
      {{QStringLiteral("/music/in.ape: No such file or directory")},
       TReasonCode::InputNotFound,
       "the file does not exist"},
      {{QStringLiteral("/music/in.ape: Permission denied")},
       TReasonCode::InputNotReadable,
       "the input file cannot be read (no permission)"},
      {{QStringLiteral("Output #0, mp3, to '/out/.in.mp3.42-1.part.mp3':"),
        QStringLiteral("/out/.in.mp3.42-1.part.mp3: Permission denied")},
       TReasonCode::OutputNotWritable,
       "no permission to write into the output folder"},
      {{QStringLiteral("av_interleaved_write_frame(): No space left on device"),
        QStringLiteral("Conversion failed!")},
       TReasonCode::DiskFull,
       "the disk is full"},
      {{QStringLiteral("Output file #0 does not contain any stream")},
       TReasonCode::InputNoAudio,
       "the input file holds no audio"},
      {{QStringLiteral("Unknown encoder 'libmp3lame'")},
       TReasonCode::EncoderMissing,
       "this ffmpeg has no encoder for the output format"},
      // Lines that only name the files tell nothing: the exit code is all there is.
      {{QStringLiteral("Input #0, ape, from '/music/in.ape':"),
        QStringLiteral("Output #0, mp3, to '/out/.in.mp3.42-1.part.mp3':"),
        QStringLiteral("Conversion failed!")},
       TReasonCode::FFmpegFailed,
       "ffmpeg failed (exit code 1)"},
      {{}, TReasonCode::FFmpegFailed, "ffmpeg failed (exit code 1)"},
  };
  for (const TCase &c : cases) {
    const TJobReason r = FailureFromConsole(c.lines, 1, kInput, kTemp);
    EXPECT_EQ(r.Code, c.code) << c.status;
    EXPECT_EQ(r.ExitCode, 1u);
    EXPECT_EQ(ReasonShortText(r, english.Main), QLatin1String(c.status));
  }
}

// The whole reason: the short one, the exit code, ffmpeg's line about the cause; a reason
// is worded when it is shown, so the same reason reads in the texts in force then.
TEST(JobReason, WordedWhenShown) {
  TJobReason r = FailureFromConsole(
      {QStringLiteral("/music/in.ape: Invalid data found when processing input")}, 1, kInput, kTemp);
  TAppStrings texts;
  EXPECT_EQ(ReasonFullText(r, texts.Main),
            QStringLiteral("not a valid APE file\nffmpeg ended with exit code 1.\n"
                           "ffmpeg: /music/in.ape: Invalid data found when processing input"));
  EXPECT_EQ(ReasonFullText(r, texts.Main, false),
            QStringLiteral("not a valid APE file\n"
                           "ffmpeg: /music/in.ape: Invalid data found when processing input"));
  texts.Main.ReasonInputNotAudio = QStringLiteral("keine gültige %s-Datei");
  EXPECT_EQ(ReasonShortText(r, texts.Main), QStringLiteral("keine gültige APE-Datei"));

  // An input without an extension, a partial result kept, a track whose times are unusable.
  EXPECT_EQ(ReasonShortText(TJobReason(TReasonCode::InputNotAudio, {QString()}), texts.Main),
            QStringLiteral("not an audio file ffmpeg can read"));
  TJobReason kept(TReasonCode::DecodeErrors);
  kept.KeptAs = QStringLiteral("in_001.mp3");
  EXPECT_TRUE(ReasonFullText(kept, texts.Main).contains(QStringLiteral("\"in_001.mp3\"")));
  TCueTrackProblem p;
  p.Kind = TCueProblemKind::PastEnd;
  p.Ms = 70000;
  p.OtherMs = 60000;
  EXPECT_EQ(ReasonShortText(CueTrackReason(QStringLiteral("3"), p), texts.Main),
            QStringLiteral("Track 3: it starts at 00:01:10.000, at or after the end of its audio "
                           "file (00:01:00.000)"));
  EXPECT_TRUE(CueTrackReason(QStringLiteral("3"), TCueTrackProblem()).isEmpty());
}
