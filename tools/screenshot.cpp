// Saves pictures of Velmora's windows for a look at them after a change to a window:
//   velmora_screenshot OUTPUT_FOLDER [--scaled]
// The main window at its first start, at its minimum size and maximised (in the system look,
// in English, German and Polish, and in each shipped style), a run of several files at once
// with the progress window beside the main window, a CUE run, the end of a run with one
// failed file (the summary above the list, the row's reason, the error log), the track
// editor and the names preview. With --scaled (run it under QT_SCALE_FACTOR=2) only the
// window's sizes: first start, minimum size, maximised. scripts/screenshot.sh runs both.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

#include "app/gui/Application.h"
#include "app/gui/CategoryPanel.h"
#include "app/gui/Main.h"
#include "cue/gui/CueTracks.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "settings/AppParams.h"
#include "ui/VisualStyles.h"
#include "ui/gui/Dialogs.h"

namespace {

QString gOut;

bool MakeAudio(const QString &path, int seconds) {
  return QProcess::execute(
             QStringLiteral("ffmpeg"),
             {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
              QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
              QStringLiteral("-i"), QStringLiteral("sine=d=%1").arg(seconds), QStringLiteral("-ac"),
              QStringLiteral("2"), QStringLiteral("-f"), QStringLiteral("wav"), path}) == 0;
}

bool WriteFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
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

// Lets the window manager place and paint what changed.
void Settle(int ms = 300) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

// Lets the event loop run until `done` (at most a minute).
template <typename F>
void WaitFor(F done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 60000) Settle(50);
}

void Save(QWidget *w, const QString &name) {
  Settle();
  const QString path = gOut + QLatin1Char('/') + name;
  if (w->grab().save(path))
    std::printf("%s\n", qPrintable(path));
  else
    std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
}

// The whole screen: the windows as the window manager frames and stacks them.
void SaveScreen(const QString &name) {
  Settle();
  const QString path = gOut + QLatin1Char('/') + name;
  QScreen *screen = QGuiApplication::primaryScreen();
  if (screen && screen->grabWindow(0).save(path)) std::printf("%s\n", qPrintable(path));
}

void Maximise(TFormMain *M) {
  M->showMaximized();
  Settle(600);
  // Offscreen has no window manager to maximise: the screen's size stands in.
  if (QGuiApplication::platformName() == QLatin1String("offscreen"))
    M->resize(M->screen()->availableSize());
}

void Normal(TFormMain *M, const QSize &size) {
  M->showNormal();
  Settle(400);
  M->resize(size);
  Settle(400);
}

}  // namespace

int main(int argc, char **argv) {
  TVelmoraApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: velmora_screenshot OUTPUT_FOLDER [--scaled]\n");
    return 64;
  }
  gOut = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  const bool scaled = argc > 2 && QByteArray(argv[2]) == "--scaled";
  QDir().mkpath(gOut);
  SetDialogService(MakeHeadlessDialogService());
  QTemporaryDir tmp;
  // A program folder of its own, with the shipped language files, visual styles and data:
  // the windows start as on a first start (no settings file).
  const QString program = tmp.filePath(QStringLiteral("program"));
  for (const char *part : {"styles", "lang", "data", "profiles"})
    CopyTree(QStringLiteral(VELMORA_APP_DIR "/") + QLatin1String(part),
             program + QLatin1Char('/') + QLatin1String(part));
  ProgramDirOverride = program;

  // ffmpeg at the pace of its input, so the conversion can be seen while it runs.
  const QString slow = tmp.filePath(QStringLiteral("slow-ffmpeg"));
  if (!WriteFile(slow, "#!/bin/sh\nexec ffmpeg -re \"$@\"\n")) return 1;
  QFile::setPermissions(slow, QFile::permissions(slow) | QFileDevice::ExeOwner);

  CreateForms({});
  TFormMain *M = FormMain;
  M->OnDesktopNotify = nullptr;
  // A long folder name shows how the paths are cut.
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
  // The disc image and its sheet for the CUE page.
  const QString image = tmp.filePath(QStringLiteral("Disc/CDImage.wav"));
  QDir().mkpath(QFileInfo(image).path());
  if (!MakeAudio(image, 24)) return 1;
  const QString sheet = tmp.filePath(QStringLiteral("Disc/CDImage.cue"));
  if (!WriteFile(sheet,
                 "PERFORMER \"Disc Artist\"\r\nTITLE \"Test Album\"\r\nREM DATE 2024\r\n"
                 "FILE \"CDImage.wav\" WAVE\r\n"
                 "  TRACK 01 AUDIO\r\n    TITLE \"Opening\"\r\n    INDEX 01 00:00:00\r\n"
                 "  TRACK 02 AUDIO\r\n    TITLE \"Middle\"\r\n    INDEX 01 00:07:37\r\n"
                 "  TRACK 03 AUDIO\r\n    TITLE \"Close\"\r\n    INDEX 01 00:15:05\r\n"))
    return 1;
  const QSize first = M->size();
  const QSize smallest = M->minimumSize();
  std::printf("first start %dx%d, minimum %dx%d, screen %dx%d\n", first.width(), first.height(),
              smallest.width(), smallest.height(), M->screen()->availableSize().width(),
              M->screen()->availableSize().height());
  M->show();
  Settle(800);
  const QString prefix = scaled ? QStringLiteral("2x-") : QString();
  SaveScreen(prefix + QStringLiteral("first-start-screen.png"));
  Save(M, prefix + QStringLiteral("first-start.png"));
  M->OpenCue(sheet);
  WaitFor([M] { return !M->CueProbing(); });
  Save(M, prefix + QStringLiteral("first-start-cue.png"));
  Normal(M, smallest);
  Save(M, prefix + QStringLiteral("minimum-cue.png"));
  M->pcMain->setCurrentWidget(M->tsFiles);
  Save(M, prefix + QStringLiteral("minimum-files.png"));
  Maximise(M);
  SaveScreen(prefix + QStringLiteral("maximised-files-screen.png"));
  M->pcMain->setCurrentWidget(M->tsCUE);
  SaveScreen(prefix + QStringLiteral("maximised-cue-screen.png"));
  Normal(M, first);
  M->pcMain->setCurrentWidget(M->tsFiles);
  if (scaled) {
    DestroyForms();
    return 0;
  }

  // Languages and looks at the first-start size, and at the minimum size.
  for (const char *language : {"German", "Polish"}) {
    M->SetLanguageByDisplayName(QLatin1String(language));
    const QString name = QString::fromLatin1(language).toLower();
    Save(M, name + QStringLiteral("-first-start.png"));
    M->cpAdditional->setCollapsed(false);
    Normal(M, smallest);
    Save(M, name + QStringLiteral("-minimum-files.png"));
    M->pcMain->setCurrentWidget(M->tsCUE);
    Save(M, name + QStringLiteral("-minimum-cue.png"));
    M->pcMain->setCurrentWidget(M->tsFiles);
    M->cpAdditional->setCollapsed(true);
    Normal(M, first);
  }
  M->SetLanguageByDisplayName(QStringLiteral("English"));
  for (const char *style : {"Graphite", "Porcelain"}) {
    VisualStyles->SetStyle(QLatin1String(style));
    const QString name = QString::fromLatin1(style).toLower();
    Save(M, name + QStringLiteral("-first-start.png"));
    Normal(M, smallest);
    Save(M, name + QStringLiteral("-minimum-files.png"));
    M->pcMain->setCurrentWidget(M->tsCUE);
    Save(M, name + QStringLiteral("-minimum-cue.png"));
    M->pcMain->setCurrentWidget(M->tsFiles);
    Normal(M, first);
  }
  VisualStyles->SetStyle(QStringLiteral("Windows"));

  // A run of two files at once: the progress window beside the main window, a row per
  // running conversion.
  M->pcMain->setCurrentWidget(M->tsFiles);
  AppParams.ffmpeg = slow;
  AppParams.ParallelConversions = 2;
  QTimer poll;
  int shots = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const auto &rows = FormProgress->JobRows;
    if (rows.size() < 2 || rows.at(1).Bar->value() < 15 || FormProgress->pbTotal->value() < 10)
      return;
    poll.stop();
    SaveScreen(QStringLiteral("parallel-run-screen.png"));
    Save(FormProgress, QStringLiteral("parallel-run-progress.png"));
    for (const char *style : {"Graphite", "Porcelain"}) {
      VisualStyles->SetStyle(QLatin1String(style));
      Save(FormProgress,
           QStringLiteral("parallel-run-progress-") + QString::fromLatin1(style).toLower() +
               QStringLiteral(".png"));
    }
    VisualStyles->SetStyle(QStringLiteral("Windows"));
    ++shots;
    FormProgress->actAbortExecute();
  });
  poll.start(100);
  M->actConvertExecute();
  poll.stop();

  // A CUE run: the rows name the tracks.
  M->OpenCue(sheet);
  WaitFor([M] { return !M->CueProbing(); });
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const auto &rows = FormProgress->JobRows;
    if (rows.size() < 2 || rows.at(1).Bar->value() < 20) return;
    poll.stop();
    SaveScreen(QStringLiteral("cue-run-screen.png"));
    Save(FormProgress, QStringLiteral("cue-run-progress.png"));
    FormProgress->actAbortExecute();
  });
  poll.start(100);
  M->actConvertExecute();
  poll.stop();
  QObject::disconnect(&poll, nullptr, nullptr, nullptr);

  // The end of a run with one failed file, the progress window closing by itself: the summary
  // above the list, the row's reason, the error log beside the main window.
  M->pcMain->setCurrentWidget(M->tsFiles);
  const QString broken = music + QStringLiteral("/05 Broken.ape");
  if (!WriteFile(broken, QByteArray(4096, 'x'))) return 1;
  M->AddToList(broken);
  for (int i = 1; i < M->lv->topLevelItemCount() - 1; ++i)
    M->lv->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
  AppParams.ffmpeg.clear();  // the real one
  M->actConvertExecute();
  SaveScreen(QStringLiteral("run-end-failure-screen.png"));
  Save(M, QStringLiteral("run-end-failure.png"));
  Save(FormErrors, QStringLiteral("run-end-error-log.png"));
  M->SetLanguageByDisplayName(QStringLiteral("German"));
  Save(M, QStringLiteral("run-end-failure-german.png"));
  M->SetLanguageByDisplayName(QStringLiteral("English"));
  FormErrors->hide();

  // The CUE page with the track editor, opened with F6: the focus is in it.
  M->pcMain->setCurrentWidget(M->tsCUE);
  M->lvCue->setCurrentItem(M->lvCue->topLevelItem(1));
  M->actEditCueTrackExecute();
  Settle(500);
  SaveScreen(QStringLiteral("cue-track-editor-screen.png"));
  Save(FormCueTracks, QStringLiteral("cue-track-editor.png"));
  FormCueTracks->hide();
  DestroyForms();
  return 0;
}
