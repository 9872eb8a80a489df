#pragma once

#include <QMainWindow>
#include <QStringList>

class QSystemTrayIcon;
class QTimer;
class TCUE;

// The main window. Its constructor runs the whole start-up sequence (FormCreate).
class TFormMain : public QMainWindow {
  Q_OBJECT
 public:
  // `args` are the command-line arguments without the program name.
  explicit TFormMain(const QStringList &args = {}, QWidget *parent = nullptr);
  ~TFormMain() override;

  // Start-up and shut-down.
  void FormCreate();
  void ParseRunParams();
  void FormShow();
  // Returns false when the window must stay open (a batch runs or a preview is stopping).
  bool FormClose();

  // Settings, profiles, language and controls; each is filled by the subsystem that owns it.
  void CheckIniFile();
  void InitLang();
  void PrepareControls();
  void SetDefaultParams();
  void LoadProfile(const QString &fileName);
  void SaveProfile(const QString &fileName);
  void LoadSettingsFromIni();
  void SaveSettingsToIni();
  void SetLang();
  void InitControls();
  void GetProfiles();
  void ClosePreview();
  void actSetDefaultEncoderSettingsExecute();

  // File list.
  void LoadFileList(const QString &fileName);
  void AddToList(const QString &fileName);
  // Files the list received so far (until the list view arrives).
  const QStringList &ListedFiles() const { return fListedFiles; }

  // The batch conversion.
  void actConvertExecute();

  QSystemTrayIcon *ti = nullptr;
  QTimer *tmStart = nullptr;
  QTimer *tmExit = nullptr;
  QString VisualStyleName;
  QString ShortcutFileName;
  bool bFirstRun = true;

 protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  QStringList fArgs;
  QStringList fListedFiles;
};

extern TFormMain *FormMain;

// The warning shown when ffmpeg cannot be found.
void ShowFFmpegNotFound(QWidget *owner);

// A modal window with a read-only fixed-width text.
void ShowTextWindow(const QString &text, const QString &caption, int width, int height,
                    QWidget *owner = nullptr);
