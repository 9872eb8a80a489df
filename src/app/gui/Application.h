#pragma once

#include <QApplication>
#include <QStringList>

class TFetcher;

// The application object. An exception that escapes an event handler is shown in a
// message box and the program keeps running.
class TVelmoraApplication : public QApplication {
 public:
  TVelmoraApplication(int &argc, char **argv);
  bool notify(QObject *receiver, QEvent *event) override;
};

// Shows the text of an exception that reached the top level.
void ShowUnhandledError(const QString &text);

// Creates the windows in their fixed order; the main window's constructor runs the
// start-up sequence with `args`.
void CreateForms(const QStringList &args);
// Frees the windows again (tests).
void DestroyForms();

// The whole program after the application object exists: creates the windows, runs a
// conversion at once when -AUTOCONVERT asks for it, else shows the main window and runs the
// message loop. (Without a display an -AUTOCONVERT run builds no window: RunUnattended.)
// `fetcher` is the network the window's runs may use (AccurateRip lookups); none: no network.
int RunVelmora(const QStringList &args, TFetcher *fetcher = nullptr);
