#include "cue/CueTrackModel.h"

#include <QFileInfo>

#include "tags/CoverArt.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "util/KW_FileSystem.h"

QString TCueTrack::ProblemText() const {
  return CueTrackProblemText(QString::number(SheetNo), Problem, CurrentAppStrings().Main);
}

std::optional<QString> TCueTrack::ExactStart() const {
  if (!HasExactTimes || Start != FilledStart) return std::nullopt;
  return ExactStartText;
}

std::optional<QString> TCueTrack::ExactDuration() const {
  if (!HasExactTimes || Duration != FilledDuration) return std::nullopt;
  return ExactDurationText;
}

TCueTrackTexts TCueTrack::Texts() const {
  return {No, Title, Performer, AudioFile, Start, Duration};
}

TCueTrackModel::TCueTrackModel(QObject *parent) : QObject(parent), fCue(std::make_unique<TCUE>()) {}

TCueTrackModel::~TCueTrackModel() = default;

void TCueTrackModel::SetTimes(TCueTrack &track, const TTrackInfo &t) {
  track.Start = t.TrackStartTimeStr;
  track.End = t.TrackEndTimeStr;
  track.Duration = t.DurationTimeStr;
  track.HasExactTimes = t.StartFrames >= 0;
  track.ExactStartText = track.HasExactTimes ? TrackExactStart(t) : QString();
  track.ExactDurationText = track.HasExactTimes ? TrackExactDuration(t) : QString();
  track.FilledStart = t.TrackStartTimeStr;
  track.FilledDuration = t.DurationTimeStr;
  track.CutStartFrames = track.HasExactTimes ? t.StartFrames : -1;
  track.CutEndFrames = track.HasExactTimes ? t.EndFrames : -1;
}

TCueTrack TCueTrackModel::MakeTrack(const TTrackInfo &t) const {
  TCueTrack track;
  track.SheetNo = t.No;
  track.No = QString::number(t.No);
  // The audio before track 1 has no title in the sheet.
  track.Title = t.No == 0 ? CurrentAppStrings().Main.CueHiddenTrackTitle : t.Title;
  track.Performer = t.Performer;
  SetTimes(track, t);
  track.AudioFile = t.FileName;
  // A track whose times are unusable stays in the list, marked, and fails with its reason
  // when converted.
  if (t.No != 0) track.Problem = t.Problem;
  return track;
}

void TCueTrackModel::Open(const QString &fileName, const QByteArray &codePage, TCueGaps gaps,
                          bool hiddenTrack, const TCueProbeFunction &probe) {
  fCue = std::make_unique<TCUE>();
  fTracks.clear();
  fDisc = TCueDiscFields();

  QString name = fileName;
  // A bare name means a sheet in the program's own folder, not in the current folder.
  if (!name.isEmpty() && !name.contains(QLatin1Char('/')))
    name = ExeDir() + QLatin1Char('/') + name;
  fSheetFile = name;

  fCue->Probe = probe;
  fCue->CueFileName = name;
  fCue->CodePage = codePage;
  fCue->Gaps = gaps;
  fCue->ExtractHiddenTrack = hiddenTrack;
  fCue->GetInfo();
  fCue->Probe = nullptr;

  const TDiscInfo &D = fCue->DiscInfo;
  fDisc.AudioFile = D.FileName;
  fDisc.Performer = D.Performer;
  fDisc.Title = D.Title;
  fDisc.Songwriter = D.Songwriter;
  fDisc.Genre = D.Rem_Genre;
  fDisc.Date = D.Rem_Date;
  fDisc.DiscID = D.Rem_DiscID;
  fDisc.Comment = D.Rem_Comment;
  if (fCue->ExtractHiddenTrack && D.HasHiddenTrack) fTracks.append(MakeTrack(D.HiddenTrack));
  for (const TTrackInfo &t : D.Tracks) fTracks.append(MakeTrack(t));
  Q_EMIT reset();
}

void TCueTrackModel::Reread(const QByteArray &codePage, const TCueProbeFunction &probe) {
  if (fSheetFile.isEmpty()) return;
  QList<bool> checks;
  for (const TCueTrack &t : std::as_const(fTracks)) checks.append(t.Checked);
  Open(fSheetFile, codePage, fCue->Gaps, fCue->ExtractHiddenTrack, probe);
  bool changed = false;
  for (qsizetype i = 0; i < checks.size() && i < fTracks.size(); ++i) {
    changed = changed || fTracks[i].Checked != checks.at(i);
    fTracks[i].Checked = checks.at(i);
  }
  if (changed) Q_EMIT reset();
}

void TCueTrackModel::Clear() {
  fCue = std::make_unique<TCUE>();
  fSheetFile.clear();
  fDisc = TCueDiscFields();
  fTracks.clear();
  Q_EMIT reset();
}

void TCueTrackModel::ApplyGaps(TCueGaps gaps, bool hiddenTrack) {
  fCue->ApplyGaps(gaps, hiddenTrack);
  const TDiscInfo &D = fCue->DiscInfo;
  if (D.TrackCount == 0 || fTracks.isEmpty()) return;
  const bool hiddenShown = fTracks.constFirst().SheetNo == 0;
  const bool hiddenWanted = fCue->ExtractHiddenTrack && D.HasHiddenTrack;
  if (hiddenShown && !hiddenWanted) fTracks.removeFirst();
  if (!hiddenShown && hiddenWanted) fTracks.prepend(MakeTrack(D.HiddenTrack));
  for (TCueTrack &t : fTracks) {
    if (t.SheetNo == 0)
      SetTimes(t, D.HiddenTrack);
    else if (t.SheetNo <= D.Tracks.size())
      SetTimes(t, D.Tracks.at(t.SheetNo - 1));
  }
  if (hiddenShown != hiddenWanted) {
    Q_EMIT reset();
    return;
  }
  for (int i = 0; i < Count(); ++i) Q_EMIT trackChanged(i);
}

bool TCueTrackModel::NoEmbeddedSheet() const {
  return fCue->Embedded && fCue->Src.isEmpty() && QFileInfo(fSheetFile).isFile();
}

QStringList TCueTrackModel::Notes() const {
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  QStringList notes;
  if (fCue->Embedded && !fCue->Src.isEmpty()) notes.append(M.CueSheetEmbedded);
  for (const TCueFileChoice &c : fCue->FileChoices)
    notes.append(FormatLangStr(M.CueAudioFileTaken, QFileInfo(c.Named).fileName(),
                               QFileInfo(c.Taken).fileName()));
  return notes;
}

QString TCueTrackModel::TrackCountText() const {
  return fSheetFile.isEmpty() ? QString() : QString::number(fCue->DiscInfo.TrackCount);
}

QString TCueTrackModel::DurationText() const { return fCue->DiscInfo.DurationSecStr; }

void TCueTrackModel::SetDisc(const TCueDiscFields &disc) {
  if (disc == fDisc) return;
  fDisc = disc;
  Q_EMIT discChanged();
}

void TCueTrackModel::SetTracks(const QList<TCueTrack> &tracks) {
  fTracks = tracks;
  Q_EMIT reset();
}

void TCueTrackModel::SetTrackTexts(int i, const TCueTrackTexts &texts) {
  if (i < 0 || i >= Count()) return;
  TCueTrack &t = fTracks[i];
  if (t.Texts() == texts) return;
  // Times typed by hand take the place of the sheet's unusable ones: the mark goes.
  if (t.Start != texts.Start || t.Duration != texts.Duration) t.Problem = TCueTrackProblem();
  // The End stays as it is; the texts are used as typed.
  t.No = texts.No;
  t.Title = texts.Title;
  t.Performer = texts.Performer;
  t.AudioFile = texts.AudioFile;
  t.Start = texts.Start;
  t.Duration = texts.Duration;
  Q_EMIT trackChanged(i);
}

void TCueTrackModel::SetChecked(int i, bool checked) {
  if (i < 0 || i >= Count() || fTracks.at(i).Checked == checked) return;
  fTracks[i].Checked = checked;
  Q_EMIT trackChanged(i);
}

int TCueTrackModel::CheckedCount() const {
  int n = 0;
  for (const TCueTrack &t : fTracks)
    if (t.Checked) ++n;
  return n;
}

TCueOutNameInfo TCueTrackModel::NameInfo(int i) const {
  const TCueTrack &t = fTracks.at(i);
  TCueOutNameInfo info;
  info.No = t.No;
  info.Tracks = TrackCountText();
  info.Album = fDisc.Title;
  info.Title = t.Title;
  info.AlbumArtist = fDisc.Performer;
  info.Artist = t.Performer;
  info.Genre = fDisc.Genre;
  info.Year = fDisc.Date;
  info.Comment = fDisc.Comment;
  info.AudioFile = t.AudioFile;
  return info;
}

TCueTagTexts TCueTrackModel::TagTexts(int i) const {
  const TCueTrack &t = fTracks.at(i);
  TCueTagTexts tags;
  tags.Performer = t.Performer;
  tags.Album = fDisc.Title;
  tags.Title = t.Title;
  tags.Genre = fDisc.Genre;
  tags.Year = fDisc.Date;
  tags.TrackNo = t.No;
  tags.TrackCount = TrackCountText();
  tags.Comment = fDisc.Comment;
  tags.Songwriter = fDisc.Songwriter;
  // Only the tags of FLAC, Opus and MP4 outputs carry these.
  tags.AlbumArtist = fDisc.Performer;
  if (fCue) {
    tags.DiscNumber = fCue->DiscInfo.Rem_DiscNumber;
    tags.DiscTotal = fCue->DiscInfo.Rem_TotalDiscs;
  }
  return tags;
}

QString TCueTrackModel::CoverFile() const {
  return fSheetFile.isEmpty() ? QString() : FindFolderCover(QFileInfo(fSheetFile).path());
}

QString CueTooManyTracksText() {
  return FormatLangStr(CurrentAppStrings().Main.CueSheetTooManyTracks,
                       QString::number(MaxCueTracks));
}
