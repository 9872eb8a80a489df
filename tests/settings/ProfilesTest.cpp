/*
 * Checks saving and loading of encoder profiles, the list of profile files, and display names that
 * carry colour tags. In a TEncoderProfile the format, bitrate and sampling rate are indexes into
 * the lists of a TProfileBoxes, while the file holds the texts, so reading and writing need the
 * same lists in the same order. ReadProfile lays the file over the value it is given, which is why
 * a missing key keeps its old value. Escapes in a display name are expanded before its tags are
 * parsed.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include "TestSupport.h"
#include "settings/Profiles.h"

namespace {

// Index 0 is the automatic entry in both number lists, and the tests rely on the positions after
// it: bitrate 128 is 12, 192 is 14, and sampling rate 44100 is 8.
TProfileBoxes Boxes() {
  TProfileBoxes b;
  b.OutputFormat = {QStringLiteral("MP3"), QStringLiteral("WAV")};
  b.AudioBitrate = {QStringLiteral("Auto")};
  for (const int v : {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320})
    b.AudioBitrate << QString::number(v);
  b.AudioSampling = {QStringLiteral("Auto")};
  for (const int v : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
    b.AudioSampling << QString::number(v);
  return b;
}

class ProfilesTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString File() const { return dir.filePath(QStringLiteral("p.ini")); }
  // Reads a profile of the given AUDIO/ADDITIONAL lines over `current`.
  TEncoderProfile Read(const QByteArray &lines, TEncoderProfile current = {}) {
    // `lines` must bring their own section headers.
    testsupport::WriteFile(File(), lines);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in void
    // functions.
    EXPECT_TRUE(ReadProfile(File(), Boxes(), current));
    return current;
  }
};

}  // namespace

TEST_F(ProfilesTest, EveryValueSurvivesSaveAndLoad) {
  TEncoderProfile p;
  p.OutputFormat = 1;
  p.AudioBitrate = 14;  // 192
  p.BitrateMode = 1;
  p.LamePreset = 7;
  p.AudioSampling = 8;  // 44100
  p.AudioChannels = 1;
  p.Volume = 250;
  p.TimeStart = true;
  p.TimeStartH = 1, p.TimeStartM = 2, p.TimeStartS = 3, p.TimeStartMs = 456;
  p.TimeEnd = true;
  // 60 minutes must come back as 60 and not be carried over into the hours.
  p.TimeEndH = 10, p.TimeEndM = 60, p.TimeEndS = 59, p.TimeEndMs = 999;
  ASSERT_TRUE(WriteProfile(File(), p, Boxes()));
  TEncoderProfile back;
  ASSERT_TRUE(ReadProfile(File(), Boxes(), back));
  EXPECT_EQ(back, p);

  // Fixes the layout of a new file: MAIN with the program's name, then AUDIO, with format index 1
  // written as WAV and bitrate index 14 as 192.
  const QString text = QString::fromUtf8(testsupport::ReadFile(File()));
  EXPECT_TRUE(
      text.startsWith(QStringLiteral("[MAIN]\r\nAppName=Velmora\r\nAppVer=1.0\r\n[AUDIO]\r\n"
                                     "OutputFormat=WAV\r\nAudioBitrate=192\r\n")));

  // The automatic entries are written as an empty bitrate and a sampling rate of 0.
  ASSERT_TRUE(WriteProfile(File(), TEncoderProfile{}, Boxes()));
  const QString autoText = QString::fromUtf8(testsupport::ReadFile(File()));
  EXPECT_TRUE(autoText.contains(QStringLiteral("AudioBitrate=\r\n")));
  EXPECT_TRUE(autoText.contains(QStringLiteral("AudioSampling=0\r\n")));
}

TEST_F(ProfilesTest, SavingOverAProfileKeepsItsDisplayNameAndOtherKeys) {
  // Saving changes an existing file in place: Volume goes from 5 to the default 100, while
  // DisplayName and the unknown key Note stay.
  testsupport::WriteFile(
      File(),
      "[MAIN]\r\nDisplayName=Radio[clb=255,240,200]\r\n[AUDIO]\r\nVolume=5\r\nNote=mine\r\n");
  ASSERT_TRUE(WriteProfile(File(), TEncoderProfile{}, Boxes()));
  TProfileInfo info;
  ASSERT_TRUE(ReadProfileInfo(File(), info));
  // The colour tag comes back as part of the name; ReadProfileInfo does not take it apart.
  EXPECT_EQ(info.DisplayName, QStringLiteral("Radio[clb=255,240,200]"));
  EXPECT_TRUE(testsupport::ReadFile(File()).contains("Note=mine\r\n"));
  EXPECT_TRUE(testsupport::ReadFile(File()).contains("Volume=100\r\n"));
}

TEST_F(ProfilesTest, EachKeyFollowsItsReadingRule) {
  TEncoderProfile current;
  // Set away from the fixed fallbacks to tell the two apart: OutputFormat=ogg gives 0 and not the
  // current 1, but Volume=loud keeps 150.
  current.OutputFormat = 1;
  current.AudioBitrate = 14;
  current.Volume = 150;
  current.TimeStartM = 7;
  current.AudioChannels = 2;
  // A number outside its range is clamped for Volume and the time parts, but replaced by a fixed
  // value for AudioBitrateMode (2), LamePreset (3) and AudioChannels (-1). A bitrate has to be an
  // entry of the list, so 100 gives the automatic index 0 and not its nearest neighbour. The lines
  // end in a bare line feed, unlike those of saved files, and must parse as well.
  const struct {
    const char *lines;
    std::function<bool(const TEncoderProfile &)> holds;
  } cases[] = {
      {"[AUDIO]\nOutputFormat= Wav \n",
       [](const TEncoderProfile &p) { return p.OutputFormat == 1; }},
      {"[AUDIO]\nOutputFormat=mp3\n", [](const TEncoderProfile &p) { return p.OutputFormat == 0; }},
      {"[AUDIO]\nOutputFormat=ogg\n", [](const TEncoderProfile &p) { return p.OutputFormat == 0; }},
      {"[AUDIO]\nOutputFormat=\n", [](const TEncoderProfile &p) { return p.OutputFormat == 0; }},
      {"[AUDIO]\nAudioBitrateMode=7\n",
       [](const TEncoderProfile &p) { return p.BitrateMode == 2; }},
      {"[AUDIO]\nAudioBitrateMode=-1\n",
       [](const TEncoderProfile &p) { return p.BitrateMode == 2; }},
      {"[AUDIO]\nAudioBitrateMode=1\n",
       [](const TEncoderProfile &p) { return p.BitrateMode == 1; }},
      {"[AUDIO]\nLamePreset=99\n", [](const TEncoderProfile &p) { return p.LamePreset == 3; }},
      {"[AUDIO]\nAudioBitrate=192\n",
       [](const TEncoderProfile &p) { return p.AudioBitrate == 14; }},
      {"[AUDIO]\nAudioBitrate=128\n",
       [](const TEncoderProfile &p) { return p.AudioBitrate == 12; }},
      {"[AUDIO]\nAudioBitrate=100\n", [](const TEncoderProfile &p) { return p.AudioBitrate == 0; }},
      {"[AUDIO]\nAudioBitrate=abc\n", [](const TEncoderProfile &p) { return p.AudioBitrate == 0; }},
      {"[AUDIO]\nAudioSampling=0\n", [](const TEncoderProfile &p) { return p.AudioSampling == 0; }},
      {"[AUDIO]\nAudioSampling=abc\n",
       [](const TEncoderProfile &p) { return p.AudioSampling == 0; }},
      {"[AUDIO]\nAudioSampling=44100\n",
       [](const TEncoderProfile &p) { return p.AudioSampling == 8; }},
      {"[AUDIO]\nAudioChannels=5\n",
       [](const TEncoderProfile &p) { return p.AudioChannels == -1; }},
      {"[AUDIO]\nAudioChannels=1\n", [](const TEncoderProfile &p) { return p.AudioChannels == 1; }},
      {"[AUDIO]\nVolume=500\n", [](const TEncoderProfile &p) { return p.Volume == 300; }},
      {"[AUDIO]\nVolume=-5\n", [](const TEncoderProfile &p) { return p.Volume == 0; }},
      {"[AUDIO]\nVolume=loud\n", [](const TEncoderProfile &p) { return p.Volume == 150; }},
      {"[ADDITIONAL]\nTimeStartH=11\nTimeEndMs=1000\nTimeEndS=-2\n",
       [](const TEncoderProfile &p) {
         // 11 hours is held to 10, 1000 ms to 999 and -2 seconds to 0.
         return p.TimeStartH == 10 && p.TimeEndMs == 999 && p.TimeEndS == 0;
       }},
      {"[ADDITIONAL]\nTimeStart=2\nTimeEnd=0\n",
       [](const TEncoderProfile &p) { return p.TimeStart && !p.TimeEnd; }},
      // Missing keys leave every value as it was.
      {"[MAIN]\nDisplayName=x\n", [current](const TEncoderProfile &p) { return p == current; }},
  };
  for (const auto &c : cases) EXPECT_TRUE(c.holds(Read(c.lines, current))) << c.lines;
}

TEST_F(ProfilesTest, AMissingProfileChangesNothing) {
  TEncoderProfile p;
  // Stands for what the caller had before; a failed read must return false and leave it.
  p.Volume = 42;
  EXPECT_FALSE(ReadProfile(dir.filePath(QStringLiteral("missing.ini")), Boxes(), p));
  EXPECT_EQ(p.Volume, 42);
  TProfileInfo info;
  EXPECT_FALSE(ReadProfileInfo(dir.filePath(QStringLiteral("missing.ini")), info));
}

TEST_F(ProfilesTest, TheProfileListIsSortedAndLeavesOutTheLastSession) {
  // Each file to be left out has its own reason: the last session's profile, another suffix, and a
  // place in a subfolder.
  for (const char *name : {"b.ini", "A.INI", "__Last.ini", "c.txt", "sub/d.ini", "My Preset.ini"})
    testsupport::WriteFile(dir.filePath(QLatin1String(name)), "[MAIN]\r\n");
  const QStringList files = ProfileFiles(dir.path(), dir.filePath(QStringLiteral("__Last.ini")));
  // The order ignores case: sorting by character code would put My Preset.ini before b.ini. The
  // suffix matches in any case too, so A.INI is in the list.
  EXPECT_EQ(files, (QStringList{dir.filePath(QStringLiteral("A.INI")),
                                dir.filePath(QStringLiteral("b.ini")),
                                dir.filePath(QStringLiteral("My Preset.ini"))}));
  TProfileInfo info;
  // This profile has no DisplayName key, so its name is made from the file name without the
  // suffix.
  ASSERT_TRUE(ReadProfileInfo(files.at(2), info));
  EXPECT_EQ(info.ShortFileName, QStringLiteral("My Preset.ini"));
  EXPECT_EQ(info.DisplayName, QStringLiteral("My Preset"));
}

TEST(ProfileDisplay, ColourTagsGiveColoursAndTheTextEndsBeforeTheFirstTag) {
  // The C++ string holds a backslash and an n, as typed in an INI file; expanding turns them into
  // a line break before the tags are read.
  const TProfileDisplay radio = ParseProfileDisplay(ExpandProfileEscapes(
      QStringLiteral("Radio\\nHigh quality[clb=200,230,255][clf=000,000,128]")));
  EXPECT_EQ(radio.Text, QStringLiteral("Radio\nHigh quality"));
  ASSERT_TRUE(radio.HasBackground);
  // The first number of a tag goes to the lowest byte and the third to the highest of the three,
  // which makes 0x00FFE6C8 here.
  EXPECT_EQ(radio.Background, 200u + 230u * 256 + 255u * 65536);
  ASSERT_TRUE(radio.HasFont);
  EXPECT_EQ(radio.Font, 128u * 65536);

  const TProfileDisplay red = ParseProfileDisplay(QStringLiteral("  Speech [clf=128,000,000]"));
  EXPECT_EQ(red.Text, QStringLiteral("Speech"));
  EXPECT_FALSE(red.HasBackground);
  EXPECT_EQ(red.Font, 128u);

  // A group that is no number leaves that colour at its default; the text is still cut.
  const TProfileDisplay bad =
      ParseProfileDisplay(QStringLiteral("Odd[clf=1x0,000,000][clb=300,000,000]"));
  EXPECT_EQ(bad.Text, QStringLiteral("Odd"));
  EXPECT_FALSE(bad.HasFont);
  ASSERT_TRUE(bad.HasBackground);
  // 300 is 256 + 44, so 44 is left.
  EXPECT_EQ(bad.Background, 300u & 0xFF);  // the low eight bits

  EXPECT_EQ(ExpandProfileEscapes(QStringLiteral("a\\tb")), QStringLiteral("a\tb"));
  EXPECT_EQ(ParseProfileDisplay(QStringLiteral(" plain ")).Text, QStringLiteral("plain"));
}

TEST(ProfileDisplay, LighteningAddsFifteenPercentAndStopsAtWhite) {
  // Each colour byte is raised on its own, so the 240 that is capped in the second case does not
  // spill into the byte beside it.
  EXPECT_EQ(LightenColor(0x00C8C8C8), 0x00E6E6E6u);  // 200 -> 230
  EXPECT_EQ(LightenColor(0x00F0FF00), 0x00FFFF00u);  // 240 -> 255 (276 capped), 0 stays 0
  EXPECT_EQ(LightenColor(0x00010203), 0x00010203u);  // 15 % of a small value is 0
}

// The formats after MP3 and WAV and their settings: read by name in any case, held to their
// ranges, written after the keys a profile had before; the shipped profiles select them.
TEST_F(ProfilesTest, NewFormatsAndReplayGain) {
  TProfileBoxes boxes = Boxes();
  // Appended at the end, so MP3 and WAV keep 0 and 1 while FLAC, Opus and AAC become 2, 3 and 4.
  boxes.OutputFormat << QStringLiteral("FLAC") << QStringLiteral("Opus") << QStringLiteral("AAC");
  // The fixture's Read uses the two formats of Boxes(), where FLAC would be unknown and give 0.
  auto read = [&](const QByteArray &lines, TEncoderProfile p = {}) {
    testsupport::WriteFile(File(), lines);
    EXPECT_TRUE(ReadProfile(File(), boxes, p));
    return p;
  };
  EXPECT_EQ(read("[AUDIO]\nOutputFormat=FLAC\n").OutputFormat, 2);
  EXPECT_EQ(read("[AUDIO]\nOutputFormat= opus\n").OutputFormat, 3);
  EXPECT_EQ(read("[AUDIO]\nOutputFormat=Aac\n").OutputFormat, 4);
  EXPECT_EQ(read("[AUDIO]\nOutputFormat=vorbis\n").OutputFormat, 0);
  EXPECT_EQ(read("[AUDIO]\nFlacCompression=12\n").FlacCompression, 8);
  EXPECT_EQ(read("[AUDIO]\nFlacCompression=-1\n").FlacCompression, 0);
  EXPECT_EQ(read("[AUDIO]\nOpusBitrate=10\n").OpusBitrate, 32);
  EXPECT_EQ(read("[AUDIO]\nAacBitrate=999\n").AacBitrate, 320);
  EXPECT_EQ(read("[AUDIO]\nReplayGain=album\n").ReplayGain, 2);
  // Starting from 1 shows that an unknown word and a missing key both keep the current mode.
  TEncoderProfile track;
  track.ReplayGain = 1;
  EXPECT_EQ(read("[AUDIO]\nReplayGain=maybe\n", track).ReplayGain, 1);
  EXPECT_EQ(read("[AUDIO]\nVolume=90\n", track).ReplayGain, 1);

  TEncoderProfile p;
  p.OutputFormat = 3;
  p.FlacCompression = 7;
  p.OpusBitrate = 96;
  p.AacBitrate = 256;
  p.ReplayGain = 2;
  QFile::remove(File());  // a new file: the keys in the order they are written
  ASSERT_TRUE(WriteProfile(File(), p, boxes));
  TEncoderProfile back;
  ASSERT_TRUE(ReadProfile(File(), boxes, back));
  EXPECT_EQ(back, p);
  const QByteArray text = testsupport::ReadFile(File());
  EXPECT_TRUE(text.contains("OutputFormat=Opus\r\n"));
  EXPECT_TRUE(
      text.contains("Volume=100\r\nFlacCompression=7\r\nOpusBitrate=96\r\nAacBitrate=256\r\n"
                    "ReplayGain=ALBUM\r\n"));

  // The expected numbers are positions in `boxes`; a shipped profile whose format name is not in
  // that list would give 0 and fail here.
  const struct {
    const char *file;
    int format;
  } shipped[] = {{"FLAC archive.ini", 2}, {"Opus 160 kbps.ini", 3}, {"AAC 256 kbps.ini", 4}};
  for (const auto &s : shipped) {
    TEncoderProfile q;
    ASSERT_TRUE(ReadProfile(
        QStringLiteral(VELMORA_SOURCE_DIR "/resources/profiles/") + QLatin1String(s.file), boxes,
        q))
        << s.file;
    EXPECT_EQ(q.OutputFormat, s.format) << s.file;
    EXPECT_EQ(q.ReplayGain, 2) << s.file;
  }
}
