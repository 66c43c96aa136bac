// Shared pieces of the benchmarks: generated input files, and a report that
// puts each measurement beside its baseline as a ratio (machines here are
// noisy, so every target is a ratio measured side by side in one run).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Packing.h"

namespace bench {

// A packing file in the temporary folder, written once per process.
inline std::string PackingFile(const std::string& name, const tools::PackingOptions& options) {
    static std::map<std::string, std::string> made;
    auto found = made.find(name);
    if (found != made.end()) return found->second;
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || !tools::WritePacking(options, file)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::fclose(file);
    made[name] = path;
    return path;
}

struct Ratio {
    std::string label;
    std::string measured;  // benchmark names
    std::string baseline;
    bool higherIsBetter;   // throughput (true) or time (false)
    double target;
};

// Console output as usual, then one line per ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const auto bytes = run.counters.find("bytes_per_second");
            const double rate = bytes != run.counters.end() ? bytes->second.value : 0;
            values_[run.run_name.function_name] = {rate, run.GetAdjustedRealTime()};
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n");
        for (const Ratio& r : ratios_) {
            const auto m = values_.find(r.measured);
            const auto b = values_.find(r.baseline);
            if (m == values_.end() || b == values_.end()) continue;
            const double ratio = r.higherIsBetter ? m->second.rate / b->second.rate
                                                  : m->second.time / b->second.time;
            const bool met = r.higherIsBetter ? ratio >= r.target : ratio <= r.target;
            std::printf("RATIO %-40s %6.2f  (target %s %.2f: %s)\n", r.label.c_str(), ratio,
                        r.higherIsBetter ? ">=" : "<=", r.target, met ? "met" : "NOT met");
        }
    }

private:
    struct Value {
        double rate;
        double time;
    };
    std::vector<Ratio> ratios_;
    std::map<std::string, Value> values_;
};

}  // namespace bench
