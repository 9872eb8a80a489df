/*
 * Feeds the main window a folder, dropped files and loaded lists, then checks which rows appear
 * and what the warning says about the inputs it refused. Each test writes its files first and
 * queues the answer for a folder or file dialog before triggering the action that asks for it.
 * Recorded messages pile up, so a test with several parts clears them in between; otherwise the
 * check for exactly one box would fail.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QTabWidget>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/Main.h"
#include "ui/AppStrings.h"

class FileListInputsTest : public TMainWindowFixture {
 protected:
  // The one warning box shown, or a failure.
  QString OnlyMessage() const {
    EXPECT_EQ(dialogs->messages.size(), 1)
        << dialogs->messages.join(QLatin1Char('|')).toStdString();
    // With no message recorded, value(0) gives an empty string instead of an invalid access, so
    // the caller's checks fail normally.
    return dialogs->messages.value(0);
  }
  const TMainModuleStrings &S() const { return AppStrings->Main; }
};

TEST_F(FileListInputsTest, AddFolderListsNaturallyAndRefusesNamedPipes) {
  // Plain character order would put track10 before track2. The folder disc.ape carries a file's
  // extension, yet must be entered and not listed itself.
  for (const char *n :
       {"album/track10.ape", "album/track2.ape", "album/Track1.ape", "album/disc.ape/inner.ape"})
    Make(QLatin1String(n));
  testsupport::TWatchedFifo fifo(P(QStringLiteral("album/pipe.ape")));
  ASSERT_TRUE(fifo.Ok());
  dialogs->dirAnswers.push_back(P(QStringLiteral("album")));
  M->actAddFolder->trigger();

  EXPECT_EQ(Names(), (QStringList{QStringLiteral("1:Track1.ape"), QStringLiteral("2:track2.ape"),
                                  QStringLiteral("3:track10.ape"), QStringLiteral("4:inner.ape")}));
  // Opening a pipe for reading can block until a writer appears, so it has to be refused unopened.
  EXPECT_FALSE(fifo.WasOpened());
  const QString box = OnlyMessage();
  EXPECT_TRUE(box.startsWith(S().InputsNotAdded)) << box.toStdString();
  EXPECT_TRUE(box.contains(
      QStringLiteral("\"%1\": %2").arg(P(QStringLiteral("album/pipe.ape")), S().FileNotRegular)))
      << box.toStdString();
}

TEST_F(FileListInputsTest, ListEntriesWhoseFileIsMissingAreReportedOnceAndNotAdded) {
  const QString good = Make(QStringLiteral("a.ape"));
  // The empty last element ends the joined text with a line break.
  const QString list = Make(
      QStringLiteral("list.lst"),
      (QStringList{good, P(QStringLiteral("missing1.ape")), P(QStringLiteral("gone/missing2.ape")),
                   P(QStringLiteral("notes.txt")), QString()}
           .join(QStringLiteral("\r\n")))
          .toUtf8());
  M->DropFiles({list});

  EXPECT_EQ(Names(), QStringList{QStringLiteral("1:a.ape")});
  // The list is named once, under the heading; each missing file once.
  const QString box = OnlyMessage();
  EXPECT_TRUE(
      box.startsWith(S().InputsNotAdded + QStringLiteral("\n(listed in \"%1\")\n").arg(list)))
      << box.toStdString();
  for (const char *missing : {"missing1.ape", "gone/missing2.ape"})
    EXPECT_EQ(
        box.count(QStringLiteral("\"%1\": %2").arg(P(QLatin1String(missing)), S().FileNotFound)), 1)
        << box.toStdString();
  // A line of a type the list does not take adds nothing, as before, without a word.
  EXPECT_FALSE(box.contains(QStringLiteral("notes.txt")));

  // A long list of missing files makes a box of bounded size that still gives the count.
  QStringList many;
  // Forty missing files against "30 more" below means that ten are left for the box to name.
  for (int i = 0; i < 40; ++i) many.append(P(QStringLiteral("gone/%1.ape").arg(i)));
  dialogs->messages.clear();
  dialogs->openAnswers.push_back(
      {Make(QStringLiteral("many.lst"), many.join(QStringLiteral("\r\n")).toUtf8())});
  M->actLoadFileList->trigger();
  EXPECT_TRUE(OnlyMessage().endsWith(QStringLiteral("... and 30 more.")))
      << OnlyMessage().toStdString();
}

TEST_F(FileListInputsTest, ListsAndSheetsThatAreNotTextSayWhy) {
  QByteArray binary;
  // Since 7 is odd, the low byte runs through all 256 values, zero included, sixteen times in 4096
  // bytes.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i * 7);
  dialogs->openAnswers.push_back({Make(QStringLiteral("disc.lst"), binary)});
  M->actLoadFileList->trigger();
  EXPECT_TRUE(Names().isEmpty());
  EXPECT_TRUE(OnlyMessage().contains(
      QStringLiteral("\"%1\": %2").arg(P(QStringLiteral("disc.lst")), S().FileNotText)));

  // A dropped sheet that is no sheet leaves the Files page in front and says why.
  dialogs->messages.clear();
  // This content is readable text, so the reason expected is the lack of tracks, not FileNotText.
  M->DropFiles({Make(QStringLiteral("notes.cue"), "just some words\r\n")});
  EXPECT_EQ(M->pcMain->currentWidget(), M->tsFiles);
  EXPECT_TRUE(OnlyMessage().contains(
      QStringLiteral("\"%1\": %2").arg(P(QStringLiteral("notes.cue")), S().CueSheetNoTracks)));

  dialogs->messages.clear();
  // A sheet of zero bytes gets a reason of its own, distinct from one without tracks.
  M->DropFiles({Make(QStringLiteral("empty.cue"), QByteArray())});
  EXPECT_EQ(M->pcMain->currentWidget(), M->tsFiles);
  EXPECT_TRUE(OnlyMessage().contains(S().FileEmpty));
}
