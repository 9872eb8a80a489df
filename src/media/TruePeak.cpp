#include "media/TruePeak.h"

#include <algorithm>
#include <cmath>

TTruePeak::TTruePeak(int channels, int sampleRate) : fChannels(std::max(0, channels)) {
  // libebur128's choice: 4x below 96 kHz, 2x below 192 kHz, above that the samples suffice.
  fFactor = sampleRate < 96000 ? 4 : sampleRate < 192000 ? 2 : 1;
  if (fFactor == 1 || fChannels == 0) return;
  // A sinc with zero crossings every `factor` taps under a Hann window, split into the
  // factor's phases; coefficients libebur128 leaves out as zero are zero here too.
  const int taps = kFilterTaps;
  fTaps = (taps + fFactor - 1) / fFactor;
  fPhases.assign(std::size_t(fFactor - 1), {});
  for (int j = 0; j < taps; ++j) {
    const int phase = j % fFactor;
    if (phase == 0) continue;  // falls on the samples: the sample peak
    const double m = double(j) - double(taps - 1) / 2.0;
    double c = std::sin(m * M_PI / fFactor) / (m * M_PI / fFactor);
    c *= 0.5 * (1 - std::cos(2 * M_PI * j / (taps - 1)));
    if (std::fabs(c) > 0.000001)
      fPhases[std::size_t(phase - 1)][std::size_t(j / fFactor)] = float(c);
  }
  for (const auto &p : fPhases) {
    float sum = 0;
    for (const float c : p) sum += std::fabs(c);
    fBound = std::max(fBound, sum);
  }
  // A little headroom for the rounding of the sums in float.
  fBound *= 1.0001f;
  fWork.assign(std::size_t(fChannels), std::vector<float>(kHistory + kBlock, 0.0f));
}

void TTruePeak::ProcessBlock(int frames) {
  for (std::vector<float> &w : fWork) {
    // What the filter can make of these samples at most; below the peak found, nothing to do.
    float largest = 0;
    for (int i = 0; i < kHistory + frames; ++i)
      largest = std::max(largest, std::fabs(w[std::size_t(i)]));
    if (largest * fBound > fPeak) {
      const float *x = w.data() + kHistory;
      // Eight outputs at a time, the rest one by one: fixed counts the compiler turns into
      // vector instructions.
      const int wide = frames / kLanes * kLanes;
      for (const auto &phase : fPhases) {
        float top[kLanes] = {};
        for (int i = 0; i < wide; i += kLanes) {
          float acc[kLanes] = {};
          for (int k = 0; k < fTaps; ++k) {
            const float c = phase[std::size_t(k)];
            const float *from = x + i - k;
            for (int l = 0; l < kLanes; ++l) acc[l] += c * from[l];
          }
          for (int l = 0; l < kLanes; ++l) {
            const float a = std::fabs(acc[l]);
            top[l] = a > top[l] ? a : top[l];
          }
        }
        float peak = fPeak;
        for (const float t : top) peak = std::max(peak, t);
        for (int i = wide; i < frames; ++i) {
          float acc = 0;
          for (int k = 0; k < fTaps; ++k) acc += phase[std::size_t(k)] * x[i - k];
          peak = std::max(peak, std::fabs(acc));
        }
        fPeak = peak;
      }
    }
    // The block's last samples are the next block's history.
    std::copy(w.begin() + frames, w.begin() + frames + kHistory, w.begin());
  }
  fFill = 0;
}

template <typename T>
void TTruePeak::AddAs(const T *interleaved, qint64 frames, float scale) {
  if (fFactor == 1 || fChannels == 0) return;
  while (frames > 0) {
    const int n = int(std::min<qint64>(frames, kBlock - fFill));
    for (int c = 0; c < fChannels; ++c) {
      float *to = fWork[std::size_t(c)].data() + kHistory + fFill;
      const T *from = interleaved + c;
      for (int i = 0; i < n; ++i) to[i] = float(from[qint64(i) * fChannels]) * scale;
    }
    fFill += n;
    interleaved += qint64(n) * fChannels;
    frames -= n;
    if (fFill == kBlock) ProcessBlock(kBlock);
  }
  // A partial block is interpolated at once, so the peak is always up to date.
  if (fFill > 0) ProcessBlock(fFill);
}

void TTruePeak::Add(const float *interleaved, qint64 frames) { AddAs(interleaved, frames, 1.0f); }
void TTruePeak::Add(const qint16 *interleaved, qint64 frames) {
  AddAs(interleaved, frames, float(1.0 / 32768.0));
}
void TTruePeak::Add(const qint32 *interleaved, qint64 frames) {
  AddAs(interleaved, frames, float(1.0 / 2147483648.0));
}
