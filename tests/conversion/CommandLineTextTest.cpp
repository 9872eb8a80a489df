/*
 * Checks the full ffmpeg command line as text, from a table of cases compared character by
 * character. Each case starts from fresh default controls, applies its own changes, lets
 * GetEncodingParams fill the parameters from them, and then has CommandLineText build the line.
 * The controls and parameters are rebuilt for each case, so no change carries over to the next.
 */
#include <gtest/gtest.h>

#include <functional>

#include "conversion/CommandLineText.h"
#include "conversion/EncodingParams.h"

namespace {

const QString FFmpeg = QStringLiteral("/app/tools/FFmpeg/ffmpeg");

struct TCmdLineCase {
  const char *name;
  QString input;
  // Empty for a case that runs on the defaults.
  std::function<void(TEncoderControls &, TEncodingParams &)> set;
  // Blanks count: without a start time the line has two between -y and -i, where a time range
  // gives "-y -ss 20.000 -i".
  QString expected;
};

}  // namespace

// The text of the command-line window, to the blank; the file names are shown as they are.
TEST(CommandLineText, OptionsAndNamesToTheBlank) {
  const QString cueImage = QStringLiteral("/m/disc.flac");
  const TCmdLineCase cases[] = {
      {"default settings, one file",
       QStringLiteral("/Music/a.ape"),
       {},
       QStringLiteral("\"/app/tools/FFmpeg/ffmpeg\" -y  -i \"/Music/a.ape\" -vn -sn -c:a "
                      "libmp3lame -q:a 2  \"<output_file.mp3>\"")},
      {"no selected row",
       QStringLiteral("<input_file>"),
       {},
       QStringLiteral("\"/app/tools/FFmpeg/ffmpeg\" -y  -i \"<input_file>\" -vn -sn -c:a "
                      "libmp3lame -q:a 2  \"<output_file.mp3>\"")},
      {"WAV output", QStringLiteral("/Music/a.ape"),
       [](TEncoderControls &c, TEncodingParams &) { c.OutputFormat = enc::ofWAV; },
       QStringLiteral("\"/app/tools/FFmpeg/ffmpeg\" -y  -i \"/Music/a.ape\" -vn -sn  "
                      "\"<output_file.wav>\"")},
      {"names keep their blanks and placeholders",
       QStringLiteral("/My   Music/<output_file>  x.ape"),
       {},
       QStringLiteral("\"/app/tools/FFmpeg/ffmpeg\" -y  -i \"/My   Music/<output_file>  x.ape\" "
                      "-vn -sn -c:a libmp3lame -q:a 2  \"<output_file.mp3>\"")},
      {"invalid bitrate shows the marker", QStringLiteral("/Music/a.ape"),
       [](TEncoderControls &c, TEncodingParams &) {
         // The default line has -q:a 2 and no bitrate, hence the switch to CBR. ERROR then stands
         // in place of all the options between the two names.
         c.BitrateMode = enc::bmiCBR;
         c.AudioBitrate = QStringLiteral("12x");
       },
       QStringLiteral("\"/app/tools/FFmpeg/ffmpeg\" -y  -i \"/Music/a.ape\" ERROR  "
                      "\"<output_file.mp3>\"")},
      {"time range", QStringLiteral("/Music/a.ape"),
       [](TEncoderControls &c, TEncodingParams &) {
         // Start 1 min, end 2 min: the 60 s start is split into 20 s before -i and 40 s after it,
         // and -t is the length, 120 - 60 = 60 s.
         c.TimeStart = true;
         c.TimeStartM = 1;
         c.TimeEnd = true;
         c.TimeEndM = 2;
       },
       QStringLiteral("\"/app/tools/FFmpeg/ffmpeg\" -y -ss 20.000 -i \"/Music/a.ape\" -ss 40.000 "
                      "-vn -sn -c:a libmp3lame -q:a 2 -t 60.000 \"<output_file.mp3>\"")},
      {"CUE track", cueImage,
       [cueImage](TEncoderControls &c, TEncodingParams &ep) {
         c.IsCue = true;
         c.CueRowCaption = QStringLiteral("3");
         // Item 2 is the start, which goes before -i unsplit, and item 4 is the length given to
         // -t.
         c.CueSubItems = {QStringLiteral("Title"),        QString(),
                          QStringLiteral("00:01:07.493"), QString(),
                          QStringLiteral("00:00:52.507"), cueImage};
         ep.li = &c;  // only "a row is given" is read
       },
       QStringLiteral("\"/app/tools/FFmpeg/ffmpeg\" -y -ss 00:01:07.493 -i \"/m/disc.flac\" -vn "
                      "-sn -c:a libmp3lame -q:a 2 -t 00:00:52.507 \"<output_file.mp3>\"")},
  };
  for (const TCmdLineCase &t : cases) {
    TEncoderControls c = DefaultEncoderControls(PreparedEncoderControls(QStringLiteral("Auto")),
                                                QStringLiteral("Auto"));
    TEncodingParams ep;
    ep.fIn = t.input;
    // The extension lands inside the bracket, as in <output_file.mp3>, while the same placeholder
    // within an input name stays untouched.
    ep.fOut = QStringLiteral("<output_file>");
    // Must run before GetEncodingParams, which reads these changes; calling an empty std::function
    // would throw.
    if (t.set) t.set(c, ep);
    GetEncodingParams(c, ep);
    ep.ffmpeg = FFmpeg;
    EXPECT_EQ(CommandLineText(c, ep), t.expected) << t.name;
  }
}
