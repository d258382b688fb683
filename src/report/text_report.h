// The text report of a run, byte for byte: its formats, roundings and blanks
// are part of what the program prints. As an observer it prints each section the moment its stage
// is done, so that a fatal error later in the run leaves the earlier sections standing.
#pragma once

#include <cstdio>

#include "report/fit_report.h"
#include "run/run.h"

namespace kavo {

class TextReport final : public RunObserver {
public:
    explicit TextReport(std::FILE* out = stdout, TextOptions options = {})
        : out_(out), options_(options) {}
    void stage_done(RunStage stage, const RunResult& so_far) override;

private:
    std::FILE* out_;
    TextOptions options_;
};

// The whole report of a finished run at once.
void print_text_report(const RunResult& result, std::FILE* out = stdout,
                       const TextOptions& options = {});

}  // namespace kavo
