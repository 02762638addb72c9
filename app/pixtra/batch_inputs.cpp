/*
 * Plain functions that prepare a batch and share no state: lines become paths, a K/N text becomes
 * a Shard, and the Shard picks its items by stride. TakeShard relies on the range ParseShard
 * enforces and does not check it again. Failure is an empty optional, and ReadFileList alone adds
 * a message.
 */
#include "batch_inputs.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#include "messages.h"

namespace pixtra::cli {

namespace fs = std::filesystem;

std::optional<std::vector<std::string>> ReadFileList(const std::string& list,
                                                     std::string& message) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (list != "-") {
    file.open(list);
    if (!file) {
      message = Format(Tr("Liste %s kann nicht gelesen werden"), list.c_str());
      return std::nullopt;
    }
    in = &file;
  }
  std::vector<std::string> paths;
  std::string line;
  while (std::getline(*in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(line);
  }
  // Reaching the end of the input sets eofbit and failbit but not badbit, so a normal end of the
  // loop is not an error.
  if (in->bad()) {
    message = Format(Tr("Liste %s kann nicht gelesen werden"), list.c_str());
    return std::nullopt;
  }
  return paths;
}

std::optional<Shard> ParseShard(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  auto number = [](const std::string& s) -> std::optional<int> {
    // Seven digits at most keep std::stoi within int.
    if (s.empty() || s.size() > 7) return std::nullopt;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    return std::stoi(s);
  };
  const std::optional<int> k = number(text.substr(0, slash));
  const std::optional<int> n = number(text.substr(slash + 1));
  // 1 <= k <= n also forces n >= 1, so "0/0" fails and count is never 0.
  if (!k || !n || *k < 1 || *k > *n) return std::nullopt;
  return Shard{*k, *n};
}

std::vector<std::string> TakeShard(const std::vector<std::string>& items, const Shard& shard) {
  std::vector<std::string> share;
  // For 2/3 and seven items i takes 1 and 4. The step must not be 0, or the loop would not end.
  for (size_t i = static_cast<size_t>(shard.index - 1); i < items.size();
       i += static_cast<size_t>(shard.count)) {
    share.push_back(items[i]);
  }
  return share;
}

std::optional<fs::path> PathBelow(const fs::path& input, const fs::path& base) {
  std::error_code ec;
  const fs::path in = fs::absolute(input, ec).lexically_normal();
  const fs::path root = fs::absolute(base, ec).lexically_normal();
  if (ec) return std::nullopt;
  const fs::path rel = in.lexically_relative(root);
  // Compares the first path component, not text, so a file named "..x" still counts as below.
  if (rel.empty() || rel == "." || *rel.begin() == "..") return std::nullopt;
  return rel;
}

}  // namespace pixtra::cli
