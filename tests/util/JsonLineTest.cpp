#include <gtest/gtest.h>

#include <QProcess>

#include "util/JsonLine.h"

// Every text a file name may hold comes out as valid JSON that reads back as the same text;
// Python's own parser is the judge, as the scripts of job runners will be.
TEST(JsonLine, TextsReadBackAsTheyWere) {
  const QString texts[] = {
      QStringLiteral("plain"),
      QStringLiteral("quote \" backslash \\ slash /"),
      QStringLiteral("line\nbreak\rtab\t"),
      QString(QChar(0x01)) + QChar(0x1F) + QChar(0x7F),
      QStringLiteral("Björk – 東京 🎵"),
  };
  for (const QString &t : texts) {
    const QByteArray line = TJsonLine().Add("t", t).Add("n", qint64(-5)).Line();
    EXPECT_TRUE(line.endsWith("}\n"));
    EXPECT_EQ(line.count('\n'), 1) << line.constData();
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import json,sys; o = json.loads(sys.stdin.buffer.read());"
                             "sys.stdout.buffer.write(o['t'].encode('utf-8'))")});
    py.write(line);
    py.closeWriteChannel();
    ASSERT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.exitCode(), 0) << line.constData();
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()), t) << line.constData();
  }
}

// A name that was not UTF-8 keeps its odd character as an escape instead of breaking the line.
TEST(JsonLine, LoneSurrogatesAreEscapedAndMembersKeepTheirOrder) {
  const QByteArray line = TJsonLine()
                              .Add("b", QString(QChar(0xDCE9)))
                              .AddNull("a")
                              .Add("l", QStringList{QStringLiteral("x"), QString()})
                              .AddFixed("s", 1.5, 3)
                              .Add("f", false)
                              .Line();
  EXPECT_EQ(
      line,
      QByteArray("{\"b\":\"\\udce9\",\"a\":null,\"l\":[\"x\",\"\"],\"s\":1.500,\"f\":false}\n"));
}
