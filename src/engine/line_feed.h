#pragma once
// Hands out a source's text in the runs the line rewriting takes it in:
// runs of whole lines, and pieces of a line too long for a run.
//
// Read ahead, a second thread reads the runs and recognises their lines
// (LineRecogniser) while the caller lays out the run before, so the two
// halves of the work share the machine's cores. A few runs at most wait, so
// memory stays small. Without read-ahead the runs are read in place when
// asked for, which suits small sources: the thread would cost more than it
// saves.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/line_recogniser.h"
#include "engine/recognised_lines.h"
#include "engine/source_reader.h"

namespace brindlemoor {

class LineFeed {
 public:
  struct Run {
    enum class Kind : std::uint8_t {
      kLines,  // whole lines, each with its terminator
      kPiece,  // a piece of one line
      kEnd,    // nothing more: `read` tells whether the source ended or failed
    };
    Kind kind = Kind::kEnd;
    std::string_view text;
    // kLines read ahead: the lines of `text`, recognised; null otherwise.
    const std::vector<RecognisedLine>* recognised = nullptr;
    bool ends_line = true;  // kPiece: the line ends with this piece
    double fraction = 0.0;  // the share of the source read with this run
    SourceReader::ReadResult read = SourceReader::ReadResult::kEnd;  // kEnd
    std::string err;                                                 // kEnd
  };

  // Files of this size or more are worth reading ahead. Streams are read
  // in place: a read from a pipe may wait for its writer for as long as it
  // likes, and a failed write must not wait for it.
  static constexpr std::uint64_t kReadAheadFrom = 1u << 20;

  // `reader` has a source open; it belongs to the feed (and its thread)
  // until the feed is destroyed.
  LineFeed(SourceReader& reader, bool read_ahead);
  ~LineFeed();  // stops the thread; runs not taken yet are dropped
  LineFeed(const LineFeed&) = delete;
  LineFeed& operator=(const LineFeed&) = delete;

  // The next run, valid until the next call. After a kEnd run it gives
  // kEnd again. Throws what reading threw on the other thread (such as
  // std::bad_alloc).
  const Run& Next();

 private:
  static constexpr std::uint64_t kSlots = 3;
  static constexpr std::size_t kReadBytes = 256 * 1024;

  struct Slot {
    Run run;
    // Read ahead: the reader's buffer that holds the run's text, handed
    // over to the run.
    std::unique_ptr<char[]> buffer;
    std::size_t capacity = 0;
    std::vector<RecognisedLine> recognised;
    std::exception_ptr thrown;
  };

  // What the reader is asked for next.
  enum class Due : std::uint8_t { kLines, kPiece, kEnd };

  // Reads the next run into `slot`; read ahead, the slot takes the text
  // over and the lines are recognised.
  void ReadRun(Slot& slot, bool ahead);
  void EndRun(Run& run);
  void Loop();

  SourceReader& reader_;
  LineRecogniser recogniser_;  // the thread's
  Due due_ = Due::kLines;
  SourceReader::ReadResult end_read_ = SourceReader::ReadResult::kEnd;
  std::string end_err_;

  Slot slots_[kSlots];
  std::uint64_t taken_ = 0;   // runs Next() has handed out
  const Run* end_ = nullptr;  // the last run, once handed out

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t filled_ = 0;    // runs the thread has read; guarded by mutex_
  std::uint64_t released_ = 0;  // runs the caller is done with; guarded
  bool stop_ = false;           // guarded
  std::thread thread_;
};

}  // namespace brindlemoor
