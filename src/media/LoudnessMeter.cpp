#include "media/LoudnessMeter.h"

#include <ebur128.h>

#include "media/TruePeak.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// libebur128's weight for the WAVE speaker position of a mask bit: the surround pairs count
// 1.41, the LFE not at all, every other speaker 1.0 (as ffmpeg's ebur128 filter weighs them).
int ChannelForSpeakerBit(int bit) {
  switch (bit) {
    case 0:  // front left
      return EBUR128_LEFT;
    case 1:  // front right
      return EBUR128_RIGHT;
    case 3:  // low frequency
      return EBUR128_UNUSED;
    case 4:  // back left
    case 9:  // side left
      return EBUR128_LEFT_SURROUND;
    case 5:   // back right
    case 10:  // side right
      return EBUR128_RIGHT_SURROUND;
    default:
      return EBUR128_CENTER;
  }
}

ebur128_state *State(void *p) { return static_cast<ebur128_state *>(p); }

void Destroy(void *&p) {
  ebur128_state *st = State(p);
  if (st) ebur128_destroy(&st);
  p = nullptr;
}

}  // namespace

TLoudnessMeter::TLoudnessMeter(int channels, int sampleRate, TPeak peak, quint32 channelMask)
    : fChannels(channels), fSampleRate(sampleRate), fPeak(peak), fChannelMask(channelMask) {
  // libebur128 takes at most 64 channels; below 16 Hz its filters are undefined.
  if (channels < 1 || channels > 64 || sampleRate < 16 || sampleRate > 2822400) return;
  // The sample peak in both cases: the true peak is the larger of it and the peak between
  // the samples.
  fState = ebur128_init(unsigned(channels), static_cast<unsigned long>(sampleRate),
                        EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
  if (fState && peak == TPeak::True) fTruePeak = std::make_unique<TTruePeak>(channels, sampleRate);
  if (!fState || channelMask == 0) return;
  int channel = 0;
  for (int bit = 0; bit < 32 && channel < channels; ++bit)
    if (channelMask & (1u << bit))
      ebur128_set_channel(State(fState), unsigned(channel++), ChannelForSpeakerBit(bit));
}

TLoudnessMeter::~TLoudnessMeter() { Destroy(fState); }

TLoudnessMeter::TLoudnessMeter(TLoudnessMeter &&other) noexcept
    : fState(std::exchange(other.fState, nullptr)),
      fTruePeak(std::move(other.fTruePeak)),
      fChannels(other.fChannels),
      fSampleRate(other.fSampleRate),
      fPeak(other.fPeak),
      fChannelMask(other.fChannelMask),
      fFrames(other.fFrames),
      fHead(std::move(other.fHead)),
      fTail(std::move(other.fTail)) {}

TLoudnessMeter &TLoudnessMeter::operator=(TLoudnessMeter &&other) noexcept {
  if (this != &other) {
    Destroy(fState);
    fState = std::exchange(other.fState, nullptr);
    fTruePeak = std::move(other.fTruePeak);
    fChannels = other.fChannels;
    fSampleRate = other.fSampleRate;
    fPeak = other.fPeak;
    fChannelMask = other.fChannelMask;
    fFrames = other.fFrames;
    fHead = std::move(other.fHead);
    fTail = std::move(other.fTail);
  }
  return *this;
}

template <typename TAdd, typename TSample>
bool TLoudnessMeter::Add(qint64 frames, TAdd add, const TSample *interleaved, float scale) {
  if (!fState || frames < 0) return false;
  if (frames == 0) return true;
  if (add(State(fState)) != EBUR128_SUCCESS) return false;
  if (fTruePeak) fTruePeak->Add(interleaved, frames);
  KeepEnds(interleaved, frames, scale);
  fFrames += frames;
  return true;
}

template <typename TSample>
void TLoudnessMeter::KeepEnds(const TSample *interleaved, qint64 frames, float scale) {
  const std::size_t ch = std::size_t(fChannels);
  const std::size_t keep = std::size_t(qint64(fSampleRate) * JointMs / 1000) * ch;
  const std::size_t n = std::size_t(frames) * ch;
  for (std::size_t i = 0; fHead.size() < keep && i < n; ++i)
    fHead.push_back(float(interleaved[i]) * scale);
  // The tail: what is left of the old one and the new samples, at most `keep` of them.
  const std::size_t fresh = std::min(n, keep);
  const std::size_t old = std::min(fTail.size(), keep - fresh);
  fTail.erase(fTail.begin(), fTail.end() - std::ptrdiff_t(old));
  for (std::size_t i = n - fresh; i < n; ++i) fTail.push_back(float(interleaved[i]) * scale);
}

bool TLoudnessMeter::AddFrames(const float *interleaved, qint64 frames) {
  return Add(
      frames,
      [&](ebur128_state *st) {
        return ebur128_add_frames_float(st, interleaved, std::size_t(frames));
      },
      interleaved, 1.0f);
}

bool TLoudnessMeter::AddFrames(const qint16 *interleaved, qint64 frames) {
  return Add(
      frames,
      [&](ebur128_state *st) {
        return ebur128_add_frames_short(st, interleaved, std::size_t(frames));
      },
      interleaved, 1.0f / 32768.0f);
}

bool TLoudnessMeter::AddFrames(const qint32 *interleaved, qint64 frames) {
  return Add(
      frames,
      [&](ebur128_state *st) {
        return ebur128_add_frames_int(st, interleaved, std::size_t(frames));
      },
      interleaved, 1.0f / 2147483648.0f);
}

std::optional<double> TLoudnessMeter::Loudness() const {
  if (!fState) return std::nullopt;
  double lufs = 0;
  if (ebur128_loudness_global(State(fState), &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs))
    return std::nullopt;
  return lufs;
}

double TLoudnessMeter::Peak() const {
  double peak = 0;
  if (!fState) return peak;
  for (int c = 0; c < fChannels; ++c) {
    double v = 0;
    if (ebur128_sample_peak(State(fState), unsigned(c), &v) == EBUR128_SUCCESS)
      peak = std::max(peak, v);
  }
  return fTruePeak ? std::max(peak, fTruePeak->PeakBetweenSamples()) : peak;
}

std::optional<double> TLoudnessMeter::CombinedLoudness(
    const std::vector<const TLoudnessMeter *> &meters) {
  std::vector<ebur128_state *> states;
  for (const TLoudnessMeter *m : meters) {
    if (!m || !m->fState) return std::nullopt;
    states.push_back(State(m->fState));
  }
  if (states.empty()) return std::nullopt;
  // The joints: the end of one track and the start of the next give the blocks between them.
  // A meter over the joined audio starts a block every 100 ms from the album's start; those
  // that begin less than 400 ms before a joint span it. The joint's meter is fed from the
  // first such start to the end of the last such block, so it gates exactly those.
  std::vector<TLoudnessMeter> joints;
  joints.reserve(meters.size());
  qint64 joint = 0;  // frames before the joint, from the album's start
  for (std::size_t i = 0; i + 1 < meters.size(); ++i) {
    const TLoudnessMeter &a = *meters[i], &b = *meters[i + 1];
    joint += a.fFrames;
    if (a.fChannels != b.fChannels || a.fSampleRate != b.fSampleRate) continue;
    const qint64 hop = (qint64(a.fSampleRate) + 5) / 10;  // libebur128's 100 ms
    const qint64 first = ((joint - 4 * hop) / hop + 1) * hop;
    const qint64 last = (joint - 1) / hop * hop;
    const auto ch = qint64(a.fChannels);
    const qint64 tail = std::min(joint - first, qint64(a.fTail.size()) / ch);
    const qint64 head = std::min(last + 4 * hop - joint, qint64(b.fHead.size()) / ch);
    if (tail <= 0 || head <= 0) continue;
    TLoudnessMeter &m =
        joints.emplace_back(a.fChannels, a.fSampleRate, TPeak::Sample, a.fChannelMask);
    if (!m.IsValid() || !m.AddFrames(a.fTail.data() + a.fTail.size() - tail * ch, tail) ||
        !m.AddFrames(b.fHead.data(), head))
      return std::nullopt;
    states.push_back(State(m.fState));
  }
  double lufs = 0;
  if (ebur128_loudness_global_multiple(states.data(), states.size(), &lufs) != EBUR128_SUCCESS ||
      !std::isfinite(lufs))
    return std::nullopt;
  return lufs;
}
