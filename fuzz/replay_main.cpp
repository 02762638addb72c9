// Runs a fuzz target without libFuzzer: every file of the seed corpus, then
// deterministic mutations of each (truncations, flipped bytes, extreme words),
// so sanitizer builds exercise the reader's error paths on every test run.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

// Walks the directories named on the command line and feeds each regular file to the linked
// target, first unchanged, then cut short, then with bytes overwritten. The target's return value
// is ignored, so a failure shows only when the target ends the process, before the closing count
// is printed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Run(const std::vector<uint8_t>& bytes) {
  LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

void RunMutations(const std::vector<uint8_t>& seed, std::mt19937& rng) {
  for (size_t len : {size_t{0}, size_t{1}, seed.size() / 4, seed.size() / 2, seed.size() - 1}) {
    // For an empty seed, size() - 1 wraps to the largest size_t; this test drops it.
    if (len < seed.size()) Run(std::vector<uint8_t>(seed.begin(), seed.begin() + len));
  }
  if (seed.empty()) return;
  std::uniform_int_distribution<size_t> pos(0, seed.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  const uint8_t extremes[] = {0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff};
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> m = seed;
    // Even rounds make 1 or 3 random edits, odd rounds 2 or 4 from the extremes: round 7 gives 1 +
    // 3 = 4.
    int edits = 1 + round % 4;
    for (int e = 0; e < edits; ++e) {
      size_t p = pos(rng);
      m[p] = (round & 1) ? extremes[byte(rng) % 6] : static_cast<uint8_t>(byte(rng));
    }
    Run(m);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // One generator serves all seeds, so a file's mutations depend on the files replayed before it.
  std::mt19937 rng(12345);
  size_t files = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path dir = argv[i];
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), {});
      Run(seed);
      RunMutations(seed, rng);
      ++files;
    }
  }
  // The empty input runs even when no directory was given.
  Run({});
  std::printf("replayed %zu seed files with mutations\n", files);
  return 0;
}
