// Times how long the main window takes to fill its file list: "Add folder" over a folder
// tree and loading a .lst file list, for growing numbers of files. The files are empty APE
// names made in a temporary folder (100 per album folder). Prints one line per size with the
// time per 1000 files and the growth against the size before, which is 2.0 for linear work.
//
//   bench_listfill [N ...]      (default: 2500 5000 10000 20000)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

#include "app/gui/Application.h"
#include "app/gui/Main.h"
#include "ui/gui/Dialogs.h"

namespace {

// Peak resident memory of this process in MiB (VmHWM).
double PeakMiB() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
  return 0;
}

QStringList MakeTree(const QString &root, int n) {
  QStringList files;
  for (int i = 0; i < n; ++i) {
    const QString dir = root + QStringLiteral("/Album %1").arg(i / 100 + 1);
    if (i % 100 == 0) QDir().mkpath(dir);
    const QString f =
        dir + QStringLiteral("/%1 - Track %2.ape").arg(i % 100 + 1, 2, 10, QLatin1Char('0')).arg(i);
    QFile file(f);
    if (!file.open(QIODevice::WriteOnly)) return {};
    files.append(f);
  }
  return files;
}

// Milliseconds `fill` takes until the window has painted the list.
double TimeFill(const std::function<void()> &fill) {
  FormMain->lv->clear();
  QApplication::processEvents();
  QElapsedTimer t;
  t.start();
  fill();
  QApplication::processEvents();
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TVelmoraApplication app(argc, argv);
  SetDialogService(MakeHeadlessDialogService());
  QList<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.append(QString::fromLocal8Bit(argv[i]).toInt());
  if (sizes.isEmpty()) sizes = {2500, 5000, 10000, 20000};

  CreateForms({});
  FormMain->show();
  QTemporaryDir tmp;
  std::printf("%8s  %12s %9s %7s  %12s %9s %7s  %9s\n", "files", "add folder", "ms/1000", "growth",
              "load list", "ms/1000", "growth", "peak MiB");
  double lastFolder = 0, lastList = 0;
  int lastN = 0;
  for (int n : sizes) {
    const QString root = tmp.path() + QStringLiteral("/tree%1").arg(n);
    const QStringList files = MakeTree(root, n);
    const QString lst = root + QStringLiteral(".lst");
    {
      QFile f(lst);
      if (files.size() != n || !f.open(QIODevice::WriteOnly)) return 1;
      f.write(files.join(QStringLiteral("\r\n")).toUtf8());
    }
    const double folder = TimeFill([&] { FormMain->AddFolder(root); });
    const int rowsFolder = FormMain->lv->topLevelItemCount();
    const double list = TimeFill([&] { FormMain->LoadFileList(lst); });
    const int rowsList = FormMain->lv->topLevelItemCount();
    if (rowsFolder != n || rowsList != n) {
      std::fprintf(stderr, "expected %d rows, got %d and %d\n", n, rowsFolder, rowsList);
      return 1;
    }
    // Growth of the time per file against the size before; 1.00 is linear.
    auto growth = [&](double now, double before) {
      return lastN > 0 && before > 0 ? (now / n) / (before / lastN) : 0.0;
    };
    std::printf("%8d  %9.0f ms %9.1f %7.2f  %9.0f ms %9.1f %7.2f  %9.1f\n", n, folder,
                folder * 1000 / n, growth(folder, lastFolder), list, list * 1000 / n,
                growth(list, lastList), PeakMiB());
    std::fflush(stdout);
    lastFolder = folder;
    lastList = list;
    lastN = n;
  }
  DestroyForms();
  return 0;
}
