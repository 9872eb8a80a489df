#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "conversion/JobPlanner.h"
#include "cue/CueTrackModel.h"

namespace {

// Track 2 has a pregap; the image is 20 s long (the probe says so without running ffmpeg).
const char *kSheet =
    "REM GENRE Rock\r\nREM DATE 2001\r\nPERFORMER \"Disc Artist\"\r\nTITLE \"Album\"\r\n"
    "SONGWRITER \"Writer\"\r\nFILE \"image.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    PERFORMER \"Alpha\"\r\n    INDEX 01 00:01:00\r\n"
    "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 00 00:06:00\r\n    INDEX 01 00:07:37\r\n"
    "  TRACK 03 AUDIO\r\n    TITLE \"Three\"\r\n    INDEX 01 99:00:00\r\n";

class CueTrackModel : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  TCueTrackModel model;
  QString sheet;
  void SetUp() override {
    sheet = tmp.filePath(QStringLiteral("disc.cue"));
    testsupport::WriteFile(sheet, kSheet);
    testsupport::WriteFile(tmp.filePath(QStringLiteral("image.wav")), "RIFF");
  }
  void Open(TCueGaps gaps = TCueGaps::LeaveOut, bool hidden = false) {
    model.Open(sheet, QByteArray(), gaps, hidden, [](const QString &, TCueAudioLength &length) {
      length.DurationMs = 20000;
      length.DurationStr = QStringLiteral("00:00:20.00");
      return true;
    });
  }
};

}  // namespace

TEST_F(CueTrackModel, OpenedSheetGivesCheckedTracksWithExactTimes) {
  QSignalSpy reset(&model, &TCueTrackModel::reset);
  Open();
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(model.SheetFile(), sheet);
  EXPECT_EQ(model.TrackCountText(), QStringLiteral("3"));
  EXPECT_EQ(model.Disc().Title, QStringLiteral("Album"));
  EXPECT_EQ(model.Disc().Genre, QStringLiteral("Rock"));
  ASSERT_EQ(model.Count(), 3);
  const TCueTrack &two = model.Track(1);
  EXPECT_EQ(two.No, QStringLiteral("2"));
  EXPECT_EQ(two.Performer, QStringLiteral("Disc Artist"));  // from the disc
  EXPECT_EQ(two.Start, QStringLiteral("00:00:07.493"));
  EXPECT_EQ(two.ExactStart(), std::optional<QString>(QStringLiteral("00:00:07.493333")));
  EXPECT_TRUE(two.Checked);
  EXPECT_TRUE(model.Track(0).ProblemText().isEmpty());
  // A track that starts past the end of its file is marked with the reason.
  EXPECT_TRUE(model.Track(2).ProblemText().contains(QStringLiteral("Track 3")))
      << model.Track(2).ProblemText().toStdString();
}

// The track editor's texts go to ffmpeg as typed: an edited start gives up the exact time
// and the problem mark; names and tags take the edited number and title with the disc fields.
TEST_F(CueTrackModel, EditsReachNamesTagsAndJobRows) {
  Open();
  QSignalSpy changed(&model, &TCueTrackModel::trackChanged);
  TCueTrackTexts t = model.Track(2).Texts();
  t.No = QStringLiteral("7");
  t.Title = QStringLiteral("Edited");
  t.Start = QStringLiteral("00:00:15.000");
  model.SetTrackTexts(2, t);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
  EXPECT_TRUE(model.Track(2).ProblemText().isEmpty());
  EXPECT_EQ(model.Track(2).ExactStart(), std::nullopt);
  EXPECT_EQ(model.Track(1).ExactStart(), std::optional<QString>(QStringLiteral("00:00:07.493333")));

  TCueDiscFields disc = model.Disc();
  disc.Title = QStringLiteral("New Album");
  model.SetDisc(disc);
  const TCueOutNameInfo name = model.NameInfo(2);
  EXPECT_EQ(name.No, QStringLiteral("7"));
  EXPECT_EQ(name.Title, QStringLiteral("Edited"));
  EXPECT_EQ(name.Album, QStringLiteral("New Album"));
  EXPECT_EQ(name.AlbumArtist, QStringLiteral("Disc Artist"));
  EXPECT_EQ(name.Tracks, QStringLiteral("3"));
  const TCueTagTexts tags = model.TagTexts(0);
  EXPECT_EQ(tags.Performer, QStringLiteral("Alpha"));
  EXPECT_EQ(tags.Songwriter, QStringLiteral("Writer"));
  EXPECT_EQ(tags.Year, QStringLiteral("2001"));
  EXPECT_EQ(tags.AlbumArtist, QStringLiteral("Disc Artist"));

  model.SetChecked(0, false);
  const QList<TJobRow> rows = CueJobRows(model);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows.at(0).RowIndex, 1);
  EXPECT_EQ(rows.at(1).CueCaption, QStringLiteral("7"));
  EXPECT_EQ(rows.at(1).CueSubItems.value(2), QStringLiteral("00:00:15.000"));
  EXPECT_EQ(rows.at(1).CueExactStart, std::nullopt);
  EXPECT_EQ(rows.at(0).CueExactStart, std::optional<QString>(QStringLiteral("00:00:07.493333")));
  EXPECT_EQ(rows.at(1).Input, tmp.filePath(QStringLiteral("image.wav")));
  EXPECT_TRUE(rows.at(1).FailReason.isEmpty());
}

// The Gaps choice and the hidden track work the times out again; check marks and edited
// titles stay, the row of track 0 comes and goes.
TEST_F(CueTrackModel, GapsAndHiddenTrackKeepChecksAndEdits) {
  Open();
  model.SetChecked(2, false);
  TCueTrackTexts t = model.Track(0).Texts();
  t.Title = QStringLiteral("Kept");
  model.SetTrackTexts(0, t);
  model.ApplyGaps(TCueGaps::AppendToPrevious, false);
  EXPECT_EQ(model.Track(0).End, QStringLiteral("00:00:07.493"));
  EXPECT_EQ(model.Track(0).Title, QStringLiteral("Kept"));
  EXPECT_FALSE(model.Track(2).Checked);

  QSignalSpy reset(&model, &TCueTrackModel::reset);
  model.ApplyGaps(TCueGaps::StartOfTrack, true);
  EXPECT_EQ(reset.count(), 1);
  ASSERT_EQ(model.Count(), 4);
  EXPECT_EQ(model.Track(0).SheetNo, 0);
  EXPECT_EQ(model.Track(0).No, QStringLiteral("0"));
  EXPECT_EQ(model.Track(0).End, QStringLiteral("00:00:01.000"));
  EXPECT_EQ(model.Track(2).Start, QStringLiteral("00:00:06.000"));
  EXPECT_FALSE(model.Track(3).Checked);
  model.ApplyGaps(TCueGaps::LeaveOut, false);
  ASSERT_EQ(model.Count(), 3);
  EXPECT_EQ(model.Track(0).Title, QStringLiteral("Kept"));
}

// Reading the sheet again in another code page keeps the check marks; a sheet that is not
// there leaves no tracks.
TEST_F(CueTrackModel, RereadKeepsChecksAndAMissingSheetGivesNothing) {
  Open();
  model.SetChecked(1, false);
  model.Reread(QByteArrayLiteral("WINDOWS-1252"), {});
  ASSERT_EQ(model.Count(), 3);
  EXPECT_FALSE(model.Track(1).Checked);
  EXPECT_TRUE(model.Track(0).Checked);

  model.Open(tmp.filePath(QStringLiteral("missing.cue")), QByteArray(), TCueGaps::LeaveOut, false,
             {});
  EXPECT_EQ(model.Count(), 0);
  EXPECT_EQ(model.Disc().Title, QString());
  model.Clear();
  EXPECT_EQ(model.SheetFile(), QString());
  EXPECT_EQ(model.TrackCountText(), QString());
}
