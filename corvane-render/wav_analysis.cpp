/*
 * Measures decoded audio: compareWavs finds the largest gap between two files, and summariseWav
 * reduces one file to its peak, RMS and flags. describeWav only formats, so it must be given the
 * summary made from the same WavData. Samples are interleaved throughout, and frame numbers are
 * derived from the sample index and the channel count.
 */
#include "corvane-render/wav_analysis.h"

#include <algorithm>
#include <cmath>

#include "corvane-render/text_format.h"

namespace render {

WavComparison compareWavs(const WavData& a, const WavData& b) {
  WavComparison result;
  // With different channel counts the samples have no counterparts, so nothing is measured and
  // largestDifference stays 0. Callers must look at sameLayout before trusting that figure.
  if (a.format.channels != b.format.channels) {
    result.sameLayout = false;
    result.layoutProblem =
        formatText("%u channels against %u", a.format.channels, b.format.channels);
    return result;
  }
  // A rate or length mismatch is noted but the shared frames are still compared. Only the first
  // mismatch is named: when the rates differ, a length difference goes unmentioned.
  if (a.format.sampleRate != b.format.sampleRate) {
    result.sameLayout = false;
    result.layoutProblem =
        formatText("%u Hz against %u Hz", a.format.sampleRate, b.format.sampleRate);
  } else if (a.frames != b.frames) {
    result.sameLayout = false;
    result.layoutProblem =
        formatText("%llu frames against %llu", static_cast<unsigned long long>(a.frames),
                   static_cast<unsigned long long>(b.frames));
  }
  const uint64_t frames = std::min(a.frames, b.frames);
  const int channels = a.format.channels;
  for (uint64_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      // Frame 3, channel 1 of a stereo file is sample 3 * 2 + 1 = 7.
      const size_t i = static_cast<size_t>(f) * size_t{a.format.channels} + static_cast<size_t>(c);
      double d = std::fabs(static_cast<double>(a.samples[i]) - b.samples[i]);
      // Not-a-number in one file and not the other is as different as it gets.
      if (std::isnan(d)) d = std::isnan(a.samples[i]) && std::isnan(b.samples[i]) ? 0.0 : INFINITY;
      // The strict comparison keeps the earliest place when the same difference occurs again.
      if (d > result.largestDifference) {
        result.largestDifference = d;
        result.frame = f;
        result.channel = c;
      }
    }
  }
  return result;
}

WavSummary summariseWav(const WavData& wav) {
  WavSummary s;
  double sumSquares = 0.0;
  // At least 1, so that the division giving peakFrame is defined for a format with no channels.
  const int channels = std::max<int>(wav.format.channels, 1);
  for (size_t i = 0; i < wav.samples.size(); ++i) {
    const double v = wav.samples[i];
    // Comes before the finite test so that NaN, which is unequal to 0, and infinities also clear
    // the flag. Negative zero still counts as silence.
    if (v != 0.0) s.silent = false;
    if (!std::isfinite(v)) {
      s.allFinite = false;
      // One such value would turn the sum, and so the RMS, into infinity or NaN.
      continue;
    }
    sumSquares += v * v;
    if (std::fabs(v) > s.peak) {
      s.peak = std::fabs(v);
      s.peakFrame = i / static_cast<size_t>(channels);
    }
  }
  // Divides by the full sample count, so skipped values weigh as zeros. An empty file keeps an RMS
  // of 0.
  if (!wav.samples.empty()) s.rms = std::sqrt(sumSquares / static_cast<double>(wav.samples.size()));
  return s;
}

std::string describeWav(const WavData& wav, const WavSummary& s) {
  const double seconds =
      wav.format.sampleRate > 0 ? static_cast<double>(wav.frames) / wav.format.sampleRate : 0.0;
  // Zero has no logarithm, so silence is given as minus infinity. A peak of 0.5 gives 20 *
  // log10(0.5), printed as -6.0.
  const double peakDb = s.peak > 0.0 ? 20.0 * std::log10(s.peak) : -INFINITY;
  std::string out;
  out +=
      formatText("frames: %llu (%.3f s)\n", static_cast<unsigned long long>(wav.frames), seconds);
  out += formatText(
      "channels: %u\nsample rate: %u\nformat: %s\n", wav.format.channels, wav.format.sampleRate,
      wav.format.sampleFormat == SampleFormat::float32 ? "32-bit float" : "16-bit PCM");
  out += formatText("peak: %.6f (%.1f dBFS) at frame %llu\n", s.peak, peakDb,
                    static_cast<unsigned long long>(s.peakFrame));
  out += formatText("rms: %.6f\n", s.rms);
  out += formatText("all finite: %s\nsilent: %s\n", s.allFinite ? "yes" : "no",
                    s.silent ? "yes" : "no");
  return out;
}

}  // namespace render
