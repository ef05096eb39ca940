// What a worker thread does with a job: decodes and checks each piece,
// segments it, and renders it, or adds it to the worker's --total sum.
#ifndef CWSEG_WORK_H
#define CWSEG_WORK_H

#include "decode.h"
#include "frequencies.h"
#include "job.h"
#include "report.h"
#include "segmenter.h"

namespace cwseg {

// Shared by every worker, and only read.
struct work_context_t {
  const segmenter_t &segmenter;
  const decoder_t &decoder;
  const report_t &report;
  bool raw = false;      // every word in order; else frequencies
  bool total = false;    // sum the frequencies instead of rendering them
  bool offsets = false;  // raw words with their byte offsets in the input
};

// One worker's own: what it summed for --total, and the frequencies of the
// part of a file it segments, their room kept from part to part.
struct worker_state_t {
  frequency_sum_t total;
  segmented_t part_result;  // a counted part's frequencies
};

outcome_t Work(job_t &&job, const work_context_t &context, worker_state_t &state);

}  // namespace cwseg

#endif  // CWSEG_WORK_H
