#include "app/gui/Application.h"

#include <QAction>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "app/PROCS.h"
#include "app/gui/About.h"
#include "app/gui/Main.h"
#include "conversion/RunState.h"
#include "conversion/gui/CmdLine.h"
#include "cue/gui/CueTracks.h"
#include "media/gui/FileInfo.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "ui/AppStrings.h"
#include "ui/gui/Dialogs.h"
#include "ui/gui/Options.h"

// The icons live in a resource file of the static windows library; it must be registered
// by hand.
static void InitVelmoraResources() { Q_INIT_RESOURCE(velmora); }

TVelmoraApplication::TVelmoraApplication(int &argc, char **argv) : QApplication(argc, argv) {
  InitVelmoraResources();
  // The taskbar text is the main window's title; the application name stays fixed because
  // Qt derives per-user folder names from it.
  setApplicationName(QStringLiteral("Velmora"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/velmora.svg")));
  setQuitOnLastWindowClosed(true);
}

bool TVelmoraApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception &e) {
    ShowUnhandledError(QString::fromUtf8(e.what()));
  } catch (...) {
    ShowUnhandledError(QStringLiteral("Unknown error."));
  }
  return false;
}

void ShowUnhandledError(const QString &text) {
  Dialogs().Message(nullptr, text, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok);
}

bool WantsAutoConvert(const QStringList &args) {
  for (const QString &a : args)
    if (a.trimmed().compare(QLatin1String("-AUTOCONVERT"), Qt::CaseInsensitive) == 0) return true;
  return false;
}

void CreateForms(const QStringList &args) {
  new TFormMain(args);
  FormAbout = new TFormAbout(FormMain);
  FormProgress = new TFormProgress(FormMain);
  FormProgress->OnAppTitle = [](const QString &title) { FormMain->setWindowTitle(title); };
  FormProgress->OnAbortPressed = [] { FormMain->tmStart->start(); };
  TOptionsOwner options;
  options.SetLanguage = [](const QString &name) { FormMain->SetLanguageByDisplayName(name); };
  options.GridLines = [] { return FormMain->GridLines; };
  options.SetGridLines = [](bool on) { FormMain->SetGridLines(on); };
  options.OptionsShortcut = FormMain->actShowOptions->shortcut();
  options.ShortcutFileName = FormMain->ShortcutFileName;
  FormOptions = new TFormOptions(FormMain, options);
  FormFileInfo = new TFormFileInfo(FormMain);
  FormErrors = new TFormErrors(FormMain);
  FormCmdLine = new TFormCmdLine(FormMain);
  FormCueTracks = new TFormCueTracks(FormMain);
  FormCueTracks->SetList(FormMain->lvCue);
}

void DestroyForms() {
  delete FormMain;  // owns the other windows
  FormMain = nullptr;
  FormAbout = nullptr;
  FormProgress = nullptr;
  FormOptions = nullptr;
  FormFileInfo = nullptr;
  FormErrors = nullptr;
  FormCmdLine = nullptr;
  FormCueTracks = nullptr;
}

int RunVelmora(const QStringList &args, bool headless) {
  try {
    CreateForms(args);
  } catch (const std::exception &e) {
    ShowUnhandledError(QString::fromUtf8(e.what()));
    return 1;
  }
  if (AppParams.RunParams.bAutoConvert) {
    // Whoever started an unattended run learns why it cannot start, whatever -SILENT says;
    // the named files that were not usable have been reported while the arguments were read.
    if (FormMain->GetCheckedCount(!FormMain->IsCue()) == 0)
      std::fprintf(stderr, "Velmora: %s\n",
                   AppStrings->Main.NothingToConvert.toLocal8Bit().constData());
    try {
      FormMain->actConvertExecute();
    } catch (const std::exception &e) {
      ShowUnhandledError(QString::fromUtf8(e.what()));
      FormMain->LastRunExitStatus = 1;
    }
    // Nobody can look at the error window here: its text goes to standard error.
    if (headless && ErrorCount > 0 && AppParams.RunParams.Silent != 2 && FormErrors)
      for (const QString &line : FormErrors->LogLines())
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    if (FormMain->bProgramEndRequested) {
      // 0 when every row went through; 1 when a row failed, the run was aborted, or a file
      // named for the run could not be used.
      const int status =
          FormMain->LastRunExitStatus == 0 && FormMain->InputProblemCount == 0 ? 0 : 1;
      DestroyForms();
      return status;
    }
  }
  if (headless) {
    // Nobody can see or close a window here: a run that would leave the program open
    // ends instead of waiting forever.
    DestroyForms();
    return 2;
  }
  FormMain->show();
  const int rc = QApplication::exec();
  DestroyForms();
  return rc;
}
