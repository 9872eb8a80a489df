/*
 * Checks the natural ordering of names and the recursive file search that lists its results in
 * that order. The search tests build a small tree of real files and links in a temporary folder,
 * run the search through Find and compare paths relative to that folder. Each test gets its own
 * fixture object and so starts with an empty folder. Files have to be created before the links
 * beside them, because making a link does not create its parent folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "util/KW_FileSystem.h"

namespace {

class FolderSearchTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString Path(const QString &rel) const { return tmp.path() + QLatin1Char('/') + rel; }
  // A failed ASSERT in a helper leaves only the helper: the failure is recorded, but the test goes
  // on. The tests count on WriteFile to create the folders in rel.
  void Touch(const QString &rel) { ASSERT_TRUE(testsupport::WriteFile(Path(rel), "x")); }
  // The target need not exist, which the dangling link below relies on. Tests pass it as a full
  // path, since a relative one would be resolved from the link's own folder.
  void Link(const QString &target, const QString &rel) {
    ASSERT_TRUE(QFile::link(target, Path(rel))) << rel.toStdString();
  }
  // The search from `root`, as paths relative to the temporary folder.
  QStringList Find(const QString &root, int depth = 20) {
    QStringList found;
    FindFiles(QStringLiteral("*.ape"), Path(root), found, nullptr, depth);
    // This works on the text of the path and resolves no links, so a result shows the way by which
    // the search reached the file.
    for (QString &f : found) f = QDir(tmp.path()).relativeFilePath(f);
    return found;
  }
};

}  // namespace

TEST(NaturalOrder, NumbersCompareByValueTheRestWithoutCase) {
  // The sign is checked exactly and in both directions. Leading zeros do not count (02 equals 2),
  // a whole number is compared before what follows it (CD1/x comes before CD10), and runs of
  // digits too long for a 64-bit integer must still compare by value.
  const struct {
    const char *a;
    const char *b;
    int expected;
  } cases[] = {
      {"track2.ape", "track10.ape", -1},
      {"Track2.ape", "track10.ape", -1},
      {"track10.ape", "track9.ape", 1},
      {"track02.ape", "track2.ape", 0},
      {"track2.ape", "Track2.ape", 0},
      {"CD1/x", "CD10", -1},
      {"a1b2", "a1b10", -1},
      {"1.ape", "a.ape", -1},
      {"abc", "abcd", -1},
      {"99999999999999999999999", "100000000000000000000000", -1},
      {"", "a", -1},
  };
  for (const auto &c : cases) {
    const QString a = QString::fromUtf8(c.a);
    const QString b = QString::fromUtf8(c.b);
    EXPECT_EQ(CompareNatural(a, b), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(CompareNatural(b, a), -c.expected) << c.b << " / " << c.a;
  }

  QStringList names{QStringLiteral("track10.ape"), QStringLiteral("Track2.ape"),
                    QStringLiteral("track1.ape"),  QStringLiteral("track02.ape"),
                    QStringLiteral("intro.ape"),   QStringLiteral("track2.ape")};
  SortNatural(names);
  // Names the rule finds equal keep one fixed order whatever the order they came in.
  EXPECT_EQ(names, (QStringList{QStringLiteral("intro.ape"), QStringLiteral("track1.ape"),
                                QStringLiteral("Track2.ape"), QStringLiteral("track02.ape"),
                                QStringLiteral("track2.ape"), QStringLiteral("track10.ape")}));
}

TEST_F(FolderSearchTest, FilesOfEachFolderComeInNaturalOrder) {
  for (const char *f :
       {"album/track10.ape", "album/track2.ape", "album/Track1.ape", "album/CD10/a.ape",
        "album/CD2/a.ape", "album/CD2/b10.ape", "album/CD2/b9.ape"})
    Touch(QLatin1String(f));
  // Files come before the subfolders of the same folder, so track10 precedes CD2 although C sorts
  // before t. Subfolders follow the number rule too: CD2, then CD10.
  EXPECT_EQ(Find(QStringLiteral("album")),
            (QStringList{QStringLiteral("album/Track1.ape"), QStringLiteral("album/track2.ape"),
                         QStringLiteral("album/track10.ape"), QStringLiteral("album/CD2/a.ape"),
                         QStringLiteral("album/CD2/b9.ape"), QStringLiteral("album/CD2/b10.ape"),
                         QStringLiteral("album/CD10/a.ape")}));
}

TEST_F(FolderSearchTest, LinkLoopsAndRepeatedLinksListEveryFileOnce) {
  Touch(QStringLiteral("music/top.ape"));
  Touch(QStringLiteral("music/sub/inner.ape"));
  Touch(QStringLiteral("outside/shared.ape"));
  // Two loops: back up to the searched folder, and a folder that holds itself.
  Link(Path(QStringLiteral("music")), QStringLiteral("music/sub/up"));
  // Without a check for folders already visited, this path could be followed as self/self/self
  // until the depth limit.
  Link(Path(QStringLiteral("music/sub")), QStringLiteral("music/sub/self"));
  // A link into the tree: its folder is listed under its own path only.
  Link(Path(QStringLiteral("music/sub")), QStringLiteral("music/again"));
  // Two links to one folder outside the tree: it is searched once.
  Link(Path(QStringLiteral("outside")), QStringLiteral("music/ext1"));
  Link(Path(QStringLiteral("outside")), QStringLiteral("music/ext2"));
  Link(Path(QStringLiteral("nowhere")), QStringLiteral("music/dangling"));

  const QStringList found = Find(QStringLiteral("music"));
  // Stops the test on a wrong count, as the at() calls below need three entries.
  ASSERT_EQ(found.size(), 3) << found.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(found.at(0), QStringLiteral("music/top.ape"));
  // Either link may be the one that is followed; both sort before sub, so the position is fixed.
  EXPECT_TRUE(found.at(1) == QStringLiteral("music/ext1/shared.ape") ||
              found.at(1) == QStringLiteral("music/ext2/shared.ape"))
      << found.at(1).toStdString();
  // The link "again" sorts before "sub", yet the file must appear under the real folder.
  EXPECT_EQ(found.at(2), QStringLiteral("music/sub/inner.ape"));

  // The searched folder itself may be reached through a link.
  Link(Path(QStringLiteral("music")), QStringLiteral("via-link"));
  // Here sub/up leads to the start folder under another name, so visited folders have to be
  // recognised by what they are, not by their path.
  EXPECT_EQ(Find(QStringLiteral("via-link")).size(), 3);
}

TEST_F(FolderSearchTest, TheDepthLimitStaysWithLinksInTheTree) {
  QString dir = QStringLiteral("deep");
  // Each level nests one deeper: level 3 creates deep/d1/d2/d3/f3.ape.
  for (int level = 1; level <= 21; ++level) {
    dir += QStringLiteral("/d%1").arg(level);
    Touch(dir + QStringLiteral("/f%1.ape").arg(level));
  }
  Link(Path(QStringLiteral("deep")), QStringLiteral("deep/d1/d2/loop"));
  const QStringList found = Find(QStringLiteral("deep"));
  // The default depth of 20 reaches d20 but not d21, so f1 to f20 are found. The link back to the
  // top must neither restart the count nor list files again.
  EXPECT_EQ(found.size(), 20);
  EXPECT_FALSE(found.join(QLatin1Char(' ')).contains(QStringLiteral("f21.ape")));
  EXPECT_FALSE(found.join(QLatin1Char(' ')).contains(QStringLiteral("loop")));
}

TEST_F(FolderSearchTest, NamedPipesAreNeverOpenedForTheirSize) {
  testsupport::TWatchedFifo fifo(Path(QStringLiteral("pipe.ape")));
  ASSERT_TRUE(fifo.Ok());
  EXPECT_THROW(FileSizeOf(Path(QStringLiteral("pipe.ape"))), std::exception);
  // Opening a pipe for reading can block until a writer comes, so the size has to be refused from
  // the file type alone.
  EXPECT_FALSE(fifo.WasOpened());
  // The search lists it like any other entry that is not a folder; the callers judge it.
  EXPECT_EQ(Find(QString(), 0), QStringList{QStringLiteral("pipe.ape")});
}
