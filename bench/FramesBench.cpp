// velmora --frames of the hexagonal example, every circle and every triangle
// a frame, against the PNG encoding of the same frames alone, both measured
// in each iteration, side by side: the run, its drawing and the files cost
// what is beyond the encoding.
#include <QDir>
#include <QImage>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "BenchSupport.h"
#include "ui/CommandLine.h"
#include "ui/Frames.h"

namespace {

using Clock = std::chrono::steady_clock;

const QString Folder = QString::fromStdString(
    (std::filesystem::temp_directory_path() / "velmora-frames-bench").string());

CommandLine Command() {
    CommandLine command;
    command.Frames = true;
    command.File = QStringLiteral(VELMORA_EXAMPLES "/hexagonal-packing.ini");
    command.ExportTo = Folder;
    command.FramesEvery = 1;
    return command;
}

void BM_FramesOfHexagonal(benchmark::State& state) {
    const CommandLine command = Command();
    int argc = 1;
    char name[] = "velmora";
    char* argv[] = {name, nullptr};
    // The frames as the canvases hold them, to encode alone.
    std::filesystem::remove_all(Folder.toStdString());
    if (FramesFromCommandLine(command, argc, argv) != 0) {
        state.SkipWithError("--frames failed");
        return;
    }
    std::vector<QImage> frames;
    for (const QString& file : QDir(Folder).entryList(QDir::Files, QDir::Name)) {
        frames.push_back(QImage(QDir(Folder).filePath(file)).convertToFormat(QImage::Format_RGB32));
    }
    Clock::duration run{}, encoding{};
    QByteArray encoded;
    QString reason;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(Folder.toStdString());  // a new film, not one replaced
        state.ResumeTiming();
        const auto start = Clock::now();
        FramesFromCommandLine(command, argc, argv);
        const auto ran = Clock::now();
        for (const QImage& frame : frames) {
            EncodeFrame(frame, encoded, reason);
            benchmark::DoNotOptimize(encoded.data());
        }
        run += ran - start;
        encoding += Clock::now() - ran;
    }
    using Ms = std::chrono::duration<double, std::milli>;
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["frames_ms"] = Ms(run).count() / static_cast<double>(state.iterations());
    state.counters["png_ms"] = Ms(encoding).count() / static_cast<double>(state.iterations());
    state.counters["frames_over_png"] = Ms(run).count() / Ms(encoding).count();
    std::filesystem::remove_all(Folder.toStdString());
}
BENCHMARK(BM_FramesOfHexagonal)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter({
        {"velmora --frames of the hexagonal example / the PNG encoding of its frames",
         "BM_FramesOfHexagonal", "", "frames_over_png", false, 1.5},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
