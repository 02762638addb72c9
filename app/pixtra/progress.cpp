/*
 * Turns the step, detail and fraction of a file into text on stderr, and in the parent process
 * turns the workers' records back into a board. The two front ends feed FileProgress from the
 * raster code and the engine, and carry the cancel flag the other way on each pump.
 * FileProgress::Draw decides by mode and time whether something shows. The record it writes and
 * the parsing in ProgressBoard::Line are two ends of one format and must change together.
 */
#include "progress.h"

#include <unistd.h>

#include <algorithm>

#include "messages.h"

namespace pixtra::cli {
namespace {

constexpr auto kRedrawPeriod = std::chrono::milliseconds(100);
// Starts a worker's record line; the rest: pid, name, step, percent, tab-separated.
constexpr char kRecordMark = '\x1e';

// A tab inside a name or step would shift the fields of a record and a newline would end it early,
// so both become spaces, as does a carriage return.
std::string Clean(std::string s) {
  std::replace_if(
      s.begin(), s.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return s;
}

int Percent(double f) { return static_cast<int>(std::clamp(f, 0.0, 0.999) * 100); }

}  // namespace

FileProgress::FileProgress(ProgressMode mode, std::string name)
    : mode_(mode), name_(Clean(std::move(name))) {}

FileProgress::~FileProgress() { Done(); }

void FileProgress::Step(const std::string& step) {
  // The library opens its own wait for a step the command named already.
  if (Clean(step) == step_) return;
  step_ = Clean(step);
  detail_.clear();
  fraction_ = 0;
  if (mode_ == ProgressMode::kLines) {
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), step_.c_str());
    return;
  }
  Draw(true);
}

void FileProgress::Update(double fraction, const std::string& detail) {
  fraction_ = fraction;
  detail_ = Clean(detail);
  Draw(false);
}

void FileProgress::Message(const std::string& text) {
  if (mode_ == ProgressMode::kLive && drawn_) std::fputs("\r\033[K", stderr);
  std::fprintf(stderr, "%s\n", text.c_str());
  drawn_ = false;
  Draw(true);
}

void FileProgress::Done() {
  if (mode_ == ProgressMode::kLive && drawn_) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
  drawn_ = false;
}

void FileProgress::Draw(bool force) {
  if (mode_ != ProgressMode::kLive && mode_ != ProgressMode::kRecords) return;
  if (step_.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  // A skipped update is not lost: its fraction and detail are stored already and show with the
  // next draw.
  if (!force && now - last_ < kRedrawPeriod) return;
  last_ = now;
  const std::string step = detail_.empty() ? step_ : step_ + ", " + detail_;
  if (mode_ == ProgressMode::kRecords) {
    // One write per record, so that the records of the workers do not mix.
    const std::string record = Format("%c%d\t%s\t%s\t%d\n", kRecordMark, static_cast<int>(getpid()),
                                      name_.c_str(), step.c_str(), Percent(fraction_));
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, record.data(), record.size());
    return;
  }
  std::fprintf(stderr, "\r\033[K%s: %s %3d%%", name_.c_str(), step.c_str(), Percent(fraction_));
  std::fflush(stderr);
  drawn_ = true;
}

RasterProgress::RasterProgress(raster::RasterState& state, FileProgress& progress,
                               const std::atomic<bool>* cancel)
    : state_(state), progress_(progress), cancel_(cancel) {
  state_.frontEnd = this;
}

RasterProgress::~RasterProgress() {
  // Another front end may have been registered since; that one must stay.
  if (state_.frontEnd == this) state_.frontEnd = nullptr;
}

void RasterProgress::PumpPendingMessages() {
  // This comes before the early return, so that a cancel also works in modes that show no updates.
  if (cancel_ && *cancel_) state_.rasterCancelRequested = true;
  if (!progress_.ShowsUpdates()) return;
  if (op_ && op_->height > 0) {
    progress_.Update(static_cast<double>(op_->currentRow) / static_cast<double>(op_->height),
                     Format(Tr("Durchlauf %d"), op_->passCounter));
  } else {
    progress_.Update(state_.progressFraction);
  }
}

void RasterProgress::ShowMessage(const std::string& text, const std::string& caption) {
  progress_.Message(TrMessage(caption) + ": " + TrMessage(text));
}

EngineProgress::EngineProgress(FileProgress& progress, int height, const std::atomic<bool>* cancel,
                               bool showMessages)
    : progress_(progress), height_(height), cancel_(cancel), showMessages_(showMessages) {}

void EngineProgress::OpenProgressWindow(vectoriser::ProgressBoard& board, const std::string&) {
  board.cancelRequested = false;
  board.texts = {};
  board_ = &board;
}

void EngineProgress::PumpPendingMessages() {
  // Pumps outside an open progress window have no board to read from or to cancel.
  if (!board_) return;
  if (cancel_ && *cancel_) board_->cancelRequested = true;
  if (!progress_.ShowsUpdates()) return;
  const std::string& row = board_->texts[vectoriser::kProgressRow];
  if (height_ <= 0 || row.empty()) return;
  // The board holds the row as text; "425" of 850 rows gives 0.5.
  const double done = std::atof(row.c_str()) / height_;
  const std::string& lines = board_->texts[vectoriser::kProgressLines];
  progress_.Update(done, lines.empty() ? "" : Format(Tr("%s Vektoren"), lines.c_str()));
}

void EngineProgress::ShowMessage(const std::string& text, const std::string& caption) {
  if (showMessages_) progress_.Message(TrMessage(caption) + ": " + TrMessage(text));
}

// A read from the pipe can end inside a line. Complete lines are handled now and the rest waits in
// pending_: "ab\ncd" passes on "ab" and keeps "cd".
void ProgressBoard::Take(const char* bytes, size_t size) {
  pending_.append(bytes, size);
  size_t start = 0;
  for (size_t nl; (nl = pending_.find('\n', start)) != std::string::npos; start = nl + 1) {
    Line(pending_.substr(start, nl - start));
  }
  pending_.erase(0, start);
  Draw();
}

void ProgressBoard::Line(const std::string& line) {
  if (line.empty() || line[0] != kRecordMark) {
    Clear();
    std::fprintf(stderr, "%s\n", line.c_str());
    return;
  }
  // pid, name, step, percent
  std::string fields[4];
  size_t at = 1;
  // The first three fields end at a tab and the last takes the rest of the line. A record with too
  // few tabs is dropped whole, before running_ is touched.
  for (int i = 0; i < 4; ++i) {
    const size_t tab = i < 3 ? line.find('\t', at) : line.size();
    if (tab == std::string::npos) return;
    fields[i] = line.substr(at, tab - at);
    at = tab + 1;
  }
  Running& r = running_[static_cast<pid_t>(std::atoi(fields[0].c_str()))];
  r.name = fields[1];
  r.step = fields[2];
  r.percent = std::atoi(fields[3].c_str());
}

// A record taken after this call would enter the worker again, so its output has to go through
// Take first.
void ProgressBoard::Finished(pid_t worker, bool ok) {
  running_.erase(worker);
  ++done_;
  if (!ok) ++failed_;
  Draw();
}

void ProgressBoard::Clear() {
  // Each board line ends with a newline, so the cursor stands below the board; going up
  // drawnLines_ lines reaches its first line.
  if (drawnLines_ > 0) std::fprintf(stderr, "\r\033[%dA\033[J", drawnLines_);
  drawnLines_ = 0;
}

void ProgressBoard::Draw() {
  Clear();
  for (const auto& [pid, r] : running_) {
    std::fprintf(stderr, "%s: %s %3d%%\n", r.name.c_str(), r.step.c_str(), r.percent);
    ++drawnLines_;
  }
  std::string total = Format(Tr("%zu von %zu Dateien fertig"), done_, files_);
  if (failed_ > 0) total += Format(Tr(", %zu fehlgeschlagen"), failed_);
  std::fprintf(stderr, "%s\n", total.c_str());
  ++drawnLines_;
  std::fflush(stderr);
}

void ProgressBoard::Close() {
  running_.clear();
  Draw();  // the total stays
  drawnLines_ = 0;
}

}  // namespace pixtra::cli
