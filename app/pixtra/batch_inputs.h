#pragma once
// The input list of a batch: read from a file of paths, cut into the share of
// one worker, and named under the output directory as under the input tree.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pixtra::cli {

// One path a line from `list` ("-" for standard input); empty lines and a
// trailing CR are dropped. Nothing (and `message`) when it cannot be read.
std::optional<std::vector<std::string>> ReadFileList(const std::string& list, std::string& message);

// Worker `index` (1 to `count`) of `count`.
struct Shard {
  int index = 1;
  int count = 1;
};

// "K/N" with 1 <= K <= N; nothing for anything else.
std::optional<Shard> ParseShard(const std::string& text);

// Every count-th item starting at the index-th (1-based), so that the shards
// 1/N .. N/N together hold every item exactly once.
std::vector<std::string> TakeShard(const std::vector<std::string>& items, const Shard& shard);

// The input's path below `base` (both made absolute lexically), or nothing
// when the input does not lie below base.
std::optional<std::filesystem::path> PathBelow(const std::filesystem::path& input,
                                               const std::filesystem::path& base);

}  // namespace pixtra::cli
