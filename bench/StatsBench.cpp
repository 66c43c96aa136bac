// velmora --stats as a whole process, on the 1M-triangle mesh and on a
// million circles (the count of overlapping pairs included), beside what any
// process that reads the same file takes: the program started and ended
// (--version), then the reader alone over the same records on one thread.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "plotdata/InputFile.h"

namespace {

// About 1,000,000 triangles over about 500,000 nodes, as the window's
// benchmarks have them.
std::string MillionTriangles() {
    tools::PackingOptions options;
    options.Rows = 708;
    options.Cols = 708;
    options.Circles = false;
    return bench::PackingFile("velmora-bench-1m.ini", options);
}

// A million tangent circles, no mesh.
std::string MillionCircles() {
    tools::PackingOptions options;
    options.Rows = 10000;
    options.Cols = 100;
    options.Mesh = false;
    return bench::PackingFile("velmora-bench-1m-circles.ini", options);
}

// `velmora OPTION [FILE]`, its standard output thrown away; false when it
// failed.
bool Program(const char* option, const std::string& path) {
    char program[] = VELMORA_PROGRAM;
    std::string mode = option, in = path;
    char* arguments[] = {program, mode.data(), in.empty() ? nullptr : in.data(), nullptr};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = ::posix_spawn(&child, program, &actions, nullptr, arguments, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every record of a file read, none stored.
void ReadAlone(const std::string& path) {
    plotdata::TextReader reader;
    reader.OpenInput(path);
    double sum = 0;
    const std::int32_t circles = reader.ReadInteger();
    reader.EndRecord();
    for (std::int32_t i = 0; i < circles; ++i) {
        sum += reader.ReadReal() + reader.ReadReal() + reader.ReadReal();
        reader.EndRecord();
    }
    const std::int32_t n = reader.ReadInteger(), m = reader.ReadInteger();
    reader.EndRecord();
    for (std::int32_t k = 0; k < n; ++k) {
        sum += reader.ReadReal() + reader.ReadReal();
        reader.EndRecord();
    }
    std::int64_t nodes = 0;
    for (std::int32_t t = 0; t < m; ++t) {
        nodes += reader.ReadInteger() + reader.ReadInteger() + reader.ReadInteger();
        reader.EndRecord();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(nodes);
}

void Stats(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        if (!Program("--stats", path)) {
            state.SkipWithError("velmora --stats failed");
            return;
        }
    }
}

void Baseline(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        if (!Program("--version", "")) {
            state.SkipWithError("velmora --version failed");
            return;
        }
        ReadAlone(path);
    }
}

void BM_StatsMesh(benchmark::State& state) { Stats(state, MillionTriangles()); }
void BM_StatsMeshBaseline(benchmark::State& state) { Baseline(state, MillionTriangles()); }
void BM_StatsCircles(benchmark::State& state) { Stats(state, MillionCircles()); }
void BM_StatsCirclesBaseline(benchmark::State& state) { Baseline(state, MillionCircles()); }
BENCHMARK(BM_StatsMesh)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_StatsMeshBaseline)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_StatsCircles)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_StatsCirclesBaseline)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter({
        {"velmora --stats of the 1M mesh / --version and the reader alone", "BM_StatsMesh",
         "BM_StatsMeshBaseline", "", false, 1.3},
        {"velmora --stats of 1M circles / --version and the reader alone", "BM_StatsCircles",
         "BM_StatsCirclesBaseline", "", false, 1.5},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
