#include "conversion/CommandLineText.h"

QString CommandLineText(const TEncoderControls &c, const TEncodingParams &ep) {
  // The options are built around stand-ins for the names (non-characters, which no option
  // text holds) and the names are put in their places afterwards.
  const QString ffmpegMark(QChar(0xFDD0));
  const QString inputMark(QChar(0xFDD1));
  const QString outputMark(QChar(0xFDD2));
  TEncodingParams marked = ep;
  marked.fIn = inputMark;
  marked.fOut = outputMark;
  GetEncodingParams(c, marked);
  QString text = QLatin1Char('"') + ffmpegMark + QStringLiteral("\" ") + marked.Params_OnePass;
  text.replace(QStringLiteral("   "), QStringLiteral(" "));

  const QString names[] = {ep.ffmpeg, ep.fIn,
                           QStringLiteral("<output_file") + GetExt(c, true) + QLatin1Char('>')};
  const QString marks[] = {ffmpegMark, inputMark, outputMark};
  QString result;
  qsizetype from = 0;
  for (int i = 0; i < 3; ++i) {
    const qsizetype at = text.indexOf(marks[i], from);
    if (at < 0) continue;
    result += text.mid(from, at - from) + names[i];
    from = at + 1;
  }
  return result + text.mid(from);
}
