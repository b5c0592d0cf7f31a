#include "cli/parallel_run.h"

#include <sched.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "batch/conversion_run.h"
#include "batch/output_path.h"
#include "cli/job_order.h"
#include "cli/recording_host.h"
#include "filelist/path_checks.h"

namespace brindlemoor {
namespace {

// One source converted by `run` as the run of the whole list would, with
// what it reported.
SourceReport ConvertOne(const std::string& source, const OutputOptions& options,
                        RecordingHost& host, ConversionRun& run) {
  host.SetSource(source);
  run.ConvertSource(1, options);
  return host.TakeReport();
}

// The report of a source that could not be converted at all.
SourceReport StoppedReport(const std::string& source, const char* reason) {
  RecordingHost host(OutputOptions{}, false);
  host.SetSource(source);
  host.RecordStop(reason);
  return host.TakeReport();
}

// Joins the worker threads however the caller leaves.
class ThreadsJoiner {
 public:
  explicit ThreadsJoiner(std::vector<std::thread>& threads) : threads_(threads) {}
  ~ThreadsJoiner() {
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }
  ThreadsJoiner(const ThreadsJoiner&) = delete;
  ThreadsJoiner& operator=(const ThreadsJoiner&) = delete;

 private:
  std::vector<std::thread>& threads_;
};

class ParallelRun {
 public:
  ParallelRun(const std::vector<std::string>& sources, ConversionHost& host)
      : sources_(sources),
        host_(host),
        options_(host.CurrentOutputOptions()),
        write_through_(host.WriteThrough()),
        job_of_(sources.size()),
        order_(FilesOfJobs()),
        reports_(sources.size()),
        done_(sources.size(), false) {}

  void Run(std::size_t jobs) {
    if (!options_.option2 && !IsFolder(options_.text1)) {
      host_.ShowNotice(std::string(kFolderMissingText));
      return;
    }
    std::vector<std::thread> threads;
    {
      ThreadsJoiner joiner(threads);
      if (jobs > job_sources_.size()) jobs = job_sources_.size();
      for (std::size_t i = 0; i < jobs; ++i) {
        if (!StartWorker(threads)) break;  // fewer workers; with none, this thread converts
      }
      for (std::size_t index = 0; index < sources_.size(); ++index) {
        // The source is named while it is converted, as in a run of one job.
        const double value = 100.0 * static_cast<double>(index) / sources_.size();
        host_.SetProgressValue(value);
        host_.SetProgressText(std::string(kProcessingText) + FileNameOf(sources_[index]));
        ReportOf(index).Replay(host_);
      }
    }
    host_.SetPointer(Pointer::Normal);
    host_.SetProgressValue(0);
    host_.SetProgressText(std::string(kIdleProgressText));
    host_.ShowNotice(std::string(kDoneText));
  }

 private:
  // Sorts the sources into jobs for the workers (files) and those this
  // thread converts (streams), and names the files each job touches.
  std::vector<std::vector<std::string>> FilesOfJobs() {
    std::vector<std::vector<std::string>> files;
    FileKeys keys;
    for (std::size_t index = 0; index < sources_.size(); ++index) {
      const std::string& source = sources_[index];
      std::istream* in = nullptr;
      std::ostream* out = nullptr;
      if (host_.StreamsFor(source, &in, &out) && in != nullptr && out != nullptr) continue;
      job_of_[index] = job_sources_.size();
      job_sources_.push_back(index);
      files.push_back({keys.Of(source), keys.Of(OutputPathFor(source, options_))});
    }
    return files;
  }

  bool StartWorker(std::vector<std::thread>& threads) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++workers_;
    }
    try {
      threads.emplace_back(&ParallelRun::Work, this);
      return true;
    } catch (const std::system_error&) {
      std::lock_guard<std::mutex> lock(mutex_);
      --workers_;
      return false;
    }
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t taken = kNone;  // a job taken and not finished yet
    try {
      lock.unlock();
      RecordingHost host(options_, write_through_);
      ConversionRun run(host);
      run.SetReadAhead(false);  // every worker has a core of its own to fill
      lock.lock();
      for (;;) {
        const std::optional<std::size_t> job = order_.Next();
        if (!job) {
          if (order_.AllTaken()) break;
          // Every free job waits for one that runs: sleep until one ends.
          ++idle_workers_;
          workers_changed_.wait(lock);
          --idle_workers_;
          continue;
        }
        taken = *job;
        lock.unlock();
        SourceReport report = ConvertOne(sources_[job_sources_[taken]], options_, host, run);
        lock.lock();
        Finish(taken, std::move(report));
        taken = kNone;
      }
    } catch (const std::exception&) {
      // Out of memory for this worker's run or its reports: the others, or
      // the calling thread, take its share, and a job it took is finished
      // as failed so that nothing waits for it.
      if (!lock.owns_lock()) lock.lock();
      if (taken != kNone) {
        Finish(taken, StoppedReport(sources_[job_sources_[taken]], "not enough memory"));
      }
    }
    if (--workers_ == 0) report_ready_.notify_one();
  }

  // Called with the lock held. Wakes only who waits for this: the calling
  // thread for the source it shows next, idle workers for the jobs that
  // may now start.
  void Finish(std::size_t job, SourceReport report) {
    const std::size_t index = job_sources_[job];
    reports_[index] = std::move(report);
    done_[index] = true;
    order_.Finish(job);
    if (index == awaited_) report_ready_.notify_one();
    if (idle_workers_ > 0) workers_changed_.notify_all();
  }

  // This thread's own run, for streams and when no worker is left.
  SourceReport ConvertHere(std::size_t index) {
    if (!own_host_) {
      own_host_.emplace(options_, write_through_, &host_);
      own_run_.emplace(*own_host_);
    }
    return ConvertOne(sources_[index], options_, *own_host_, *own_run_);
  }

  // What the source at `index` reported, once it is converted.
  SourceReport ReportOf(std::size_t index) {
    if (!job_of_[index]) return ConvertHere(index);
    std::unique_lock<std::mutex> lock(mutex_);
    awaited_ = index;
    report_ready_.wait(lock, [&] { return done_[index] || workers_ == 0; });
    if (done_[index]) return std::move(reports_[index]);
    // No worker left. Every earlier source is done, so the next free job is
    // this one.
    const std::optional<std::size_t> job = order_.Next();
    lock.unlock();
    SourceReport report = ConvertHere(index);
    lock.lock();
    if (job) order_.Finish(*job);
    return report;
  }

  const std::vector<std::string>& sources_;
  ConversionHost& host_;
  const OutputOptions options_;
  const bool write_through_;
  std::vector<std::optional<std::size_t>> job_of_;  // per source: its job, none for a stream
  std::vector<std::size_t> job_sources_;            // per job: its source
  // This thread's own run, for streams and when no worker could start.
  std::optional<RecordingHost> own_host_;
  std::optional<ConversionRun> own_run_;

  // Guarded by `mutex_`:
  std::mutex mutex_;
  std::condition_variable report_ready_;     // the calling thread waits here
  std::condition_variable workers_changed_;  // idle workers wait here
  JobOrder order_;
  std::vector<SourceReport> reports_;
  std::vector<bool> done_;
  std::size_t workers_ = 0;       // started and not ended
  std::size_t idle_workers_ = 0;  // waiting for a job to become free
  std::size_t awaited_ = 0;       // the source the calling thread shows next
};

}  // namespace

std::size_t AvailableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

void RunInParallel(const std::vector<std::string>& sources, std::size_t jobs,
                   ConversionHost& host) {
  ParallelRun run(sources, host);
  run.Run(jobs);
}

}  // namespace brindlemoor
