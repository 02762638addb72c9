#pragma once
// Progress of the files of one command: the file in hand, its step and how
// far the step is. On a terminal one line redrawn in place; in a log a line
// per step; in a worker of `-j` records that the parent draws, one line per
// running file and a total (ProgressBoard).

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "raster/raster_state.h"
#include "vectoriser/run_front_end.h"

namespace pixtra::cli {

enum class ProgressMode {
  kOff,      // nothing
  kLines,    // "NAME: STEP" once per step
  kLive,     // one line on the terminal, redrawn at most ten times a second
  kRecords,  // records on stderr for the parent's board
};

class FileProgress {
 public:
  FileProgress(ProgressMode mode, std::string name);
  ~FileProgress();
  FileProgress(const FileProgress&) = delete;
  FileProgress& operator=(const FileProgress&) = delete;

  // A new step at 0 %.
  void Step(const std::string& step);
  // How far the step is (0..1) and what it counts ("Durchlauf 3"); shown
  // when the last showing is long enough ago.
  void Update(double fraction, const std::string& detail = {});
  // Whether updates are ever shown: callers that pump often skip working out
  // their detail when not.
  bool ShowsUpdates() const {
    return mode_ == ProgressMode::kLive || mode_ == ProgressMode::kRecords;
  }
  // A message line; the progress line is drawn again below it.
  void Message(const std::string& text);
  // Clears what it drew.
  void Done();

 private:
  void Draw(bool force);

  ProgressMode mode_;
  std::string name_, step_, detail_;
  double fraction_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_{};
};

// The raster code's front end over a file's progress: load, pre-treatment
// and the input bitmap, messages as "caption: text", Ctrl-C as Abbrechen.
class RasterProgress : public raster::RasterFrontEnd {
 public:
  RasterProgress(raster::RasterState& state, FileProgress& progress,
                 const std::atomic<bool>* cancel);
  ~RasterProgress() override;
  void PumpPendingMessages() override;
  void OpenRasterWait(raster::RasterOpState& run) override { op_ = &run; }
  void CloseRasterWait() override { op_ = nullptr; }
  void ShowMessage(const std::string& text, const std::string& caption) override;

 private:
  raster::RasterState& state_;
  FileProgress& progress_;
  const std::atomic<bool>* cancel_;
  raster::RasterOpState* op_ = nullptr;
};

// The engine's front end over a file's progress: the row in hand of
// `height`, messages as lines, Ctrl-C as Abbrechen.
class EngineProgress : public vectoriser::RunFrontEnd {
 public:
  EngineProgress(FileProgress& progress, int height, const std::atomic<bool>* cancel,
                 bool showMessages);
  void PumpPendingMessages() override;
  void OpenProgressWindow(vectoriser::ProgressBoard& board, const std::string&) override;
  void CloseProgressWindow() override { board_ = nullptr; }
  void ShowMessage(const std::string& text, const std::string& caption) override;
  bool ShowsProgress() const override { return progress_.ShowsUpdates(); }

 private:
  FileProgress& progress_;
  int height_;
  const std::atomic<bool>* cancel_;
  bool showMessages_;
  vectoriser::ProgressBoard* board_ = nullptr;
};

// The parent's view of its workers on the terminal: one line per running
// file and a total line below, redrawn in place. It reads what the workers
// write to their stderr (and stdout), draws their records and prints every
// other line above the board.
class ProgressBoard {
 public:
  explicit ProgressBoard(size_t files) : files_(files) {}
  // Takes bytes read from the workers' pipe.
  void Take(const char* bytes, size_t size);
  // A worker ended: its line goes, the total counts it.
  void Finished(pid_t worker, bool ok);
  // Clears the board at the end.
  void Close();

 private:
  void Line(const std::string& line);
  void Clear();
  void Draw();

  struct Running {
    std::string name, step;
    int percent = 0;
  };
  size_t files_;
  size_t done_ = 0, failed_ = 0;
  std::map<pid_t, Running> running_;
  std::string pending_;
  int drawnLines_ = 0;
};

}  // namespace pixtra::cli
