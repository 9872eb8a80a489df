#include "app/gui/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "app/PROCS.h"
#include "app/gui/Dialogs.h"
#include "conversion/RunState.h"
#include "process/ConRun.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "util/KW_FileSystem.h"

TFormMain *FormMain = nullptr;

TFormMain::TFormMain(const QStringList &args, QWidget *parent) : QMainWindow(parent), fArgs(args) {
  FormMain = this;
  FormCreate();
}

TFormMain::~TFormMain() {
  if (FormMain == this) FormMain = nullptr;
}

void TFormMain::FormCreate() {
  ti = new QSystemTrayIcon(this);
  ti->setIcon(QApplication::windowIcon());
  setMinimumSize(600, 400);
  resize(918, 615);

  VisualStyleName = QStringLiteral("Windows");
  ShortcutFileName = QStringLiteral("Velmora.desktop");

  InitAppParams(AppParams);
  ti->setToolTip(QStringLiteral("Velmora"));

  delete AppStrings;
  AppStrings = new TAppStrings();

  AppParams.BatPreview = GetPreviewBatFileName();
  ConsoleOutput.clear();

  setWindowTitle(QStringLiteral("Velmora 1.0"));
  QApplication::setApplicationDisplayName(QString());
  QApplication::setApplicationName(QStringLiteral("Velmora 1.0"));

  tmStart = new QTimer(this);
  tmStart->setInterval(50);
  tmStart->setSingleShot(true);
  tmExit = new QTimer(this);
  tmExit->setInterval(200);
  connect(tmExit, &QTimer::timeout, this, [this] {
    tmExit->stop();
    ConsoleProcessHandle = 0;
    close();
  });

  CheckIniFile();
  InitLang();
  PrepareControls();
  SetDefaultParams();

  if (!DirExists(AppParams.ProfilesDir)) QDir().mkpath(AppParams.ProfilesDir);
  if (QFileInfo::exists(AppParams.LastProfileFile)) LoadProfile(AppParams.LastProfileFile);

  LoadSettingsFromIni();
  SetLang();
  InitControls();
  GetProfiles();

  ParseRunParams();
}

void TFormMain::ParseRunParams() {
  TRunParamsActions actions;
  actions.SetDefaultEncoderSettings = [this] { actSetDefaultEncoderSettingsExecute(); };
  actions.LoadProfile = [this](const QString &f) { LoadProfile(f); };
  actions.LoadFileList = [this](const QString &f) { LoadFileList(f); };
  actions.AddToList = [this](const QString &f) { AddToList(f); };
  ::ParseRunParams(fArgs, AppParams, actions);
}

void TFormMain::FormShow() { tmStart->start(); }

void TFormMain::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  FormShow();
}

bool TFormMain::FormClose() {
  if (bConverting) return false;
  if (ConsoleProcessHandle != 0) {
    ClosePreview();
    tmExit->start();
    return false;
  }
  if (!AppParams.RunParams.bAutoClose) SaveSettingsToIni();
  if (QFileInfo::exists(AppParams.BatPreview)) ForceDeleteFile(AppParams.BatPreview);
  if (!AppParams.RunParams.bAutoClose) {
    try {
      SaveProfile(AppParams.LastProfileFile);
    } catch (...) {
    }
  }
  return true;
}

void TFormMain::closeEvent(QCloseEvent *event) {
  if (FormClose())
    event->accept();
  else
    event->ignore();
}

// The operations below belong to later parts of the program; their places in the
// start-up and shut-down order are fixed here.
void TFormMain::CheckIniFile() {}
void TFormMain::InitLang() {}
void TFormMain::PrepareControls() {}
void TFormMain::SetDefaultParams() {}
void TFormMain::LoadProfile(const QString &) {}
void TFormMain::SaveProfile(const QString &) {}
void TFormMain::LoadSettingsFromIni() {}
void TFormMain::SaveSettingsToIni() {}
void TFormMain::SetLang() {}
void TFormMain::InitControls() {}
void TFormMain::GetProfiles() {}
void TFormMain::ClosePreview() {}
void TFormMain::actSetDefaultEncoderSettingsExecute() { SetDefaultParams(); }
void TFormMain::LoadFileList(const QString &fileName) { fListedFiles.append(fileName); }
void TFormMain::AddToList(const QString &fileName) { fListedFiles.append(fileName); }
void TFormMain::actConvertExecute() {}

void ShowFFmpegNotFound(QWidget *owner) {
  ShowWarning(
      owner, FormatLangStr(AppStrings->Main.FFmpegNotExists, QStringLiteral("Velmora_PORTABLE.zip"),
                           QStringLiteral("Velmora")));
}

void ShowTextWindow(const QString &text, const QString &caption, int width, int height,
                    QWidget *owner) {
  QDialog dlg(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  dlg.setWindowTitle(caption);
  dlg.resize(width, height);
  auto *memo = new QPlainTextEdit(&dlg);
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(9);
  memo->setFont(font);
  memo->setPlainText(text);
  auto *layout = new QVBoxLayout(&dlg);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo);
  if (owner) dlg.move(owner->geometry().center() - dlg.rect().center());
  Dialogs().ExecModal(&dlg);
}
