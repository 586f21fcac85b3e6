// The work done before the window can show, piece by piece: the two lists through their
// temporary files, and the picture decoded for its first drawing.

#include <benchmark/benchmark.h>

#include "dictionary/dictionary.h"
#include "platform/core/resources.h"
#include "platform/core/string_list.h"
#include "platform/graphics/jpeg_image.h"
#include "tests/test_support.h"

namespace {

void LoadList(benchmark::State& state, const char* resource) {
  THeadlessApp app;
  std::unique_ptr<TStringList> list;
  for (auto _ : state) {
    LoadDictionaryList(TResourceModule::Current(), resource, "bench.tmp", list);
    benchmark::DoNotOptimize(list->Count());
    list.reset();
  }
}

void DecodePicture(benchmark::State& state, const char* resource) {
  const std::string bytes = TResourceStream(TResourceModule::Current(), resource, "JPEG").ReadAll();
  for (auto _ : state) {
    TJPEGImage picture;
    picture.LoadFromBytes(bytes);
    benchmark::DoNotOptimize(picture.Bitmap().Pixels());
  }
}

}  // namespace

BENCHMARK_CAPTURE(LoadList, Symbols, "IN")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LoadList, Meanings, "OP")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecodePicture, G1, "G1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecodePicture, G2, "G2")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
