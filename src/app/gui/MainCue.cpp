// The CUE Sheet page of the main window: a view of the track model (cue/CueTrackModel.h) with
// the disc fields, the track list and the output names of the tracks.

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
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/gui/Main.h"
#include "conversion/gui/CmdLine.h"
#include "cue/CUEFiles.h"
#include "cue/CuePage.h"
#include "cue/CueTrackModel.h"
#include "cue/gui/CueTracks.h"
#include "media/FFmpegProbe.h"
#include "media/gui/FileInfo.h"
#include "media/gui/WindowProbe.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "ui/gui/ColumnFit.h"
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

// Item data of column 0 of a track row: the sheet's track number (0 for the audio before
// track 1), so a selection survives the rows being made anew.
constexpr int kTrackNoRole = Qt::UserRole + 4;

void SetCueRowTexts(QTreeWidgetItem *item, const TCueTrack &t) {
  // The check mark first: a change of the row reports its check mark back to the model.
  item->setCheckState(0, t.Checked ? Qt::Checked : Qt::Unchecked);
  item->setText(0, t.No);
  item->setData(0, kTrackNoRole, t.SheetNo);
  item->setText(CueCol(0), t.Title);
  item->setText(CueCol(1), t.Performer);
  item->setText(CueCol(2), t.Start);
  item->setText(CueCol(3), t.End);
  item->setText(CueCol(4), t.Duration);
  item->setText(CueCol(5), t.AudioFile);
  item->setToolTip(CueCol(5), t.AudioFile);
  // A track whose times are unusable stays in the list, marked, and fails with its reason
  // when converted.
  SetCueRowProblem(item, t.ProblemText());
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
  // A few tracks stay in view however low the window is (the page scrolls).
  lvCue->setMinimumHeight(lvCue->fontMetrics().height() * 7);
  lvCue->setColumnCount(9);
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
  // Title, performer, audio file and check share the free width; the other columns keep the
  // widths the user gives them. The check's notes are long ("matches the rip log; AccurateRip:
  // ..."): a cell shows its whole text as its tooltip.
  lvCue->header()->setMinimumSectionSize(24);
  lvCue->setTextElideMode(Qt::ElideMiddle);
  const int timeWidth = lvCue->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000")) + 6;
  const int widths[] = {40, 180, 110, timeWidth, timeWidth, timeWidth, 300, 80, 160};
  for (int i = 0; i < 9; ++i) lvCue->setColumnWidth(i, widths[i]);
  const int ch = lvCue->fontMetrics().averageCharWidth();
  new TColumnFit(lvCue, {{CueCol(0), 3, 6 * ch},
                         {CueCol(1), 2, 5 * ch},
                         {CueCol(5), 1, 3 * ch},
                         {kCueCheckColumn, 2, 4 * ch}});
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
  // What a split proves: its tracks against the image (on by default), the image against
  // AccurateRip (off: it asks a server on the network), and whether a difference from the
  // rip log stops it.
  auto *verifyRow = new QHBoxLayout();
  verifyRow->setSpacing(6);
  rows->insertLayout(1, verifyRow);
  chCueVerify = new QCheckBox(pnCueBottom);
  chCueVerify->setObjectName(QStringLiteral("chCueVerify"));
  chCueVerify->setChecked(true);
  chCueAccurateRip = new QCheckBox(pnCueBottom);
  chCueAccurateRip->setObjectName(QStringLiteral("chCueAccurateRip"));
  chCueStopOnMismatch = new QCheckBox(pnCueBottom);
  chCueStopOnMismatch->setObjectName(QStringLiteral("chCueStopOnMismatch"));
  verifyRow->addWidget(chCueVerify);
  verifyRow->addSpacing(12);
  verifyRow->addWidget(chCueAccurateRip);
  verifyRow->addSpacing(12);
  verifyRow->addWidget(chCueStopOnMismatch);
  verifyRow->addStretch(1);
  connect(chCueVerify, &QCheckBox::toggled, this, [this](bool on) {
    if (Converting()) return;
    chCueAccurateRip->setEnabled(on);
    chCueStopOnMismatch->setEnabled(on);
  });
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

  connect(cbCueFileMask, &QComboBox::editTextChanged, tmOutputMarks, qOverload<>(&QTimer::start));
  connect(btnCueFileNamesPreview, &QToolButton::clicked, this,
          [this] { btnCueFileNamesPreviewClick(); });
  connect(lvCue, &QTreeWidget::itemSelectionChanged, this, [this] { lvCueSelectItem(); });
  // The check marks of the list are the model's, however they change (a click, Space, check
  // all, invert).
  connect(lvCue, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
    if (column != 0) return;
    CueTracks->SetChecked(lvCue->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
  });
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

  CueTracks = new TCueTrackModel(this);
  connect(CueTracks, &TCueTrackModel::reset, this, [this] { FillCueList(); });
  connect(CueTracks, &TCueTrackModel::trackChanged, this, [this](int i) { ShowCueTrack(i); });
  connect(CueTracks, &TCueTrackModel::discChanged, this, [this] { ShowCueDisc(); });
  // What the user types into the disc fields goes into the model at once.
  for (QLineEdit *ed : {edCueDiscInfo_AudioFile, edCueDiscInfo_Performer, edCueDiscInfo_Title,
                        edCueDiscInfo_Songwriter, edCueDiscInfo_Genre, edCueDiscInfo_Date,
                        edCueDiscInfo_DiscID, edCueDiscInfo_Comment})
    connect(ed, &QLineEdit::textChanged, this, [this] { StoreCueDisc(); });
}

void TFormMain::FillCueList() {
  // The rows are made anew: the track editor lets go of its row, the selected track stays
  // selected.
  if (FormCueTracks) FormCueTracks->ForgetItem();
  const QTreeWidgetItem *current = lvCue->currentItem();
  const int selectedNo =
      current && current->isSelected() ? current->data(0, kTrackNoRole).toInt() : -1;
  const bool old = fFillingList;
  fFillingList = true;
  lvCue->clear();
  QList<QTreeWidgetItem *> rows;
  for (const TCueTrack &t : CueTracks->Tracks()) rows.append(NewCueRow(t));
  lvCue->addTopLevelItems(rows);
  fFillingList = old;
  ShowCueDisc();
  for (QTreeWidgetItem *row : std::as_const(rows))
    if (selectedNo >= 0 && row->data(0, kTrackNoRole).toInt() == selectedNo)
      lvCue->setCurrentItem(row);
  InitControls();
}

void TFormMain::ShowCueTrack(int index) {
  QTreeWidgetItem *row = lvCue->topLevelItem(index);
  if (!row) return;
  const bool old = fFillingList;
  fFillingList = true;
  SetCueRowTexts(row, CueTracks->Track(index));
  fFillingList = old;
  InitControls();
}

void TFormMain::ShowCueDisc() {
  const TCueDiscFields &d = CueTracks->Disc();
  const bool old = fFillingList;
  fFillingList = true;
  const std::pair<QLineEdit *, const QString *> fields[] = {
      {edCueDiscInfo_AudioFile, &d.AudioFile}, {edCueDiscInfo_Performer, &d.Performer},
      {edCueDiscInfo_Title, &d.Title},         {edCueDiscInfo_Songwriter, &d.Songwriter},
      {edCueDiscInfo_Genre, &d.Genre},         {edCueDiscInfo_Date, &d.Date},
      {edCueDiscInfo_DiscID, &d.DiscID},       {edCueDiscInfo_Comment, &d.Comment}};
  for (const auto &[ed, text] : fields)
    if (ed->text() != *text) {
      ed->setText(*text);
      ed->setCursorPosition(0);
    }
  lblCueDiscInfo_Tracks->setText(CueTracks->TrackCountText());
  fFillingList = old;
}

void TFormMain::StoreCueDisc() {
  if (fFillingList) return;
  TCueDiscFields d;
  d.AudioFile = edCueDiscInfo_AudioFile->text();
  d.Performer = edCueDiscInfo_Performer->text();
  d.Title = edCueDiscInfo_Title->text();
  d.Songwriter = edCueDiscInfo_Songwriter->text();
  d.Genre = edCueDiscInfo_Genre->text();
  d.Date = edCueDiscInfo_Date->text();
  d.DiscID = edCueDiscInfo_DiscID->text();
  d.Comment = edCueDiscInfo_Comment->text();
  CueTracks->SetDisc(d);
  tmOutputMarks->start();  // the names follow the disc fields
}

const TCueTrack *TFormMain::CueTrackOf(const QTreeWidgetItem *li) const {
  const int i = li ? lvCue->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(li)) : -1;
  return i >= 0 && i < CueTracks->Count() ? &CueTracks->Track(i) : nullptr;
}

void TFormMain::ClearCueInfo() {
  CueTracks->Clear();
  lblCueFile->clear();
  lblCueFile->setToolTip(QString());
  lblCueDiscInfo_Duration->clear();
  lblCueAudioFileInfo->clear();
  lblCueAudioFileInfo->setToolTip(QString());
  SetAudioInfoColor(lblCueAudioFileInfo, false);
  lblCueAudioFileNote->clear();
  lblCueAudioFileNote->hide();
}

namespace {

// Learns the lengths of a sheet's audio files through the probe, keeping what it learned.
// For the command line: the run that may follow needs the lengths at once.
TCueProbeFunction ProbeInto(QHash<QString, TVideoFileInfo> &probed) {
  const QString ffmpeg = GetFFmpegExe(AppParams);
  return [ffmpeg, &probed](const QString &audioFile, TCueAudioLength &length) {
    TVideoFileInfo vfi;
    ProbeMediaFile(audioFile, ffmpeg, vfi);
    probed.insert(audioFile, vfi);
    length.DurationMs = vfi.Duration;
    length.DurationStr = vfi.DurationStr;
    return vfi.Duration > 0;
  };
}

// The lengths of the audio files probed already; the files not probed yet go to `missing`.
TCueProbeFunction KnownLengths(const QHash<QString, TVideoFileInfo> &probed,
                               QStringList *missing) {
  return [&probed, missing](const QString &audioFile, TCueAudioLength &length) {
    const auto it = probed.constFind(audioFile);
    if (it == probed.constEnd()) {
      if (missing && !missing->contains(audioFile)) missing->append(audioFile);
      return false;
    }
    length.DurationMs = it->Duration;
    length.DurationStr = it->DurationStr;
    return it->Duration > 0;
  };
}

}  // namespace

void TFormMain::OpenCue(const QString &fileName) {
  pcMain->setCurrentWidget(tsCUE);
  fCueProbe->Cancel();
  fCueProbeQueue.clear();
  fCueProbed.clear();
  SetCuePageBusy(false);
  ClearCueInfo();
  const QByteArray codePage = cbCueEncoding->currentData().toByteArray();
  const auto gaps = static_cast<TCueGaps>(std::max(0, cbCueGaps->currentIndex()));
  if (fReportToStdErr) {
    // The command line is being read: a conversion it asks for starts right after it and
    // needs the lengths of the audio files now.
    CueTracks->Open(fileName, codePage, gaps, chCueHiddenTrack->isChecked(), ProbeInto(fCueProbed));
    ShowCueSheet(fCueProbed);
    return;
  }
  // The sheet shows at once; the lengths of its audio files come from probes beside the
  // event loop (a file on a slow disk keeps nothing else waiting), and the sheet is read
  // again with them.
  QStringList missing;
  CueTracks->Open(fileName, codePage, gaps, chCueHiddenTrack->isChecked(),
                  KnownLengths(fCueProbed, &missing));
  ProbeCueAudio(missing);
}

void TFormMain::ProbeCueAudio(const QStringList &files) {
  fCueProbeQueue = files;
  if (files.isEmpty()) {
    ShowCueSheet(fCueProbed);
    return;
  }
  SetCuePageBusy(true);
  ProbeNextCueAudio();
}

void TFormMain::ProbeNextCueAudio() {
  if (!fCueProbeQueue.isEmpty()) {
    const QString file = fCueProbeQueue.takeFirst();
    fCueProbe->Start(file, GetFFmpegExe(AppParams), [this, file](const TVideoFileInfo &vfi) {
      fCueProbed.insert(file, vfi);
      ProbeNextCueAudio();
    });
    return;
  }
  // Every length is known: the sheet is read again with them; the tracks keep their marks.
  const int selected = lvCue->currentItem() ? lvCue->indexOfTopLevelItem(lvCue->currentItem()) : -1;
  CueTracks->Reread(cbCueEncoding->currentData().toByteArray(), KnownLengths(fCueProbed, nullptr));
  SetCuePageBusy(false);
  ShowCueSheet(fCueProbed);
  if (selected >= 0 && selected < lvCue->topLevelItemCount())
    lvCue->setCurrentItem(lvCue->topLevelItem(selected));
}

bool TFormMain::CueProbing() const { return fCueProbe->IsRunning() || !fCueProbeQueue.isEmpty(); }

void TFormMain::SetCuePageBusy(bool busy) {
  // While the audio files are probed the page waits for their lengths; the rest of the
  // window stays usable.
  for (QWidget *w : {static_cast<QWidget *>(gbCueDiscInfo), static_cast<QWidget *>(lvCue),
                     static_cast<QWidget *>(pnCueBottom)})
    w->setEnabled(!busy);
  if (busy) {
    lblCueAudioFileInfo->setText(AppStrings->Main.CueProbing);
    SetAudioInfoColor(lblCueAudioFileInfo, false);
  }
  InitControls();
}

void TFormMain::ShowCueSheet(const QHash<QString, TVideoFileInfo> &probed) {
  const QString fName = CueTracks->SheetFile();
  lblCueFile->setText(fName);
  lblCueFile->setToolTip(fName);
  const TMainModuleStrings &M = AppStrings->Main;
  if (CueTracks->TooManyTracks())
    ShowWarning(this, FormatLangStr(M.InputProblem, fName, CueTooManyTracksText()));
  else if (CueTracks->NoEmbeddedSheet())
    ShowWarning(this, FormatLangStr(M.CueNoEmbeddedSheet, fName));
  const QStringList notes = CueTracks->Notes();
  lblCueAudioFileNote->setText(notes.join(QLatin1Char(' ')));
  lblCueAudioFileNote->setVisible(!notes.isEmpty());
  lblCueDiscInfo_Duration->setText(CueTracks->DurationText());
  lblCueAudioFileInfo->clear();
  lblCueAudioFileInfo->setToolTip(QString());
  SetAudioInfoColor(lblCueAudioFileInfo, false);

  const QString audioFile = CueTracks->Sheet().DiscInfo.FileName;
  if (!audioFile.isEmpty() && !QFileInfo(audioFile).isFile()) {
    // Said at once: every track of the sheet would fail.
    const QString line = FormatLangStr(M.CueAudioFileMissing, audioFile);
    lblCueAudioFileInfo->setText(line);
    lblCueAudioFileInfo->setToolTip(line);
    SetAudioInfoColor(lblCueAudioFileInfo, true);
  } else if (!audioFile.isEmpty() && probed.contains(audioFile)) {
    const TVideoFileInfo vfi = probed.value(audioFile);
    if (vfi.AudioStreams[0].Exists) {
      qint64 size = 0;
      try {
        size = FileSizeOf(audioFile);
      } catch (const std::exception &) {
      }
      const QString line = AudioFileInfoLine(vfi, size);
      lblCueAudioFileInfo->setText(line);
      lblCueAudioFileInfo->setToolTip(line);
    }
  }
  InitControls();
}

QTreeWidgetItem *TFormMain::NewCueRow(const TCueTrack &t) const {
  auto *item = new QTreeWidgetItem();
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  QFont bold = lvCue->font();
  bold.setBold(true);
  item->setFont(CueCol(0), bold);
  item->setForeground(CueCol(0), edCueDiscInfo_Title->palette().color(QPalette::Text));
  item->setForeground(CueCol(1), edCueDiscInfo_Performer->palette().color(QPalette::Text));
  for (int i = 2; i <= 4; ++i) item->setTextAlignment(CueCol(i), Qt::AlignCenter);
  item->setText(CueCol(6), AppStrings->Main.Ready);
  item->setTextAlignment(CueCol(6), Qt::AlignCenter);
  item->setText(kCueCheckColumn, QString());
  SetCueRowTexts(item, t);
  return item;
}

void TFormMain::CueGapsChange() {
  if (Converting()) return;
  CueTracks->ApplyGaps(static_cast<TCueGaps>(std::max(0, cbCueGaps->currentIndex())),
                       chCueHiddenTrack->isChecked());
  lvCueSelectItem();
  InitControls();
}

void TFormMain::actOpenCueExecute() {
  const QString filter = AppStrings->Main.dlgOpenCue_Filter +
                         QStringLiteral(" (*.cue *.CUE *.Cue);;") +
                         AppStrings->Main.dlgOpenCue_FilterImages +
                         QStringLiteral(" (*.ape *.APE *.flac *.FLAC *.wv *.WV)");
  const QStringList files = Dialogs().OpenFileNames(
      this, StripMnemonic(AppStrings->Main.actOpenCue), dlgOpenCueInitialDir, filter, false);
  if (files.isEmpty() || files.constFirst().isEmpty()) return;
  dlgOpenCueInitialDir = QFileInfo(files.constFirst()).absolutePath();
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
  // F6 means "edit": typing and Esc go to the editor at once.
  FormCueTracks->TakeFocus();
}

void TFormMain::CloseCueTrackEditor() {
  if (!FormCueTracks || !FormCueTracks->isVisible()) return;
  // Its unsaved edits are saved or given up, as the user says.
  FormCueTracks->AskSaveChanges(false);
  FormCueTracks->hide();
}

void TFormMain::lvCueSelectItem() {
  actPlay->setEnabled(!Converting() && lvCue->topLevelItemCount() > 0);
  // Edits of the track the editor shows are not lost by moving on.
  if (FormCueTracks && FormCueTracks->isVisible()) FormCueTracks->AskSaveChanges(false);
  if (FormCueTracks) FormCueTracks->ClearTrackInfo();
  const QList<QTreeWidgetItem *> sel = lvCue->selectedItems();
  if (sel.isEmpty()) return;
  QTreeWidgetItem *row = sel.constFirst();
  const TCueTrack *track = CueTrackOf(row);
  if (!track) return;
  const QString text = FormatLangStr(AppStrings->Main.actExploreDirectory,
                                     EscapeMnemonic(QFileInfo(track->AudioFile).path()));
  actExploreDirectory->setText(text);
  actExploreDirectory->setToolTip(StripMnemonic(text));
  actExploreDirectory->setEnabled(!Converting());
  if (FormCueTracks && FormCueTracks->isVisible()) FormCueTracks->GetInfoFromItem(row);
  if (FormFileInfo && FormFileInfo->isVisible() && !fFileInfoSelecting && !Converting())
    UpdateFileInfo(track->AudioFile);
  if (FormCmdLine && FormCmdLine->isVisible() && !Converting()) actShowCmdLineExecute(lv);
}

QString TFormMain::GetCueOutFileName(QTreeWidgetItem *li, const QString &ext,
                                     const QString &folder) {
  const int i = li ? lvCue->indexOfTopLevelItem(li) : -1;
  if (i < 0 || i >= CueTracks->Count()) return {};
  return ::GetCueOutFileName(CueTracks->NameInfo(i), cbCueFileMask->currentText(), ext, folder);
}

void TFormMain::btnCueFileNamesPreviewClick() {
  const QString ext = GetExt(true);
  const QString outDir = rbOutDir->isChecked() ? NormalizeDir(edOutDir->text()) : QString();
  // A name whose file exists already is marked, with the name a run would give the new
  // output under "Rename file".
  const QList<TOutputMark> checks = MarkOutputs(CueJobRows(*CueTracks, false), PlanSettingsFor(true));
  QString text;
  for (int i = 0; i < lvCue->topLevelItemCount(); ++i) {
    QTreeWidgetItem *row = lvCue->topLevelItem(i);
    // An empty folder means the folder of the row's audio file.
    const QString name = GetCueOutFileName(row, ext, outDir);
    text += name;
    const TOutputMark c = checks.value(i);
    if (c.Exists != TOutputExists::NotExisting) {
      text += QStringLiteral("   ") + AppStrings->Main.OutputExistsMark;
      if (c.Exists == TOutputExists::Renamed)
        text += QStringLiteral(" -> ") + QFileInfo(c.Final).fileName();
    }
    text += QStringLiteral("\r\n");
  }
  ShowTextWindow(text, AppStrings->Main.winFileNames, 700, 400, this);
}

void TFormMain::cbCueEncodingChange() {
  if (Converting() || CueProbing() || CueTracks->SheetFile().isEmpty()) return;
  const int selected = lvCue->currentItem() ? lvCue->indexOfTopLevelItem(lvCue->currentItem()) : -1;
  // The sheet read again: the tracks keep their check marks. Audio files it names anew are
  // probed first.
  QStringList missing;
  CueTracks->Reread(cbCueEncoding->currentData().toByteArray(), KnownLengths(fCueProbed, &missing));
  if (!missing.isEmpty()) {
    ProbeCueAudio(missing);
    return;
  }
  ShowCueSheet(fCueProbed);
  if (selected >= 0 && selected < lvCue->topLevelItemCount())
    lvCue->setCurrentItem(lvCue->topLevelItem(selected));
  InitControls();
}
