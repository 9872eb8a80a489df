#include "settings/Profiles.h"

#include <QFileInfo>
#include <algorithm>

#include "util/IniFile.h"
#include "util/KW_FileSystem.h"
#include "util/KW_Strings.h"

namespace {

const QString kMain = QStringLiteral("MAIN");
const QString kAudio = QStringLiteral("AUDIO");
const QString kAdditional = QStringLiteral("ADDITIONAL");

QString ListText(const QStringList &list, int index) {
  return index >= 0 && index < list.size() ? list.at(index) : QString();
}

// An integer text selects the entry of exactly that text, or entry 0 when there is none;
// any other text selects entry 0.
int EntryOfNumberText(const QStringList &list, const QString &text) {
  const QString t = text.trimmed();
  if (!IsInt(t)) return 0;
  const int i = static_cast<int>(list.indexOf(t));
  return i >= 0 ? i : 0;
}

}  // namespace

QString ReplayGainKeyText(int value) {
  switch (value) {
    case 1:
      return QStringLiteral("TRACK");
    case 2:
      return QStringLiteral("ALBUM");
    default:
      return QStringLiteral("OFF");
  }
}

int ReplayGainFromText(const QString &text) {
  const QString t = text.trimmed().toUpper();
  if (t == QLatin1String("OFF") || t == QLatin1String("0")) return 0;
  if (t == QLatin1String("TRACK") || t == QLatin1String("1")) return 1;
  if (t == QLatin1String("ALBUM") || t == QLatin1String("2")) return 2;
  return -1;
}

bool WriteProfile(const QString &fileName, const TEncoderProfile &p, const TProfileBoxes &boxes) {
  TIniFile ini(fileName);
  const QString bitrate = ListText(boxes.AudioBitrate, p.AudioBitrate).trimmed();
  const QString sampling = ListText(boxes.AudioSampling, p.AudioSampling).trimmed();
  auto time = [&](const char *prefix, bool on, int h, int m, int s, int ms) {
    const QString k = QLatin1String(prefix);
    return ini.WriteBool(kAdditional, k, on) &&
           ini.WriteInteger(kAdditional, k + QLatin1Char('H'), h) &&
           ini.WriteInteger(kAdditional, k + QLatin1Char('M'), m) &&
           ini.WriteInteger(kAdditional, k + QLatin1Char('S'), s) &&
           ini.WriteInteger(kAdditional, k + QStringLiteral("Ms"), ms);
  };
  return ini.WriteString(kMain, QStringLiteral("AppName"), QStringLiteral("Velmora")) &&
         ini.WriteString(kMain, QStringLiteral("AppVer"), QStringLiteral("1.0")) &&
         ini.WriteString(kAudio, QStringLiteral("OutputFormat"),
                         ListText(boxes.OutputFormat, p.OutputFormat)) &&
         ini.WriteString(kAudio, QStringLiteral("AudioBitrate"),
                         IsInt(bitrate) ? bitrate : QString()) &&
         ini.WriteInteger(kAudio, QStringLiteral("AudioBitrateMode"), p.BitrateMode) &&
         ini.WriteInteger(kAudio, QStringLiteral("LamePreset"), p.LamePreset) &&
         ini.WriteString(kAudio, QStringLiteral("AudioSampling"),
                         IsInt(sampling) ? sampling : QStringLiteral("0")) &&
         ini.WriteInteger(kAudio, QStringLiteral("AudioChannels"), p.AudioChannels) &&
         ini.WriteInteger(kAudio, QStringLiteral("Volume"), p.Volume) &&
         time("TimeStart", p.TimeStart, p.TimeStartH, p.TimeStartM, p.TimeStartS, p.TimeStartMs) &&
         time("TimeEnd", p.TimeEnd, p.TimeEndH, p.TimeEndM, p.TimeEndS, p.TimeEndMs) &&
         ini.WriteInteger(kAudio, QStringLiteral("FlacCompression"), p.FlacCompression) &&
         ini.WriteInteger(kAudio, QStringLiteral("OpusBitrate"), p.OpusBitrate) &&
         ini.WriteInteger(kAudio, QStringLiteral("AacBitrate"), p.AacBitrate) &&
         ini.WriteString(kAudio, QStringLiteral("ReplayGain"), ReplayGainKeyText(p.ReplayGain));
}

bool ReadProfile(const QString &fileName, const TProfileBoxes &boxes, TEncoderProfile &p) {
  if (!QFileInfo(fileName).isFile()) return false;
  const TIniFile ini(fileName);
  auto inRange = [](int v, int count, int fallback) { return v >= 0 && v < count ? v : fallback; };
  auto clamp = [](int v, int max) { return std::clamp(v, 0, max); };

  const QString format = ini.ReadString(kAudio, QStringLiteral("OutputFormat"),
                                        ListText(boxes.OutputFormat, p.OutputFormat))
                             .trimmed()
                             .toLower();
  // The format by its name in the format box (any case); one it does not know is the first.
  p.OutputFormat = 0;
  for (qsizetype i = 0; i < boxes.OutputFormat.size(); ++i)
    if (boxes.OutputFormat.at(i).toLower() == format) p.OutputFormat = static_cast<int>(i);
  p.AudioBitrate = EntryOfNumberText(boxes.AudioBitrate,
                                     ini.ReadString(kAudio, QStringLiteral("AudioBitrate"),
                                                    ListText(boxes.AudioBitrate, p.AudioBitrate)));
  p.BitrateMode =
      inRange(ini.ReadInteger(kAudio, QStringLiteral("AudioBitrateMode"), p.BitrateMode),
              boxes.BitrateModeCount, 2);
  p.LamePreset = inRange(ini.ReadInteger(kAudio, QStringLiteral("LamePreset"), p.LamePreset),
                         boxes.PresetCount, 3);
  p.AudioSampling = EntryOfNumberText(
      boxes.AudioSampling, ini.ReadString(kAudio, QStringLiteral("AudioSampling"),
                                          ListText(boxes.AudioSampling, p.AudioSampling)));
  p.AudioChannels =
      inRange(ini.ReadInteger(kAudio, QStringLiteral("AudioChannels"), p.AudioChannels),
              boxes.AudioChannelsCount, -1);
  p.Volume = clamp(ini.ReadInteger(kAudio, QStringLiteral("Volume"), p.Volume), boxes.VolumeMax);

  auto time = [&](const char *prefix, bool &on, int &h, int &m, int &s, int &ms) {
    const QString k = QLatin1String(prefix);
    on = ini.ReadBool(kAdditional, k, on);
    h = clamp(ini.ReadInteger(kAdditional, k + QLatin1Char('H'), h), boxes.HoursMax);
    m = clamp(ini.ReadInteger(kAdditional, k + QLatin1Char('M'), m), boxes.MinutesMax);
    s = clamp(ini.ReadInteger(kAdditional, k + QLatin1Char('S'), s), boxes.SecondsMax);
    ms = clamp(ini.ReadInteger(kAdditional, k + QStringLiteral("Ms"), ms), boxes.MillisecondsMax);
  };
  time("TimeStart", p.TimeStart, p.TimeStartH, p.TimeStartM, p.TimeStartS, p.TimeStartMs);
  time("TimeEnd", p.TimeEnd, p.TimeEndH, p.TimeEndM, p.TimeEndS, p.TimeEndMs);
  auto within = [](int v, int lo, int hi) { return std::clamp(v, lo, hi); };
  p.FlacCompression =
      within(ini.ReadInteger(kAudio, QStringLiteral("FlacCompression"), p.FlacCompression),
             boxes.FlacLevelMin, boxes.FlacLevelMax);
  p.OpusBitrate = within(ini.ReadInteger(kAudio, QStringLiteral("OpusBitrate"), p.OpusBitrate),
                         boxes.OpusBitrateMin, boxes.OpusBitrateMax);
  p.AacBitrate = within(ini.ReadInteger(kAudio, QStringLiteral("AacBitrate"), p.AacBitrate),
                        boxes.AacBitrateMin, boxes.AacBitrateMax);
  const int gain = ReplayGainFromText(
      ini.ReadString(kAudio, QStringLiteral("ReplayGain"), ReplayGainKeyText(p.ReplayGain)));
  if (gain >= 0) p.ReplayGain = gain;
  return true;
}

bool ReadProfileInfo(const QString &fileName, TProfileInfo &info) {
  const QFileInfo fi(fileName);
  if (!fi.isFile()) return false;
  info.ShortFileName = fi.fileName();
  info.DisplayName = TIniFile(fileName).ReadString(kMain, QStringLiteral("DisplayName"), QString());
  if (info.DisplayName.isEmpty()) info.DisplayName = fi.completeBaseName();
  return true;
}

QStringList ProfileFiles(const QString &profilesDir, const QString &lastProfileFile) {
  QStringList files;
  if (!DirExists(profilesDir)) return files;
  FindFiles(QStringLiteral("*.ini"), profilesDir, files, {}, 0);
  std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  files.removeAll(lastProfileFile);
  return files;
}

QString ExpandProfileEscapes(const QString &displayName) {
  QString s = displayName;
  s.replace(QLatin1String("\\n"), QLatin1String("\n"));
  s.replace(QLatin1String("\\t"), QLatin1String("\t"));
  return s;
}

TProfileDisplay ParseProfileDisplay(const QString &text) {
  TProfileDisplay d;
  // Three groups of three characters at the first, fifth and ninth place after the "=".
  auto colour = [&](const QString &tag, bool &has, TColor &value) {
    const qsizetype at = text.indexOf(tag);
    if (at < 0) return at;
    const qsizetype p = at + tag.size();
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
      const QString group = text.mid(p + 4 * i, 3).trimmed();
      if (!IsInt(group)) return at;
      rgb[i] = StrToIntDef(group, 0) & 0xFF;
    }
    has = true;
    value = static_cast<TColor>(rgb[0] + rgb[1] * 256 + rgb[2] * 65536);
    return at;
  };
  const qsizetype bg = colour(QStringLiteral("[clb="), d.HasBackground, d.Background);
  const qsizetype fg = colour(QStringLiteral("[clf="), d.HasFont, d.Font);
  qsizetype cut = text.size();
  if (bg >= 0) cut = std::min(cut, bg);
  if (fg >= 0) cut = std::min(cut, fg);
  d.Text = text.left(cut).trimmed();
  return d;
}

TColor LightenColor(TColor color) {
  TColor out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int c = static_cast<int>((color >> shift) & 0xFF);
    out |= static_cast<TColor>(std::min(255, c + c * 15 / 100)) << shift;
  }
  return out;
}
