// Jobs run on N threads, outcomes written in input order.  With one thread
// everything runs on the caller's thread, one job after the other, as
// cwseg always did.  With more, N workers segment while one more thread
// writes; at most 8N jobs are on their way at any time, so memory does not
// grow with the input (some 12 MB more than with 2N on 15 threads), yet a
// job that takes longer than the others seldom holds the workers up while
// the writer waits for it (with 2N, 15 workers idled a fifth of the time);
// the output is flushed whenever the writer has caught up, so that words
// come out as soon as their lines are segmented.
#ifndef CWSEG_PIPELINE_H
#define CWSEG_PIPELINE_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "job.h"
#include "writer.h"

namespace cwseg {

class pipeline_t {
 public:
  // `work` turns a job into its outcome on worker `worker` (0 to threads -
  // 1); it runs on several threads at once, never twice at once for one
  // worker.
  using work_t = std::function<outcome_t(job_t &&job, unsigned worker)>;

  pipeline_t(unsigned threads, work_t work, writer_t &writer);
  pipeline_t(const pipeline_t &) = delete;
  pipeline_t &operator=(const pipeline_t &) = delete;
  ~pipeline_t();  // Finish()

  // Numbers the job and queues it; waits while too many are on their way.
  void Submit(job_t &&job);

  // Waits until every job submitted is written, and stops the threads.
  void Finish();

 private:
  void RunWorker(unsigned worker);
  void RunWriter();

  const work_t work_;
  writer_t &writer_;
  const uint64_t in_flight_limit_;

  std::mutex mutex_;
  std::condition_variable work_ready_;     // to the workers: a job, or the end
  std::condition_variable room_;           // to Submit: fewer jobs on their way
  std::condition_variable outcome_ready_;  // to the writer: the next outcome, or the end
  std::deque<job_t> queue_;
  std::map<uint64_t, outcome_t> done_;  // outcomes that wait for earlier ones
  uint64_t submitted_ = 0;
  uint64_t written_ = 0;
  bool closing_ = false;
  std::vector<std::thread> threads_;  // the workers, then the writer
};

}  // namespace cwseg

#endif  // CWSEG_PIPELINE_H
