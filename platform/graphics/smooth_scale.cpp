/*
 * Scales by blending linearly along both axes. Sample positions are worked out once per column and
 * once per row, then combined for each destination pixel, so the inner loop does only integer
 * arithmetic.
 */
#include "platform/graphics/smooth_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Where one destination row or column samples the source: the two neighbours and the weight of
// the second, in 1/256.
struct TSample {
  int first;
  int second;
  // From 0 to 256 inclusive, as rounding can reach 256, which takes the second neighbour alone.
  int weight;
};

std::vector<TSample> Samples(int count, int sourceCount, int m, int d) {
  std::vector<TSample> samples(static_cast<size_t>(std::max(count, 0)));
  const double ratio = static_cast<double>(d) / m;
  for (int i = 0; i < count; ++i) {
    // Maps pixel centre to pixel centre. At double size, i = 2 gives 2.5 * 0.5 - 0.5 = 0.75:
    // source pixels 0 and 1, weight 192. The first pixel would fall at -0.25 and is held at 0.
    const double at = std::max(0.0, (i + 0.5) * ratio - 0.5);
    const int first = std::min(static_cast<int>(at), sourceCount - 1);
    const int second = std::min(first + 1, sourceCount - 1);
    const int weight = static_cast<int>(std::lround((at - std::floor(at)) * 256));
    samples[static_cast<size_t>(i)] = {first, second, first == second ? 0 : weight};
  }
  return samples;
}

TPixel Blend(TPixel a, TPixel b, int weight) {
  TPixel out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    // Adding 128 rounds to nearest before the division by 256. Only the three low bytes are
    // blended; the top byte comes out 0.
    out |= static_cast<TPixel>((ca * (256 - weight) + cb * weight + 128) >> 8) << shift;
  }
  return out;
}

}  // namespace

std::unique_ptr<TBitmap> ScaleSmooth(const TBitmap& source, int m, int d, int width, int height) {
  auto result = std::make_unique<TBitmap>();
  // Nothing to sample or no valid ratio: the bitmap is returned without being sized. This also
  // keeps Samples from dividing by zero.
  if (source.Width() <= 0 || source.Height() <= 0 || m <= 0 || d <= 0) return result;
  result->SetSize(width, height, clBlack);
  const std::vector<TSample> columns = Samples(width, source.Width(), m, d);
  const std::vector<TSample> rows = Samples(height, source.Height(), m, d);
  TPixel* out = result->Pixels();
  for (const TSample& row : rows) {
    const TPixel* top = source.Pixels() + static_cast<size_t>(row.first) * source.Width();
    const TPixel* bottom = source.Pixels() + static_cast<size_t>(row.second) * source.Width();
    for (const TSample& column : columns) {
      const TPixel upper = Blend(top[column.first], top[column.second], column.weight);
      const TPixel lower = Blend(bottom[column.first], bottom[column.second], column.weight);
      *out++ = Blend(upper, lower, row.weight);
    }
  }
  return result;
}
