// The CUE Sheet page of the main window: the disc fields, the track list, output names,
// tags and the playlist of CUE tracks.

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/PROCS.h"
#include "app/gui/Main.h"
#include "conversion/OutputFiles.h"
#include "conversion/RunState.h"
#include "conversion/gui/CmdLine.h"
#include "cue/CUEFiles.h"
#include "cue/CuePage.h"
#include "cue/CueUtils.h"
#include "cue/gui/CueTracks.h"
#include "media/FFmpegProbe.h"
#include "media/gui/FileInfo.h"
#include "tags/TagTransfer.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "ui/gui/Dialogs.h"
#include "ui/gui/ElidedLabel.h"
#include "util/KW_FileSystem.h"
#include "util/KW_Strings.h"
#include "util/TextFiles.h"

namespace {

// Performer texts are red, titles blue, on the page, in the list and in the track editor.
const QColor kPerformerColor(0xCC, 0x00, 0x00);
const QColor kTitleColor(0x00, 0x00, 0xD9);

// Column of lvCue that holds sub-item i (the caption, with the check box, is column 0).
constexpr int CueCol(int subItem) { return subItem + 1; }

// The note under the audio file: which file was taken, where the sheet came from.
const QColor kNoteColor(0xA0, 0x50, 0x00);

// Item data of a track row. Column 0: the sheet's track number (0 for the audio before
// track 1). The start and duration columns: the exact time ffmpeg gets, and the text the
// column was filled with (an edited text goes to ffmpeg as typed instead).
constexpr int kTrackNoRole = Qt::UserRole + 4;
constexpr int kExactRole = Qt::UserRole + 2;
constexpr int kFilledRole = Qt::UserRole + 3;

void SetCueRowTimes(QTreeWidgetItem *item, const TTrackInfo &t) {
  item->setText(CueCol(2), t.TrackStartTimeStr);
  item->setText(CueCol(3), t.TrackEndTimeStr);
  item->setText(CueCol(4), t.DurationTimeStr);
  const bool exact = t.StartFrames >= 0;
  item->setData(CueCol(2), kExactRole, exact ? QVariant(TrackExactStart(t)) : QVariant());
  item->setData(CueCol(4), kExactRole, exact ? QVariant(TrackExactDuration(t)) : QVariant());
  item->setData(CueCol(2), kFilledRole, t.TrackStartTimeStr);
  item->setData(CueCol(4), kFilledRole, t.DurationTimeStr);
}

std::optional<QString> ExactTime(const QTreeWidgetItem *li, int column) {
  const QVariant exact = li->data(column, kExactRole);
  if (!exact.isValid() || li->text(column) != li->data(column, kFilledRole).toString())
    return std::nullopt;
  return exact.toString();
}

QLineEdit *MakeDiscEdit(QWidget *parent, const char *name, const QColor &color = QColor(),
                        bool bold = false) {
  auto *ed = new QLineEdit(parent);
  ed->setObjectName(QLatin1String(name));
  if (color.isValid()) {
    QPalette pal = ed->palette();
    pal.setColor(QPalette::Text, color);
    ed->setPalette(pal);
  }
  if (bold) {
    QFont f = ed->font();
    f.setBold(true);
    ed->setFont(f);
  }
  return ed;
}

// "codec / Channels: 2 / 44100 Hz / Size: 3.4 MB / encoder" of the first audio stream. The
// ffmpeg probe alone leaves the rate to MediaInfo; until that has filled it, it is read from
// the stream line. An unknown encoder leaves no empty last part.
QString AudioFileInfoLine(const TVideoFileInfo &vfi, qint64 size) {
  const TAudioStreamInfo &a = vfi.AudioStreams[0];
  qint64 rate = a.SamplingRate;
  if (rate <= 0) {
    static const QRegularExpression hz(QStringLiteral("(\\d+) Hz"));
    for (const TSTreamInfoStr &s : vfi.StreamsStr) {
      if (!s.StreamExists || !s.Str1.contains(QLatin1String("Audio:"))) continue;
      const QRegularExpressionMatch m = hz.match(s.Str1);
      if (m.hasMatch()) rate = m.captured(1).toLongLong();
      break;
    }
  }
  const QString sep = QStringLiteral(" / ");
  QString line = CodecDisplayName(a.Codec) + sep + QStringLiteral("Channels: ") +
                 QString::number(a.Channels) + sep + QString::number(rate) + QStringLiteral(" Hz") +
                 sep + QStringLiteral("Size: ") + FormatSize(size);
  if (!a.EncodedLibrary.isEmpty()) line += sep + a.EncodedLibrary;
  return line;
}

// The audio information line: grey, or red when it says that the audio file is missing.
void SetAudioInfoColor(QLabel *label, bool missing) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, missing ? QColor(0xCC, 0x00, 0x00) : QColor(0x80, 0x80, 0x80));
  label->setPalette(pal);
  // Styles colour it by the same property.
  label->setProperty("missing", missing);
  label->style()->unpolish(label);
  label->style()->polish(label);
}

}  // namespace

void TFormMain::CreateCuePage(QWidget *page) {
  auto *pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(6, 6, 6, 6);
  pageLayout->setSpacing(6);

  gbCueDiscInfo = new QGroupBox(page);
  gbCueDiscInfo->setObjectName(QStringLiteral("gbCueDiscInfo"));
  auto *g = new QGridLayout(gbCueDiscInfo);
  g->setContentsMargins(8, 6, 8, 8);
  g->setHorizontalSpacing(6);
  g->setVerticalSpacing(4);
  auto label = [this](QLabel *&lbl, QWidget *buddy) {
    lbl = new QLabel(gbCueDiscInfo);
    lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (buddy) lbl->setBuddy(buddy);
  };

  lblCueFile = new TElidedLabel(gbCueDiscInfo);
  lblCueFile->setObjectName(QStringLiteral("lblCueFile"));
  {
    QFont f = lblCueFile->font();
    f.setBold(true);
    lblCueFile->setFont(f);
  }
  label(lblCueFileDesc, nullptr);
  edCueDiscInfo_AudioFile = MakeDiscEdit(gbCueDiscInfo, "edCueDiscInfo_AudioFile");
  label(lblCueDiscInfo_AudioFile, edCueDiscInfo_AudioFile);
  lblCueAudioFileInfo = new TElidedLabel(gbCueDiscInfo);
  lblCueAudioFileInfo->setObjectName(QStringLiteral("lblCueAudioFileInfo"));
  SetAudioInfoColor(lblCueAudioFileInfo, false);
  lblCueAudioFileNote = new QLabel(gbCueDiscInfo);
  lblCueAudioFileNote->setObjectName(QStringLiteral("lblCueAudioFileNote"));
  lblCueAudioFileNote->setWordWrap(true);
  {
    QPalette pal = lblCueAudioFileNote->palette();
    pal.setColor(QPalette::WindowText, kNoteColor);
    lblCueAudioFileNote->setPalette(pal);
  }
  lblCueAudioFileNote->hide();
  cbCueEncoding = new QComboBox(gbCueDiscInfo);
  cbCueEncoding->setObjectName(QStringLiteral("cbCueEncoding"));
  cbCueEncoding->setMaxVisibleItems(16);
  cbCueEncoding->addItem(QString(), QByteArray());  // "Automatic": its text comes from SetLang
  for (const TCueTextEncoding &e : CueTextEncodings()) cbCueEncoding->addItem(e.Name, e.CodePage);
  cbCueEncoding->setItemText(0, AppStrings->Main.CueEncoding_Auto);
  lblCueEncoding = new QLabel(gbCueDiscInfo);
  lblCueEncoding->setBuddy(cbCueEncoding);
  edCueDiscInfo_Performer = MakeDiscEdit(gbCueDiscInfo, "edCueDiscInfo_Performer", kPerformerColor);
  label(lblCueDiscInfo_Performer, edCueDiscInfo_Performer);
  edCueDiscInfo_Title = MakeDiscEdit(gbCueDiscInfo, "edCueDiscInfo_Title", kTitleColor);
  label(lblCueDiscInfo_Title, edCueDiscInfo_Title);
  edCueDiscInfo_Songwriter = MakeDiscEdit(gbCueDiscInfo, "edCueDiscInfo_Songwriter");
  label(lblCueDiscInfo_Songwriter, edCueDiscInfo_Songwriter);
  edCueDiscInfo_Genre = MakeDiscEdit(gbCueDiscInfo, "edCueDiscInfo_Genre");
  label(lblCueDiscInfo_Genre, edCueDiscInfo_Genre);
  edCueDiscInfo_Date = MakeDiscEdit(gbCueDiscInfo, "edCueDiscInfo_Date");
  label(lblCueDiscInfo_Date, edCueDiscInfo_Date);
  edCueDiscInfo_DiscID = MakeDiscEdit(gbCueDiscInfo, "edCueDiscInfo_DiscID");
  label(lblCueDiscInfo_DiscID, edCueDiscInfo_DiscID);
  edCueDiscInfo_Comment = MakeDiscEdit(gbCueDiscInfo, "edCueDiscInfo_Comment");
  label(lblCueDiscInfo_Comment, edCueDiscInfo_Comment);
  label(lblCueDiscInfo_TracksDesc, nullptr);
  lblCueDiscInfo_Tracks = new QLabel(gbCueDiscInfo);
  lblCueDiscInfo_Tracks->setObjectName(QStringLiteral("lblCueDiscInfo_Tracks"));
  label(lblCueDiscInfo_DurationDesc, nullptr);
  lblCueDiscInfo_Duration = new QLabel(gbCueDiscInfo);
  lblCueDiscInfo_Duration->setObjectName(QStringLiteral("lblCueDiscInfo_Duration"));
  for (QLabel *l : {lblCueDiscInfo_Tracks, lblCueDiscInfo_Duration}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }

  // Two columns of labelled fields under the sheet's path and its audio file.
  g->addWidget(lblCueFileDesc, 0, 0);
  {
    auto *top = new QHBoxLayout();
    top->setSpacing(6);
    top->addWidget(lblCueFile, 1);
    top->addSpacing(12);
    top->addWidget(lblCueEncoding);
    top->addWidget(cbCueEncoding);
    g->addLayout(top, 0, 1, 1, 3);
  }
  g->addWidget(lblCueDiscInfo_AudioFile, 1, 0);
  g->addWidget(edCueDiscInfo_AudioFile, 1, 1, 1, 3);
  {
    auto *info = new QVBoxLayout();
    info->setSpacing(2);
    info->addWidget(lblCueAudioFileInfo);
    info->addWidget(lblCueAudioFileNote);
    g->addLayout(info, 2, 1, 1, 3);
  }
  g->addWidget(lblCueDiscInfo_Performer, 3, 0);
  g->addWidget(edCueDiscInfo_Performer, 3, 1);
  g->addWidget(lblCueDiscInfo_Songwriter, 3, 2);
  g->addWidget(edCueDiscInfo_Songwriter, 3, 3);
  g->addWidget(lblCueDiscInfo_Title, 4, 0);
  g->addWidget(edCueDiscInfo_Title, 4, 1);
  g->addWidget(lblCueDiscInfo_Genre, 4, 2);
  g->addWidget(edCueDiscInfo_Genre, 4, 3);
  g->addWidget(lblCueDiscInfo_Date, 5, 0);
  g->addWidget(edCueDiscInfo_Date, 5, 1);
  g->addWidget(lblCueDiscInfo_DiscID, 5, 2);
  g->addWidget(edCueDiscInfo_DiscID, 5, 3);
  // The comment takes the whole width; the counts get a row of their own, so neither the
  // fields beside them nor the counts are squeezed in a narrow window.
  g->addWidget(lblCueDiscInfo_Comment, 6, 0);
  g->addWidget(edCueDiscInfo_Comment, 6, 1, 1, 3);
  {
    auto *counts = new QHBoxLayout();
    counts->setSpacing(6);
    counts->addWidget(lblCueDiscInfo_Tracks);
    counts->addSpacing(12);
    counts->addWidget(lblCueDiscInfo_DurationDesc);
    counts->addWidget(lblCueDiscInfo_Duration);
    counts->addStretch(1);
    g->addWidget(lblCueDiscInfo_TracksDesc, 7, 0);
    g->addLayout(counts, 7, 1, 1, 3);
  }
  g->setColumnStretch(1, 3);
  g->setColumnStretch(3, 2);
  pageLayout->addWidget(gbCueDiscInfo);

  // The track list: a check box per row, whole rows selected, nothing sorted or edited.
  lvCue = new QTreeWidget(page);
  lvCue->setObjectName(QStringLiteral("lvCue"));
  lvCue->setColumnCount(8);
  lvCue->setRootIsDecorated(false);
  lvCue->setUniformRowHeights(true);
  lvCue->setAlternatingRowColors(true);
  lvCue->setSelectionMode(QAbstractItemView::SingleSelection);
  lvCue->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvCue->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvCue->setSortingEnabled(false);
  lvCue->setAllColumnsShowFocus(true);
  lvCue->setContextMenuPolicy(Qt::CustomContextMenu);
  lvCue->header()->setSectionsClickable(false);
  // Title and audio file share the free width, so every column stays in view; the other
  // columns keep the widths the user gives them. The status column follows its texts.
  lvCue->header()->setStretchLastSection(false);
  lvCue->header()->setMinimumSectionSize(24);
  lvCue->setTextElideMode(Qt::ElideMiddle);
  const int timeWidth = lvCue->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000")) + 6;
  const int widths[] = {40, 180, 110, timeWidth, timeWidth, timeWidth, 300, 80};
  for (int i = 0; i < 8; ++i) lvCue->setColumnWidth(i, widths[i]);
  lvCue->header()->setSectionResizeMode(CueCol(0), QHeaderView::Stretch);
  lvCue->header()->setSectionResizeMode(CueCol(1), QHeaderView::Stretch);
  lvCue->header()->setSectionResizeMode(CueCol(5), QHeaderView::Stretch);
  for (int i = 2; i <= 4; ++i) lvCue->headerItem()->setTextAlignment(CueCol(i), Qt::AlignCenter);
  lvCue->headerItem()->setTextAlignment(CueCol(6), Qt::AlignCenter);
  pageLayout->addWidget(lvCue, 1);

  // Bottom bar: playlist option, file-name mask, name preview.
  pnCueBottom = new QWidget(page);
  pnCueBottom->setObjectName(QStringLiteral("pnCueBottom"));
  // Two rows: what becomes of the gaps above, the playlist and the names below.
  auto *rows = new QVBoxLayout(pnCueBottom);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(4);
  auto *gapsRow = new QHBoxLayout();
  gapsRow->setSpacing(6);
  auto *b = new QHBoxLayout();
  b->setSpacing(6);
  rows->addLayout(gapsRow);
  rows->addLayout(b);
  chCueSaveM3u = new QCheckBox(pnCueBottom);
  chCueSaveM3u->setObjectName(QStringLiteral("chCueSaveM3u"));
  chCueSaveM3u->setChecked(true);
  lblCueGaps = new QLabel(pnCueBottom);
  cbCueGaps = new QComboBox(pnCueBottom);
  cbCueGaps->setObjectName(QStringLiteral("cbCueGaps"));
  for (int i = 0; i < 3; ++i) cbCueGaps->addItem(QString());  // texts from SetLang
  lblCueGaps->setBuddy(cbCueGaps);
  chCueHiddenTrack = new QCheckBox(pnCueBottom);
  chCueHiddenTrack->setObjectName(QStringLiteral("chCueHiddenTrack"));
  lblCueFileMask = new QLabel(pnCueBottom);
  cbCueFileMask = new QComboBox(pnCueBottom);
  cbCueFileMask->setObjectName(QStringLiteral("cbCueFileMask"));
  cbCueFileMask->setEditable(true);
  cbCueFileMask->setInsertPolicy(QComboBox::NoInsert);
  cbCueFileMask->setMaxVisibleItems(16);
  cbCueFileMask->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbCueFileMask->setMinimumContentsLength(24);
  lblCueFileMask->setBuddy(cbCueFileMask);
  btnCueFileNamesPreview = new QToolButton(pnCueBottom);
  btnCueFileNamesPreview->setObjectName(QStringLiteral("btnCueFileNamesPreview"));
  btnCueFileNamesPreview->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btnCueFileNamesPreview->setFocusPolicy(Qt::StrongFocus);
  b->addWidget(chCueSaveM3u);
  b->addSpacing(12);
  cbCueGaps->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  gapsRow->addWidget(lblCueGaps);
  gapsRow->addWidget(cbCueGaps);
  gapsRow->addSpacing(12);
  gapsRow->addWidget(chCueHiddenTrack);
  gapsRow->addStretch(1);
  b->addWidget(lblCueFileMask);
  b->addWidget(cbCueFileMask, 1);
  b->addWidget(btnCueFileNamesPreview);
  pageLayout->addWidget(pnCueBottom);

  cbCueFileMask->addItems(LoadCueFileMasks(AppParams.CueFileMaskFile));
  if (cbCueFileMask->count() > 0) cbCueFileMask->setCurrentIndex(0);
  // The drop-down list shows every mask whole, however narrow the box itself is.
  {
    int longest = 0;
    for (int i = 0; i < cbCueFileMask->count(); ++i)
      longest = std::max(longest, cbCueFileMask->view()->fontMetrics().horizontalAdvance(
                                      cbCueFileMask->itemText(i)));
    cbCueFileMask->view()->setMinimumWidth(longest + 32);
  }

  connect(btnCueFileNamesPreview, &QToolButton::clicked, this,
          [this] { btnCueFileNamesPreviewClick(); });
  connect(lvCue, &QTreeWidget::itemSelectionChanged, this, [this] { lvCueSelectItem(); });
  connect(lvCue, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
    if (!item || !item->isSelected() || !FormCueTracks) return;
    if (FormCueTracks->isVisible()) FormCueTracks->AskSaveChanges(false);
    FormCueTracks->GetInfoFromItem(item);
    FormCueTracks->ShowNearOwner();
  });
  connect(cbCueEncoding, &QComboBox::currentIndexChanged, this, [this] { cbCueEncodingChange(); });
  connect(cbCueGaps, &QComboBox::currentIndexChanged, this, [this] { CueGapsChange(); });
  connect(chCueHiddenTrack, &QCheckBox::toggled, this, [this] { CueGapsChange(); });
  connect(actOpenCue, &QAction::triggered, this, [this] { actOpenCueExecute(); });
  connect(actEditCueTrack, &QAction::triggered, this, [this] { actEditCueTrackExecute(); });
  Cue = new TCUE();
}

void TFormMain::ClearCueInfo() {
  // The rows go: the track editor lets go of its row (the sheet's edits are given up).
  if (FormCueTracks) FormCueTracks->ForgetItem();
  const bool old = fFillingList;
  fFillingList = true;
  lvCue->clear();
  fFillingList = old;
  lblCueFile->clear();
  lblCueFile->setToolTip(QString());
  for (QLineEdit *ed : {edCueDiscInfo_AudioFile, edCueDiscInfo_Performer, edCueDiscInfo_Title,
                        edCueDiscInfo_Songwriter, edCueDiscInfo_Genre, edCueDiscInfo_Date,
                        edCueDiscInfo_DiscID, edCueDiscInfo_Comment})
    ed->clear();
  lblCueDiscInfo_Tracks->clear();
  lblCueDiscInfo_Duration->clear();
  lblCueAudioFileInfo->clear();
  lblCueAudioFileInfo->setToolTip(QString());
  SetAudioInfoColor(lblCueAudioFileInfo, false);
  lblCueAudioFileNote->clear();
  lblCueAudioFileNote->hide();
}

void TFormMain::OpenCue(const QString &fileName) {
  pcMain->setCurrentWidget(tsCUE);
  delete Cue;
  Cue = new TCUE();
  ClearCueInfo();

  QString fName = fileName;
  // A bare name means a sheet in the program's own folder, not in the current folder.
  if (!fName.isEmpty() && !fName.contains(QLatin1Char('/')))
    fName = ExeDir() + QLatin1Char('/') + fName;

  // The probe learns each audio file's length; the first audio stream of the disc's file
  // also fills the information line.
  const QString ffmpeg = GetFFmpegExe(AppParams);
  QHash<QString, TVideoFileInfo> probed;
  Cue->Probe = [&ffmpeg, &probed](const QString &audioFile, TCueAudioLength &length) {
    TVideoFileInfo vfi;
    ProbeMediaFile(audioFile, ffmpeg, vfi);
    probed.insert(audioFile, vfi);
    length.DurationMs = vfi.Duration;
    length.DurationStr = vfi.DurationStr;
    return vfi.Duration > 0;
  };
  Cue->CueFileName = fName;
  Cue->CodePage = cbCueEncoding->currentData().toByteArray();
  Cue->Gaps = static_cast<TCueGaps>(std::max(0, cbCueGaps->currentIndex()));
  Cue->ExtractHiddenTrack = chCueHiddenTrack->isChecked();
  lblCueFile->setText(fName);
  lblCueFile->setToolTip(fName);
  Cue->GetInfo();
  Cue->Probe = nullptr;

  const TMainModuleStrings &M = AppStrings->Main;
  if (Cue->Embedded && Cue->Src.isEmpty() && QFileInfo(fName).isFile())
    ShowWarning(this, FormatLangStr(M.CueNoEmbeddedSheet, fName));
  QStringList notes;
  if (Cue->Embedded && !Cue->Src.isEmpty()) notes.append(M.CueSheetEmbedded);
  for (const TCueFileChoice &c : Cue->FileChoices)
    notes.append(FormatLangStr(M.CueAudioFileTaken, QFileInfo(c.Named).fileName(),
                               QFileInfo(c.Taken).fileName()));
  lblCueAudioFileNote->setText(notes.join(QLatin1Char(' ')));
  lblCueAudioFileNote->setVisible(!notes.isEmpty());

  const TDiscInfo &D = Cue->DiscInfo;
  edCueDiscInfo_AudioFile->setText(D.FileName);
  edCueDiscInfo_Performer->setText(D.Performer);
  edCueDiscInfo_Title->setText(D.Title);
  edCueDiscInfo_Songwriter->setText(D.Songwriter);
  edCueDiscInfo_Genre->setText(D.Rem_Genre);
  edCueDiscInfo_Date->setText(D.Rem_Date);
  edCueDiscInfo_DiscID->setText(D.Rem_DiscID);
  edCueDiscInfo_Comment->setText(D.Rem_Comment);
  for (QLineEdit *ed : {edCueDiscInfo_AudioFile, edCueDiscInfo_Performer, edCueDiscInfo_Title})
    ed->setCursorPosition(0);
  lblCueDiscInfo_Tracks->setText(QString::number(D.TrackCount));
  lblCueDiscInfo_Duration->setText(D.DurationSecStr);

  if (!D.FileName.isEmpty() && !QFileInfo(D.FileName).isFile()) {
    // Said at once: every track of the sheet would fail.
    const QString line = FormatLangStr(M.CueAudioFileMissing, D.FileName);
    lblCueAudioFileInfo->setText(line);
    lblCueAudioFileInfo->setToolTip(line);
    SetAudioInfoColor(lblCueAudioFileInfo, true);
  } else if (!D.FileName.isEmpty()) {
    TVideoFileInfo vfi = probed.value(D.FileName);
    if (!probed.contains(D.FileName)) ProbeMediaFile(D.FileName, ffmpeg, vfi);
    if (vfi.AudioStreams[0].Exists) {
      qint64 size = 0;
      try {
        size = FileSizeOf(D.FileName);
      } catch (const std::exception &) {
      }
      const QString line = AudioFileInfoLine(vfi, size);
      lblCueAudioFileInfo->setText(line);
      lblCueAudioFileInfo->setToolTip(line);
    }
  }

  const bool old = fFillingList;
  fFillingList = true;
  if (Cue->ExtractHiddenTrack && D.HasHiddenTrack) lvCue->addTopLevelItem(NewCueRow(D.HiddenTrack));
  for (const TTrackInfo &t : D.Tracks) {
    QTreeWidgetItem *item = NewCueRow(t);
    lvCue->addTopLevelItem(item);
    // A track whose times are unusable stays in the list, marked, and fails with its reason
    // when converted.
    SetCueRowProblem(item, CueTrackProblemText(t, M));
  }
  fFillingList = old;
  InitControls();
}

QTreeWidgetItem *TFormMain::NewCueRow(const TTrackInfo &t) const {
  auto *item = new QTreeWidgetItem();
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setText(0, QString::number(t.No));
  item->setData(0, kTrackNoRole, t.No);
  // The audio before track 1 has no title in the sheet.
  item->setText(CueCol(0), t.No == 0 ? AppStrings->Main.CueHiddenTrackTitle : t.Title);
  item->setText(CueCol(1), t.Performer);
  SetCueRowTimes(item, t);
  item->setText(CueCol(5), t.FileName);
  item->setToolTip(CueCol(5), t.FileName);
  QFont bold = lvCue->font();
  bold.setBold(true);
  item->setFont(CueCol(0), bold);
  item->setForeground(CueCol(0), edCueDiscInfo_Title->palette().color(QPalette::Text));
  item->setForeground(CueCol(1), edCueDiscInfo_Performer->palette().color(QPalette::Text));
  for (int i = 2; i <= 4; ++i) item->setTextAlignment(CueCol(i), Qt::AlignCenter);
  item->setText(CueCol(6), AppStrings->Main.Ready);
  item->setTextAlignment(CueCol(6), Qt::AlignCenter);
  item->setCheckState(0, Qt::Checked);
  return item;
}

void TFormMain::CueGapsChange() {
  if (bConverting || !Cue) return;
  Cue->ApplyGaps(static_cast<TCueGaps>(std::max(0, cbCueGaps->currentIndex())),
                 chCueHiddenTrack->isChecked());
  const TDiscInfo &D = Cue->DiscInfo;
  if (D.TrackCount == 0 || lvCue->topLevelItemCount() == 0) return;
  const bool old = fFillingList;
  fFillingList = true;
  const QTreeWidgetItem *first = lvCue->topLevelItem(0);
  const bool hiddenShown = first->data(0, kTrackNoRole).toInt() == 0;
  const bool hiddenWanted = Cue->ExtractHiddenTrack && D.HasHiddenTrack;
  if (hiddenShown && !hiddenWanted) delete lvCue->takeTopLevelItem(0);
  if (!hiddenShown && hiddenWanted) lvCue->insertTopLevelItem(0, NewCueRow(D.HiddenTrack));
  for (int i = 0; i < lvCue->topLevelItemCount(); ++i) {
    QTreeWidgetItem *item = lvCue->topLevelItem(i);
    const int no = item->data(0, kTrackNoRole).toInt();
    if (no == 0)
      SetCueRowTimes(item, D.HiddenTrack);
    else if (no <= D.Tracks.size())
      SetCueRowTimes(item, D.Tracks.at(no - 1));
  }
  fFillingList = old;
  lvCueSelectItem();
  InitControls();
}

void TFormMain::CueRowExactTimes(const QTreeWidgetItem *li, std::optional<QString> &start,
                                 std::optional<QString> &duration) const {
  start = li ? ExactTime(li, CueCol(2)) : std::nullopt;
  duration = li ? ExactTime(li, CueCol(4)) : std::nullopt;
}

void TFormMain::actOpenCueExecute() {
  const QString filter = AppStrings->Main.dlgOpenCue_Filter +
                         QStringLiteral(" (*.cue *.CUE *.Cue);;") +
                         AppStrings->Main.dlgOpenCue_FilterImages +
                         QStringLiteral(" (*.ape *.APE *.flac *.FLAC *.wv *.WV)");
  const QStringList files = Dialogs().OpenFileNames(
      this, StripMnemonic(AppStrings->Main.actOpenCue), dlgOpenInitialDir, filter, false);
  if (files.isEmpty() || files.constFirst().isEmpty()) return;
  dlgOpenInitialDir = QFileInfo(files.constFirst()).absolutePath();
  OpenCue(files.constFirst());
}

void TFormMain::actEditCueTrackExecute() {
  if (!FormCueTracks) return;
  FormCueTracks->ShowNearOwner();
  QList<QTreeWidgetItem *> sel = lvCue->selectedItems();
  if (sel.isEmpty() && lvCue->topLevelItemCount() > 0) {
    lvCue->setCurrentItem(lvCue->topLevelItem(0));
    sel = lvCue->selectedItems();
  }
  if (!sel.isEmpty()) {
    FormCueTracks->AskSaveChanges(false);
    FormCueTracks->GetInfoFromItem(sel.constFirst());
  }
}

void TFormMain::lvCueSelectItem() {
  actPlay->setEnabled(!bConverting && lvCue->topLevelItemCount() > 0);
  // Edits of the track the editor shows are not lost by moving on.
  if (FormCueTracks && FormCueTracks->isVisible()) FormCueTracks->AskSaveChanges(false);
  if (FormCueTracks) FormCueTracks->ClearTrackInfo();
  const QList<QTreeWidgetItem *> sel = lvCue->selectedItems();
  if (sel.isEmpty()) return;
  QTreeWidgetItem *row = sel.constFirst();
  const QString text = FormatLangStr(AppStrings->Main.actExploreDirectory,
                                     EscapeMnemonic(QFileInfo(row->text(CueCol(5))).path()));
  actExploreDirectory->setText(text);
  actExploreDirectory->setToolTip(StripMnemonic(text));
  actExploreDirectory->setEnabled(!bConverting);
  if (FormCueTracks && FormCueTracks->isVisible()) FormCueTracks->GetInfoFromItem(row);
  if (FormFileInfo && FormFileInfo->isVisible() && !fFileInfoSelecting && !bConverting)
    UpdateFileInfo(row->text(CueCol(5)));
  if (FormCmdLine && FormCmdLine->isVisible() && !bConverting) actShowCmdLineExecute(lv);
}

TCueOutNameInfo TFormMain::CueRowNameInfo(const QTreeWidgetItem *li) const {
  TCueOutNameInfo info;
  info.No = li->text(0);
  info.Tracks = lblCueDiscInfo_Tracks->text();
  info.Album = edCueDiscInfo_Title->text();
  info.Title = li->text(CueCol(0));
  info.AlbumArtist = edCueDiscInfo_Performer->text();
  info.Artist = li->text(CueCol(1));
  info.Genre = edCueDiscInfo_Genre->text();
  info.Year = edCueDiscInfo_Date->text();
  info.Comment = edCueDiscInfo_Comment->text();
  info.AudioFile = li->text(CueCol(5));
  return info;
}

QString TFormMain::GetCueOutFileName(QTreeWidgetItem *li, const QString &ext,
                                     const QString &folder) {
  if (!li) return {};
  return ::GetCueOutFileName(CueRowNameInfo(li), cbCueFileMask->currentText(), ext, folder);
}

void TFormMain::btnCueFileNamesPreviewClick() {
  const QString ext = GetExt(true);
  const QString outDir = rbOutDir->isChecked() ? NormalizeDir(edOutDir->text()) : QString();
  QString text;
  for (int i = 0; i < lvCue->topLevelItemCount(); ++i) {
    QTreeWidgetItem *row = lvCue->topLevelItem(i);
    // An empty folder means the folder of the row's audio file.
    text += GetCueOutFileName(row, ext, outDir) + QStringLiteral("\r\n");
  }
  ShowTextWindow(text, AppStrings->Main.winFileNames, 700, 400, this);
}

TCueTagTexts TFormMain::CueRowTagTexts(const QTreeWidgetItem *li) const {
  TCueTagTexts t;
  t.Performer = li->text(CueCol(1));
  t.Album = edCueDiscInfo_Title->text();
  t.Title = li->text(CueCol(0));
  t.Genre = edCueDiscInfo_Genre->text();
  t.Year = edCueDiscInfo_Date->text();
  t.TrackNo = li->text(0);
  t.TrackCount = lblCueDiscInfo_Tracks->text();
  t.Comment = edCueDiscInfo_Comment->text();
  t.Songwriter = edCueDiscInfo_Songwriter->text();
  return t;
}

QString TFormMain::CueFolderCover() const {
  const QString sheet = lblCueFile->text();
  return sheet.isEmpty() ? QString() : FindFolderCover(QFileInfo(sheet).path());
}

bool TFormMain::AddTag_CUE(const QString &fName, QTreeWidgetItem *li) {
  if (!li) return true;
  // A cover image beside the sheet goes into every track.
  QList<TLeftOutCover> leftOut;
  TagFromCue(fName, CueRowTagTexts(li), EncodingParams.ParamsAudio, CueFolderCover(), &leftOut);
  NoteLeftOutCovers(leftOut, fName);
  return true;
}

bool TFormMain::SaveCuePlaylist(const QString &folder, const QStringList &outputs,
                                TOverwriteParams policy) {
  QString name = FixFileName(edCueDiscInfo_Title->text(), QStringLiteral("_"));
  if (name.isEmpty()) name = QStringLiteral("playlist");
  name = FitFileNameBase(name, QStringLiteral(".m3u"));
  QString dir = NormalizeDir(folder);
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  bool failed = false;
  WriteFileSafely(dir + name + QStringLiteral(".m3u"), PlaylistBytes(outputs), policy, &failed);
  return !failed;
}

QString TFormMain::CueRowProblem(const QTreeWidgetItem *li) const { return CueRowProblemText(li); }

void TFormMain::cbCueEncodingChange() {
  if (bConverting || !Cue || Cue->CueFileName.isEmpty()) return;
  QList<Qt::CheckState> checks;
  for (int i = 0; i < lvCue->topLevelItemCount(); ++i)
    checks.append(lvCue->topLevelItem(i)->checkState(0));
  const int selected = lvCue->currentItem() ? lvCue->indexOfTopLevelItem(lvCue->currentItem()) : -1;
  const QString sheet = Cue->CueFileName;  // OpenCue replaces Cue
  OpenCue(sheet);
  const bool old = fFillingList;
  fFillingList = true;
  for (int i = 0; i < checks.size() && i < lvCue->topLevelItemCount(); ++i)
    lvCue->topLevelItem(i)->setCheckState(0, checks.at(i));
  fFillingList = old;
  if (selected >= 0 && selected < lvCue->topLevelItemCount())
    lvCue->setCurrentItem(lvCue->topLevelItem(selected));
  InitControls();
}
