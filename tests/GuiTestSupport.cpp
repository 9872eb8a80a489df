#include "GuiTestSupport.h"

#include <QTest>

#include "TestSupport.h"
#include "app/gui/Application.h"
#include "app/gui/Main.h"
#include "cue/CueTrackModel.h"
#include "settings/AppParams.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTreeWidget>
#include <memory>

namespace {

template <typename T>
T TakeFront(std::deque<T> &queue, const T &standing) {
  if (queue.empty()) return standing;
  T answer = queue.front();
  queue.pop_front();
  return answer;
}

}  // namespace

QMessageBox::StandardButton TTestDialogs::Message(QWidget *, const QString &text, QMessageBox::Icon,
                                                  QMessageBox::StandardButtons,
                                                  QMessageBox::StandardButton) {
  messages.append(text);
  return TakeFront(messageAnswers, QMessageBox::Ok);
}

QStringList TTestDialogs::OpenFileNames(QWidget *, const QString &, const QString &,
                                        const QString &, bool) {
  return TakeFront(openAnswers, openAnswer);
}

QString TTestDialogs::SaveFileName(QWidget *, const QString &, const QString &, const QString &,
                                   const QString &) {
  return TakeFront(saveAnswers, saveAnswer);
}

QString TTestDialogs::ExistingDirectory(QWidget *, const QString &, const QString &) {
  return TakeFront(dirAnswers, QString());
}

int TTestDialogs::ExecModal(QDialog *dialog) {
  ++modals;
  modalTitles.append(dialog->windowTitle());
  auto *memo = dialog->findChild<QPlainTextEdit *>();
  modalTexts.append(memo ? memo->toPlainText() : QString());
  return 0;
}

TTestDialogs *InstallTestDialogs() {
  auto dialogs = std::make_unique<TTestDialogs>();
  TTestDialogs *raw = dialogs.get();
  SetDialogService(std::move(dialogs));
  return raw;
}

bool WaitForProbes(TFormMain *M) {
  return QTest::qWaitFor([M] { return !M->Probing() && !M->CueProbing(); }, 60000);
}

void TMainWindowFixture::SetUp() {
  dialogs = InstallTestDialogs();
  // A program folder of the test's own: what one test's windows save, no other test reads.
  QDir().mkpath(P(QStringLiteral("program")));
  ProgramDirOverride = P(QStringLiteral("program"));
  CreateForms({});
  M = FormMain;
}

void TMainWindowFixture::TearDown() {
  DestroyForms();
  ProgramDirOverride.clear();
  SetDialogService(MakeHeadlessDialogService());
}

QString TMainWindowFixture::P(const QString &name) const {
  return tmp.path() + QLatin1Char('/') + name;
}

QString TMainWindowFixture::Make(const QString &name, const QByteArray &bytes) {
  testsupport::WriteFile(P(name), bytes);
  return P(name);
}

QStringList TMainWindowFixture::Names() const {
  QStringList r;
  for (int i = 0; i < M->lv->topLevelItemCount(); ++i)
    r.append(M->lv->topLevelItem(i)->text(lvcNo) + QLatin1Char(':') +
             M->lv->topLevelItem(i)->text(lvcFile));
  return r;
}

void TProgramFolderFixture::SetUp() {
  const QString lang = QStringLiteral(VELMORA_SOURCE_DIR "/resources/lang");
  QDir().mkpath(Path(QStringLiteral("lang")));
  for (const QString &name : QDir(lang).entryList(QDir::Files))
    QFile::copy(lang + QLatin1Char('/') + name, Path(QStringLiteral("lang/")) + name);
  ProgramDirOverride = app.path();
  dialogs = InstallTestDialogs();
}

void TProgramFolderFixture::TearDown() {
  if (FormMain) DestroyForms();
  ProgramDirOverride.clear();
  SetDialogService(MakeHeadlessDialogService());
}

QString TProgramFolderFixture::Path(const QString &rel) const {
  return app.path() + QLatin1Char('/') + rel;
}

QString TProgramFolderFixture::Ini() const { return Path(QStringLiteral("Velmora.ini")); }

void TProgramFolderFixture::Start(const QStringList &args) {
  CreateForms(args);
  M = FormMain;
}

void TProgramFolderFixture::Restart() {
  ASSERT_TRUE(M->FormClose());
  DestroyForms();
  Start();
}

TCueTrack TestCueTrack(const QString &no, const QString &title, const QString &performer,
                       const QString &start, const QString &end, const QString &duration,
                       const QString &audioFile) {
  TCueTrack t;
  t.SheetNo = no.toInt();
  t.No = no;
  t.Title = title;
  t.Performer = performer;
  t.Start = start;
  t.End = end;
  t.Duration = duration;
  t.AudioFile = audioFile;
  return t;
}

QString PrivateProgram(const QString &parent) {
  const QString from = QStringLiteral(VELMORA_APP_DIR);
  const QString to = parent + QStringLiteral("/Velmora");
  QDir().mkpath(to);
  QFile::copy(from + QStringLiteral("/velmora"), to + QStringLiteral("/velmora"));
  QFile::copy(from + QStringLiteral("/velmora-cli"), to + QStringLiteral("/velmora-cli"));
  for (const char *sub : {"lang", "data", "styles"}) {
    const QString d = QLatin1String(sub);
    QDir().mkpath(to + QLatin1Char('/') + d);
    for (const QString &f : QDir(from + QLatin1Char('/') + d).entryList(QDir::Files))
      QFile::copy(from + QLatin1Char('/') + d + QLatin1Char('/') + f,
                  to + QLatin1Char('/') + d + QLatin1Char('/') + f);
  }
  return to + QStringLiteral("/velmora");
}

void StartVelmoraHeadless(QProcess &p, const QStringList &args, const QString &workDir,
                          const QString &program) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  p.setProcessEnvironment(env);
  if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
  p.start(program.isEmpty() ? QStringLiteral(VELMORA_APP_DIR "/velmora") : program, args);
}

int RunVelmoraHeadless(const QStringList &args, const QString &workDir, QString *err,
                       const QString &program) {
  QProcess p;
  StartVelmoraHeadless(p, args, workDir, program);
  const bool ended = p.waitForFinished(180000);
  if (err) *err = QString::fromLocal8Bit(p.readAllStandardError());
  if (!ended) {
    p.kill();
    p.waitForFinished(5000);
    return -1;
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
