// The worker and writer threads, and the hand-over between them under one
// lock.  A job is about 64 KiB of text, some tens of milliseconds of work,
// so the lock is taken a few times per job and is never contended for long.
#include "pipeline.h"

#include <chrono>
#include <utility>

namespace cwseg {
namespace {

// The writer wakes up at least this often to redraw the progress line.
constexpr std::chrono::milliseconds kWriterTick{200};

}  // namespace

pipeline_t::pipeline_t(unsigned threads, work_t work, writer_t &writer)
    : work_(std::move(work)), writer_(writer), in_flight_limit_(8 * uint64_t{threads}) {
  if (threads <= 1) return;
  for (unsigned worker = 0; worker < threads; ++worker) {
    threads_.emplace_back(&pipeline_t::RunWorker, this, worker);
  }
  threads_.emplace_back(&pipeline_t::RunWriter, this);
}

pipeline_t::~pipeline_t() { Finish(); }

void pipeline_t::Submit(job_t &&job) {
  if (threads_.empty()) {
    job.sequence = submitted_++;
    writer_.Write(work_(std::move(job), 0));
    writer_.Flush();
    ++written_;
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [this] { return submitted_ - written_ < in_flight_limit_; });
  job.sequence = submitted_++;
  queue_.push_back(std::move(job));
  work_ready_.notify_one();
}

void pipeline_t::Finish() {
  if (threads_.empty()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  work_ready_.notify_all();
  outcome_ready_.notify_all();
  for (std::thread &thread : threads_) thread.join();
  threads_.clear();
}

void pipeline_t::RunWorker(unsigned worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return !queue_.empty() || closing_; });
    if (queue_.empty()) return;  // closing, and nothing left to do
    job_t job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    outcome_t outcome = work_(std::move(job), worker);
    lock.lock();
    const uint64_t sequence = outcome.sequence;
    done_.emplace(sequence, std::move(outcome));
    if (sequence == written_) outcome_ready_.notify_one();
    // The job is released after its outcome is out and without the lock:
    // the last part of a file read whole frees its bytes, which for 32 MB
    // took 4 to 6 ms in a virtual machine, and the writer waited for it.
    lock.unlock();
    job = job_t{};
    lock.lock();
  }
}

void pipeline_t::RunWriter() {
  bool unflushed = false;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!done_.empty() && done_.begin()->first == written_) {
      outcome_t outcome = std::move(done_.begin()->second);
      done_.erase(done_.begin());
      lock.unlock();
      writer_.Write(std::move(outcome));
      unflushed = true;
      lock.lock();
      ++written_;
      room_.notify_one();
      continue;
    }
    if (closing_ && written_ == submitted_) break;
    if (unflushed) {
      // Caught up with the workers: what is written goes out now, not when
      // the buffer happens to fill.
      lock.unlock();
      writer_.Flush();
      unflushed = false;
      lock.lock();
      continue;
    }
    outcome_ready_.wait_for(lock, kWriterTick);
    lock.unlock();
    writer_.Tick();
    lock.lock();
  }
  lock.unlock();
  writer_.Flush();
}

}  // namespace cwseg
