#include "app/gui/Application.h"

#include <QAction>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "app/gui/About.h"
#include "app/gui/Main.h"
#include "conversion/gui/CmdLine.h"
#include "cue/gui/CueTracks.h"
#include "media/gui/FileInfo.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "settings/PROCS.h"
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
  FormCueTracks->SetModel(FormMain->CueTracks);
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

int RunVelmora(const QStringList &args, TFetcher *fetcher) {
  try {
    CreateForms(args);
    FormMain->Fetcher = fetcher;
  } catch (const std::exception &e) {
    ShowUnhandledError(QString::fromUtf8(e.what()));
    return 1;
  }
  const TRunParams &run = AppParams.RunParams;
  if (run.bAutoConvert && !run.BadSwitches.isEmpty()) {
    // A slice or report the run cannot honour: it does not start.
    for (const QString &line : run.BadSwitches)
      std::fprintf(stderr, "Velmora: %s\n", line.toLocal8Bit().constData());
    if (run.bAutoClose) {
      DestroyForms();
      return 2;
    }
  } else if (run.bAutoConvert) {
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
      // The run is over (its temporary files removed): an unattended run ends with status 1
      // instead of waiting.
      if (AppParams.RunParams.bAutoClose) FormMain->bProgramEndRequested = true;
    }
    // Whoever started an unattended run reads every entry of the error log, the notes about
    // files that were made included, on standard error: -SILENT=2 or a log of notes alone
    // shows no error window.
    if (AppParams.RunParams.bAutoClose && FormErrors)
      for (const QString &line : FormErrors->LogLines())
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    if (FormMain->bProgramEndRequested) {
      // 0 when every row went through; 1 when a row failed, the run was aborted, or a file
      // named for it could not be used; 128 + the signal that ended it.
      const int status = FormMain->RunSignal != 0 ? 128 + FormMain->RunSignal
                         : FormMain->LastRunExitStatus == 0 && FormMain->InputProblemCount == 0 ? 0
                                                                                                : 1;
      DestroyForms();
      return status;
    }
  }
  FormMain->show();
  const int rc = QApplication::exec();
  DestroyForms();
  return rc;
}
