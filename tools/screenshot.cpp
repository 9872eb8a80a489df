// Saves pictures of Velmora's windows for a look at them: the main window and the progress
// window during a conversion of several files at once (in every visual style, and the whole
// screen with the window manager's frames when there is one), the run's end with a failed
// file and the error log beside the progress window, and the CUE Sheet page with its track
// editor. Usage: velmora_screenshot OUTPUT_FOLDER (see scripts/screenshot.sh).

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

#include "app/gui/Application.h"
#include "app/gui/Main.h"
#include "cue/gui/CueTracks.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "settings/AppParams.h"
#include "ui/VisualStyles.h"
#include "ui/gui/Dialogs.h"

namespace {

bool MakeAudio(const QString &path, int seconds) {
  return QProcess::execute(
             QStringLiteral("ffmpeg"),
             {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
              QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
              QStringLiteral("-i"), QStringLiteral("sine=d=%1").arg(seconds), QStringLiteral("-ac"),
              QStringLiteral("2"), QStringLiteral("-f"), QStringLiteral("wav"), path}) == 0;
}

// A copy of the built program folder (styles, languages, data), so the windows find the
// shipped styles and nothing they save lands in the build.
void CopyTree(const QString &from, const QString &to) {
  QDir().mkpath(to);
  const QDir dir(from);
  for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString target = to + QLatin1Char('/') + fi.fileName();
    if (fi.isDir())
      CopyTree(fi.filePath(), target);
    else
      QFile::copy(fi.filePath(), target);
  }
}

void Save(QWidget *w, const QString &path) {
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  if (w->grab().save(path))
    std::printf("%s\n", qPrintable(path));
  else
    std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
}

// The whole screen: the windows as the window manager frames and stacks them.
void SaveScreen(const QString &path) {
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  QScreen *screen = QGuiApplication::primaryScreen();
  if (screen && screen->grabWindow(0).save(path)) std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char **argv) {
  TVelmoraApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: velmora_screenshot OUTPUT_FOLDER\n");
    return 64;
  }
  const QString outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(outDir);
  SetDialogService(MakeHeadlessDialogService());
  QTemporaryDir tmp;
  // A program folder of its own, with the shipped language files, visual styles and data.
  const QString program = tmp.filePath(QStringLiteral("program"));
  for (const char *part : {"styles", "lang", "data"})
    CopyTree(QStringLiteral(VELMORA_APP_DIR "/") + QLatin1String(part),
             program + QLatin1Char('/') + QLatin1String(part));
  ProgramDirOverride = program;

  // ffmpeg at the pace of its input, so the conversion can be seen while it runs.
  const QString slow = tmp.filePath(QStringLiteral("slow-ffmpeg"));
  QFile script(slow);
  if (!script.open(QIODevice::WriteOnly)) return 1;
  script.write("#!/bin/sh\nexec ffmpeg -re \"$@\"\n");
  script.close();
  script.setPermissions(script.permissions() | QFileDevice::ExeOwner);

  CreateForms({});
  TFormMain *M = FormMain;
  AppParams.ffmpeg = slow;
  AppParams.ParallelConversions = 2;
  // A long folder name shows how the paths are cut; the first file is short, so the overall
  // bar has moved when the pictures are taken.
  const QString music = tmp.filePath(
      QStringLiteral("Music/Some Artist With A Long Name/2024 - An Album Title That Goes On"));
  QDir().mkpath(music);
  const std::pair<const char *, int> files[] = {{"01 Prologue.ape", 4},
                                                {"02 The Long Road.ape", 20},
                                                {"03 Night Train.ape", 20},
                                                {"04 Epilogue.ape", 20}};
  for (const auto &[n, seconds] : files) {
    const QString f = music + QLatin1Char('/') + QLatin1String(n);
    if (!MakeAudio(f, seconds)) return 1;
    M->AddToList(f);
  }
  M->resize(1000, 640);
  M->move(40, 40);
  M->show();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (FormProgress->pbFile->value() < 20 || FormProgress->pbTotal->value() < 1) return;
    poll.stop();
    Save(M, outDir + QStringLiteral("/conversion-main.png"));
    SaveScreen(outDir + QStringLiteral("/conversion-screen.png"));
    // The same moment in every visual style (the system look first).
    for (const QString &style : VisualStyles->StyleNames()) {
      VisualStyles->SetStyle(style);
      Save(FormProgress,
           outDir + QStringLiteral("/conversion-progress-") + style + QStringLiteral(".png"));
    }
    VisualStyles->SetStyle(VisualStyles->StyleNames().value(0));
    FormProgress->actAbortExecute();
  });
  poll.start(100);
  M->actConvertExecute();
  Save(FormProgress, outDir + QStringLiteral("/conversion-progress-aborted.png"));

  // A run whose last file fails, with the window kept open: the failed bar, the summary and
  // the error log beside the progress window.
  const QString broken = music + QStringLiteral("/05 Broken.ape");
  QFile junk(broken);
  if (!junk.open(QIODevice::WriteOnly)) return 1;
  junk.write(QByteArray(4096, 'x'));
  junk.close();
  M->AddToList(broken);
  for (int i = 1; i < M->lv->topLevelItemCount() - 1; ++i)
    M->lv->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
  AppParams.ffmpeg.clear();  // the real one
  FormProgress->chCloseAfterConversion->setChecked(false);
  M->actConvertExecute();
  SaveScreen(outDir + QStringLiteral("/conversion-end-screen.png"));
  for (const QString &style : VisualStyles->StyleNames()) {
    VisualStyles->SetStyle(style);
    Save(FormProgress,
         outDir + QStringLiteral("/conversion-end-failed-") + style + QStringLiteral(".png"));
  }
  VisualStyles->SetStyle(VisualStyles->StyleNames().value(0));
  FormErrors->hide();
  FormProgress->hide();

  // The CUE Sheet page with a three-track sheet and its track editor.
  const QString image = tmp.filePath(QStringLiteral("disc image.wav"));
  if (!MakeAudio(image, 20)) return 1;
  const QString sheet = tmp.filePath(QStringLiteral("album.cue"));
  QFile cue(sheet);
  if (!cue.open(QIODevice::WriteOnly)) return 1;
  cue.write(
      "PERFORMER \"Disc Artist\"\r\nTITLE \"Test Album\"\r\nFILE \"disc image.wav\" WAVE\r\n"
      "  TRACK 01 AUDIO\r\n    TITLE \"Opening\"\r\n    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n    TITLE \"Middle\"\r\n    INDEX 01 00:07:37\r\n"
      "  TRACK 03 AUDIO\r\n    TITLE \"Close\"\r\n    INDEX 01 00:13:05\r\n");
  cue.close();
  M->OpenCue(sheet);
  M->lvCue->setCurrentItem(M->lvCue->topLevelItem(1));
  Save(M, outDir + QStringLiteral("/cue-page.png"));
  M->actEditCueTrackExecute();
  Save(FormCueTracks, outDir + QStringLiteral("/cue-track-editor.png"));
  FormCueTracks->hide();

  // In the system look and in each shipped style: the CUE page after a run in which one
  // track failed (a folder stands under its output name), the window at its minimum size
  // with the sheet open, and the window maximised (on a 1920 x 1080 screen under Xvfb).
  AppParams.ffmpeg = QStringLiteral("ffmpeg");
  const QString out = tmp.filePath(QStringLiteral("out"));
  QDir().mkpath(out + QStringLiteral("/02. Middle.mp3"));
  M->cbCueFileMask->setEditText(QStringLiteral("<NO>. <TITLE>"));
  M->rbOutDir->setChecked(true);
  M->edOutDir->setText(out);
  M->cbOutputExists->setCurrentIndex(1);
  M->actConvertExecute();
  FormProgress->hide();
  for (const QString &style :
       {QStringLiteral("Windows"), QStringLiteral("Graphite"), QStringLiteral("Porcelain")}) {
    VisualStyles->SetStyle(style);
    const QString prefix = outDir + QLatin1Char('/') + style.toLower();
    M->showNormal();
    M->resize(918, 615);
    Save(M, prefix + QStringLiteral("-cue-after-run.png"));
    M->resize(M->minimumSize());
    Save(M, prefix + QStringLiteral("-minimum-cue.png"));
    M->pcMain->setCurrentWidget(M->tsFiles);
    Save(M, prefix + QStringLiteral("-minimum-files.png"));
    M->showMaximized();
    // Offscreen has no window manager to maximise: the screen's size stands in.
    if (M->size() != M->screen()->availableSize()) M->resize(M->screen()->availableSize());
    Save(M, prefix + QStringLiteral("-maximised-files.png"));
    M->pcMain->setCurrentWidget(M->tsCUE);
    Save(M, prefix + QStringLiteral("-maximised-cue.png"));
  }

  DestroyForms();
  return 0;
}
