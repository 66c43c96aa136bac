// Shared pieces of the benchmarks: generated input files, and a report that
// puts each measurement beside its baseline as a ratio (machines here are
// noisy, so every target is a ratio measured side by side in one run).
#pragma once

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Packing.h"

namespace bench {

// A packing file in the temporary folder, written once per process (again
// if a benchmark has deleted it since).
inline std::string PackingFile(const std::string& name, const tools::PackingOptions& options) {
    static std::map<std::string, std::string> made;
    auto found = made.find(name);
    if (found != made.end() && std::filesystem::exists(found->second)) return found->second;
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

// A target: a measurement divided by its baseline (both benchmark names), or,
// without a baseline, a counter of one benchmark on its own.
struct Target {
    std::string label;
    std::string measured;
    std::string baseline;     // "" for a counter alone
    std::string counter;      // "" for the real time, or bytes_per_second with `throughput`
    bool throughput = false;  // true: higher is better
    double target = 1;
};

// Console output as usual, then one RATIO line per target.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Target> targets) : targets_(std::move(targets)) {}

    // A benchmark repeated (Repetitions) counts by its median.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            if (!median && medians_.count(run.run_name.function_name) != 0) continue;
            if (median) medians_.insert(run.run_name.function_name);
            auto& values = values_[run.run_name.function_name];
            values["time"] = run.GetAdjustedRealTime();
            for (const auto& [name, counter] : run.counters) values[name] = counter.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n");
        for (const Target& t : targets_) {
            const std::string what = !t.counter.empty() ? t.counter
                                     : t.throughput     ? "bytes_per_second"
                                                        : "time";
            double ratio = 0;
            if (!Value(t.measured, what, ratio)) continue;
            double baseline = 1;
            if (!t.baseline.empty() && !Value(t.baseline, what, baseline)) continue;
            ratio /= baseline;
            const bool met = t.throughput ? ratio >= t.target : ratio <= t.target;
            std::printf(
                "RATIO %-58s %8s  (target %s %s: %s)\n", t.label.c_str(), Fixed(ratio, 3).c_str(),
                t.throughput ? ">=" : "<=", Fixed(t.target, 2).c_str(), met ? "met" : "NOT met");
        }
    }

private:
    // With a decimal point whatever the C library's locale (Qt sets the user's).
    static std::string Fixed(double v, int places) {
        char text[64];
        return std::string(
            text, std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, places).ptr);
    }
    bool Value(const std::string& benchmark, const std::string& what, double& value) const {
        const auto run = values_.find(benchmark);
        if (run == values_.end()) return false;
        const auto found = run->second.find(what);
        if (found == run->second.end()) return false;
        value = found->second;
        return true;
    }
    std::vector<Target> targets_;
    std::map<std::string, std::map<std::string, double>> values_;
    std::set<std::string> medians_;
};

}  // namespace bench
