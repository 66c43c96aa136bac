// Reader throughput: every record of a ~100 MB file read the way a plot run
// reads it, beside a bare loop that splits the same bytes on white space and
// converts every token with std::from_chars.
#include <fcntl.h>
#include <unistd.h>
#include <charconv>

#include "BenchSupport.h"
#include "plotdata/InputFile.h"

namespace {

// Both benchmarks ask for the same file name, so the second call gets the path already made and
// the two read identical bytes.
std::string BigFile() {
    tools::PackingOptions options;
    options.Rows = 1000;
    options.Cols = 1000;
    return bench::PackingFile("velmora-bench-reader.ini", options);
}

std::int64_t FileSize(const std::string& path) {
    return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

void BM_Reader(benchmark::State& state) {
    const std::string path = BigFile();
    plotdata::TextReader reader;
    double sum = 0;
    for (auto _ : state) {
        reader.OpenInput(path);
        // The reads must follow the file's order: circle count, circles, node and triangle counts,
        // nodes, triangles. Each count sets how many records the next loop takes.
        const std::int32_t circles = reader.ReadInteger();
        reader.EndRecord();
        for (std::int32_t i = 0; i < circles; ++i) {
            sum += reader.ReadReal() + reader.ReadReal() + reader.ReadReal();
            reader.EndRecord();
        }
        const std::int32_t nodes = reader.ReadInteger();
        const std::int32_t triangles = reader.ReadInteger();
        reader.EndRecord();
        for (std::int32_t i = 0; i < nodes; ++i) {
            sum += reader.ReadReal() + reader.ReadReal();
            reader.EndRecord();
        }
        for (std::int32_t i = 0; i < triangles; ++i) {
            sum += reader.ReadInteger() + reader.ReadInteger() + reader.ReadInteger();
            reader.EndRecord();
        }
        reader.CloseInput();
    }
    // Using the sum keeps the compiler from dropping the conversions as dead work.
    benchmark::DoNotOptimize(sum);
    // This yields the bytes_per_second counter that RatioReporter looks up for a throughput
    // target.
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}
BENCHMARK(BM_Reader)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_FromCharsBaseline(benchmark::State& state) {
    const std::string path = BigFile();
    std::vector<char> buffer(1 << 16);
    double sum = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        // Declared outside the read loop so that a number cut by the buffer's end is joined: "0.1"
        // closing one block and "25" opening the next give "0.125".
        std::string token;
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                const char c = buffer[static_cast<std::size_t>(i)];
                // Without the cast, bytes above 127 would be negative where char is signed, and
                // would count as white space.
                if (static_cast<unsigned char>(c) > 32) {
                    token += c;
                    continue;
                }
                // Runs of separators leave nothing to convert.
                if (token.empty()) continue;
                double value = 0;
                std::from_chars(token.data(), token.data() + token.size(), value);
                sum += value;
                token.clear();
            }
        }
        ::close(fd);
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}
BENCHMARK(BM_FromCharsBaseline)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The names must equal the benchmark functions', or no RATIO line is printed. At 300 MB/s
    // against 400 the ratio is 0.75, which meets 0.6.
    bench::RatioReporter reporter({
        {"reader / from_chars baseline, throughput", "BM_Reader", "BM_FromCharsBaseline", "", true,
         0.6},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A missed target is only printed; the exit status stays 0.
    return 0;
}
