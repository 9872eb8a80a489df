#pragma once

#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// EBU R128 integrated loudness (ITU-R BS.1770 gating) and peak of one stretch of audio,
// measured with libebur128 as the samples pass. One meter per track; an album's loudness
// combines the tracks' meters exactly (the gating runs over all their blocks together, as a
// meter over the whole album's audio would), so the meters must live until the album is
// measured.
class TTruePeak;

class TLoudnessMeter {
 public:
  enum class TPeak : std::uint8_t {
    Sample,  // the largest absolute sample
    // BS.1770 true peak (4x oversampled below 96 kHz), never below the sample peak. Found by
    // TTruePeak with libebur128's filter, not by libebur128's true-peak mode, which costs
    // several times the rest of the measurement.
    True,
  };

  // Interleaved float audio. `channelMask` is the WAVE channel mask of the channels (bit 0
  // front left, 1 front right, 2 centre, 3 LFE ...); 0 takes libebur128's default order
  // (L, R, C, LFE, Ls, Rs), which is ffmpeg's for up to 5.1.
  TLoudnessMeter(int channels, int sampleRate, TPeak peak = TPeak::Sample, quint32 channelMask = 0);
  ~TLoudnessMeter();
  TLoudnessMeter(TLoudnessMeter &&other) noexcept;
  TLoudnessMeter &operator=(TLoudnessMeter &&other) noexcept;
  TLoudnessMeter(const TLoudnessMeter &) = delete;
  TLoudnessMeter &operator=(const TLoudnessMeter &) = delete;

  // False when libebur128 does not take these channels and rate.
  bool IsValid() const { return fState != nullptr; }
  int Channels() const { return fChannels; }
  int SampleRate() const { return fSampleRate; }

  // `frames` frames of Channels() interleaved samples each: floats with 1.0 for full scale,
  // or 16- or 32-bit integers. False when the meter is invalid or libebur128 fails.
  bool AddFrames(const float *interleaved, qint64 frames);
  bool AddFrames(const qint16 *interleaved, qint64 frames);
  bool AddFrames(const qint32 *interleaved, qint64 frames);
  qint64 Frames() const { return fFrames; }

  // Integrated loudness in LUFS; none when no 400 ms block passed the gates (silence, or less
  // than 400 ms of audio): such audio has no gain.
  std::optional<double> Loudness() const;
  // The peak of the kind chosen, over all channels; 1.0 is digital full scale.
  double Peak() const;

  // The loudness of the meters' audio taken together, in the order given (an album's tracks
  // one after the other); none as above, or when the list is empty or holds an invalid meter.
  // Besides the blocks of every meter it gates the 400 ms blocks that span the joint of two
  // neighbours, from the last and first 400 ms each meter keeps (JointMs): the blocks a meter
  // run over the joined audio has and the tracks' own meters cannot. (The blocks within a
  // track lie where its own meter put them, which may be up to 100 ms off the joined meter's:
  // the same audio, gated in other slices.)
  static std::optional<double> CombinedLoudness(const std::vector<const TLoudnessMeter *> &meters);
  static constexpr int JointMs = 400;

 private:
  template <typename TAdd, typename TSample>
  bool Add(qint64 frames, TAdd add, const TSample *interleaved, float scale);
  // Keeps the first and the last JointMs of the audio (as floats) for CombinedLoudness.
  template <typename TSample>
  void KeepEnds(const TSample *interleaved, qint64 frames, float scale);

  void *fState = nullptr;  // ebur128_state (an unnamed struct that cannot be declared here)
  std::unique_ptr<TTruePeak> fTruePeak;  // TPeak::True
  int fChannels = 0;
  int fSampleRate = 0;
  TPeak fPeak = TPeak::Sample;
  quint32 fChannelMask = 0;
  qint64 fFrames = 0;
  std::vector<float> fHead, fTail;  // the first and the last JointMs, interleaved
};
