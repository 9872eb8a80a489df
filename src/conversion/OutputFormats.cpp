#include "conversion/OutputFormats.h"

const QList<TOutputFormat> &OutputFormats() {
  static const QList<TOutputFormat> formats = [] {
    QList<TOutputFormat> f;
    auto add = [&f](const char *name, const char *ext, const char *codec, TEncoderKnobs knobs,
                    const char *pipe, TTagFormat tags, bool playlist, bool lossless, int rate) {
      TOutputFormat o;
      o.Name = QLatin1String(name);
      o.Extension = QLatin1String(ext);
      o.Codec = QLatin1String(codec);
      o.Knobs = knobs;
      o.PipeFormat = QLatin1String(pipe);
      o.Tags = tags;
      o.Playlist = playlist;
      o.Lossless = lossless;
      o.OnlyRate = rate;
      f.append(o);
    };
    add("MP3", "mp3", "libmp3lame", TEncoderKnobs::Lame, "mp3", TTagFormat::Id3v2, true, false, 0);
    add("WAV", "wav", "", TEncoderKnobs::None, "wav", TTagFormat::None, false, true, 0);
    add("FLAC", "flac", "flac", TEncoderKnobs::Compression, "flac", TTagFormat::Flac, true, true,
        0);
    // Opus codes at 48 kHz only (ffmpeg refuses 44.1 kHz); the preview pipe is Ogg.
    add("Opus", "opus", "libopus", TEncoderKnobs::OpusBitrate, "ogg", TTagFormat::OggOpus, true,
        false, 48000);
    // ffmpeg's native AAC encoder in an MP4 (.m4a) file; a pipe cannot carry MP4, so the
    // preview gets ADTS.
    add("AAC", "m4a", "aac", TEncoderKnobs::AacBitrate, "adts", TTagFormat::Mp4, true, false, 0);
    return f;
  }();
  return formats;
}

const TOutputFormat &OutputFormatAt(int index) {
  const QList<TOutputFormat> &formats = OutputFormats();
  return index >= 0 && index < formats.size() ? formats.at(index) : formats.constFirst();
}

bool HasFormatExtension(const TOutputFormat &format, const QString &fileName) {
  return fileName.endsWith(QLatin1Char('.') + format.Extension, Qt::CaseInsensitive);
}
