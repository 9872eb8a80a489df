#pragma once

#include <QtGlobal>
#include <array>
#include <vector>

// The true peak of audio (ITU-R BS.1770 annex 2): the largest absolute value of the signal
// oversampled 4x (2x from 96 kHz, none from 192 kHz) with libebur128's interpolation filter
// (a Hann-windowed sinc of 49 taps at the oversampled rate), so it finds what libebur128's
// true-peak mode finds, at a fraction of its cost:
// - the phase that falls on the input samples is the sample peak, which the caller has
//   anyway; only the phases between the samples are computed;
// - each phase is computed for eight outputs of one channel at a time, which the compiler
//   turns into vector instructions;
// - a block whose samples are too small for any value between them to reach the peak found
//   so far is not interpolated at all (the filter's gain bounds what it can make of them).
class TTruePeak {
 public:
  TTruePeak(int channels, int sampleRate);

  // `frames` interleaved frames; floats with 1.0 for full scale, or 16- or 32-bit integers
  // (scaled as libebur128 scales them).
  void Add(const float *interleaved, qint64 frames);
  void Add(const qint16 *interleaved, qint64 frames);
  void Add(const qint32 *interleaved, qint64 frames);

  // The largest absolute value between the samples over all channels so far (0 before any
  // audio, and always 0 from 192 kHz on). The true peak is this or the sample peak,
  // whichever is larger.
  double PeakBetweenSamples() const { return fPeak; }

 private:
  static constexpr int kFilterTaps = 49;  // at the oversampled rate
  // Input samples one output value depends on: 13 at 4x, 25 at 2x.
  static constexpr int kMaxTaps = kFilterTaps / 2 + 1;
  static constexpr int kHistory = kMaxTaps - 1;
  static constexpr int kBlock = 1024;  // frames interpolated at a time
  static constexpr int kLanes = 8;

  template <typename T>
  void AddAs(const T *interleaved, qint64 frames, float scale);
  void ProcessBlock(int frames);

  int fChannels = 0;
  int fFactor = 1;  // 4, 2 or 1 (nothing between the samples)
  // Coefficients of the phases between the samples; [p][k] weighs the input k samples back.
  std::vector<std::array<float, kMaxTaps>> fPhases;
  int fTaps = 0;
  float fBound = 0;  // the largest sum of the absolute coefficients of a phase
  // Per channel: kHistory samples before the block, then the block.
  std::vector<std::vector<float>> fWork;
  int fFill = 0;  // frames of the block gathered so far
  float fPeak = 0;
};
