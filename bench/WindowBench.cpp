// Whole runs through the real main window, shown, with its real event pump,
// beside the limit (the same file parsed and drawn with no window at all) and
// beside matplotlib's triplot. Also the peak memory of whole runs, each in a
// process of its own.
//
// Runs on whatever Qt platform QT_QPA_PLATFORM names (offscreen by default
// when there is no display).
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "platform/Application.h"
#include "platform/ImageCanvas.h"
#include "platform/Runtime.h"
#include "plotdata/TableReader.h"
#include "plotting/FileRead.h"
#include "plotting/Labels.h"
#include "plotting/UnderPointer.h"
#include "plotting/VtkFile.h"
#include "ui/AboutUnit.h"
#include "ui/ColourByAction.h"
#include "ui/FileWatch.h"
#include "ui/FinishDrawing.h"
#include "ui/ViewZoom.h"
#include "ui/mAIN.h"

namespace {

using Clock = std::chrono::steady_clock;

tools::PackingOptions MeshOnly(int rows, int cols) {
    tools::PackingOptions options;
    options.Rows = rows;
    options.Cols = cols;
    options.Circles = false;
    return options;
}

// About 1,000,000 triangles over about 500,000 nodes.
std::string MillionTriangles() {
    return bench::PackingFile("velmora-bench-1m.ini", MeshOnly(708, 708));
}

std::string CirclesFile(int count, const char* name) {
    tools::PackingOptions options;
    options.Rows = count / 100;
    options.Cols = 100;
    options.Mesh = false;
    return bench::PackingFile(name, options);
}

void Choose(TForm1& form, const std::string& path) {
    form.SetFileChooser([path] { return QString::fromStdString(path); });
    form.Button1->click();
}

// What this machine gives two threads at the moment: the same busy loop on
// two threads at once over one thread alone, 1 where two cores are free. The
// figures that use two workers are worth reading only where this is near 1
// (a virtual machine's second core may be shared with other guests).
void BM_TwoCoresFree(benchmark::State& state) {
    const auto spin = [] {
        std::uint64_t x = 0;
        for (std::uint64_t i = 0; i < 50'000'000; ++i) benchmark::DoNotOptimize(x += i);
    };
    double sum = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        spin();
        const auto one = Clock::now() - start;
        std::thread other(spin);
        spin();
        other.join();
        const auto two = Clock::now() - start - one;
        sum += std::chrono::duration<double>(two) / std::chrono::duration<double>(one);
    }
    state.counters["two_over_one"] = sum / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TwoCoresFree)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MeshStageWindow(benchmark::State& state) {
    const std::string path = MillionTriangles();
    Form1->SetItemIndex(2);  // watching the mesh grow
    for (auto _ : state) Choose(*Form1, path);
    state.counters["triangles"] = static_cast<double>(Form1->State().Triangles.size());
}
// Five runs, counted by their median: the --fit run is measured against it.
BENCHMARK(BM_MeshStageWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The same mesh as gmsh writes it, version 4.1, as text or binary: its nodes
// in one block, its triangles in another, tags as the file's numbers.
std::string MillionTrianglesMsh(bool binary) {
    const std::string name = binary ? "velmora-bench-1m-bin.msh" : "velmora-bench-1m.msh";
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    if (std::filesystem::exists(path)) return path;
    plotting::PlotState mesh;
    plotting::ReadAsARun(MillionTriangles(), mesh);
    std::string out = binary ? "$MeshFormat\n4.1 1 8\n" : "$MeshFormat\n4.1 0 8\n";
    const auto number = [&](auto value) {
        char text[32];
        out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
    };
    const auto put = [&](auto value) {
        out.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    const std::uint64_t n = mesh.Nodes.size(), m = mesh.Triangles.size();
    if (binary) put(std::int32_t{1});
    out += binary ? "\n$EndMeshFormat\n$Nodes\n" : "$EndMeshFormat\n$Nodes\n";
    if (binary) {
        for (std::uint64_t v : {std::uint64_t{1}, n, std::uint64_t{1}, n}) put(v);
        put(std::int32_t{2}), put(std::int32_t{1}), put(std::int32_t{0}), put(n);
        for (std::uint64_t k = 1; k <= n; ++k) put(k);
        for (const auto& node : mesh.Nodes) put(node.X), put(node.Y), put(0.0);
        out += "\n$EndNodes\n$Elements\n";
        for (std::uint64_t v : {std::uint64_t{1}, m, std::uint64_t{1}, m}) put(v);
        put(std::int32_t{2}), put(std::int32_t{1}), put(std::int32_t{2}), put(m);
        std::uint64_t t = 0;
        for (const auto& row : mesh.Triangles) {
            put(++t);
            for (const std::int32_t node : row) put(static_cast<std::uint64_t>(node));
        }
        out += "\n$EndElements\n";
    } else {
        out += "1 " + std::to_string(n) + " 1 " + std::to_string(n) + "\n2 1 0 " +
               std::to_string(n) + "\n";
        for (std::uint64_t k = 1; k <= n; ++k) number(k), out += '\n';
        for (const auto& node : mesh.Nodes) {
            number(node.X), out += ' ', number(node.Y), out += " 0\n";
        }
        out += "$EndNodes\n$Elements\n1 " + std::to_string(m) + " 1 " + std::to_string(m) +
               "\n2 1 2 " + std::to_string(m) + "\n";
        std::uint64_t t = 0;
        for (const auto& row : mesh.Triangles) {
            number(++t);
            for (const std::int32_t node : row) out += ' ', number(node);
            out += '\n';
        }
        out += "$EndElements\n";
    }
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

// The mesh stage of that mesh in the window: read whole, then drawn.
void MeshStageMsh(benchmark::State& state, bool binary) {
    const std::string path = MillionTrianglesMsh(binary);
    Form1->SetItemIndex(2);
    for (auto _ : state) Choose(*Form1, path);
    state.counters["triangles"] = static_cast<double>(Form1->State().Triangles.size());
}
void BM_MeshStageWindowMsh(benchmark::State& state) { MeshStageMsh(state, false); }
void BM_MeshStageWindowMshBinary(benchmark::State& state) { MeshStageMsh(state, true); }
BENCHMARK(BM_MeshStageWindowMsh)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The same mesh as the program's own export writes it: a VTK grid with its
// data raw in one appended block.
void BM_MeshStageWindowVtu(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "velmora-bench-1m.vtu").string();
    if (!std::filesystem::exists(path)) {
        plotting::PlotState mesh;
        plotting::ReadAsARun(MillionTriangles(), mesh);
        std::ofstream out(path, std::ios::binary);
        plotting::WriteVtkFile(mesh, [&](const char* data, std::size_t size) {
            out.write(data, static_cast<std::streamsize>(size));
        });
    }
    Form1->SetItemIndex(2);
    for (auto _ : state) Choose(*Form1, path);
    state.counters["triangles"] = static_cast<double>(Form1->State().Triangles.size());
}
BENCHMARK(BM_MeshStageWindowVtu)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_MeshStageWindowMshBinary)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

// The finished mesh drawn again at a new zoom (nothing to read): one wheel
// step in, then one out, each a complete redraw of the three views.
void BM_MeshRedraw(benchmark::State& state) {
    const std::string path = MillionTriangles();
    Form1->SetItemIndex(2);
    Choose(*Form1, path);
    bool in = true;
    for (auto _ : state) {
        Form1->Zoom->ZoomBy(in ? ViewZoom::NotchFactor : 1 / ViewZoom::NotchFactor);
        in = !in;
    }
    Form1->Zoom->ShowDesigned();
}
BENCHMARK(BM_MeshRedraw)->Unit(benchmark::kMillisecond)->Iterations(4);

// The same with the mesh coloured by each triangle's smallest angle, over
// as designed, side by side in one run after the same first redraw; and
// what choosing the colouring takes once (each triangle's angle and colour,
// and the redraw in them).
void BM_MeshRedrawColoured(benchmark::State& state) {
    const std::string path = MillionTriangles();
    Form1->SetItemIndex(2);
    Choose(*Form1, path);
    bool in = true;
    const auto redraws = [&](int count) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            Form1->Zoom->ZoomBy(in ? ViewZoom::NotchFactor : 1 / ViewZoom::NotchFactor);
            in = !in;
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / count;
    };
    double designed = 0, coloured = 0, choose = 0;
    for (auto _ : state) {
        redraws(2);
        designed += redraws(6);
        const auto start = Clock::now();
        Form1->Colours->Choose(2, plotting::ColourValue::SmallestAngle);
        choose += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        coloured += redraws(6);
        Form1->Colours->Choose(2, plotting::ColourValue::AsDesigned);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["designed_ms"] = designed / n;
    state.counters["coloured_ms"] = coloured / n;
    state.counters["coloured_over_designed"] = coloured / designed;
    state.counters["choose_ms"] = choose / n;
    Form1->Zoom->ShowDesigned();
}
BENCHMARK(BM_MeshRedrawColoured)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same with "Show Numbers" on and off: as designed, where a few hundred
// numbers show, and fitted whole, where every node and triangle is a
// candidate and, a crowd, none shows.
void BM_MeshRedrawNumbers(benchmark::State& state) {
    const bool fitted = state.range(0) != 0, numbers = state.range(1) != 0;
    const std::string path = MillionTriangles();
    Form1->SetItemIndex(2);
    Form1->State().ShowNumbers = false;
    Choose(*Form1, path);
    if (fitted) Form1->Zoom->FitToData();
    Form1->State().ShowNumbers = numbers;
    bool in = true;
    for (auto _ : state) {
        Form1->Zoom->ZoomBy(in ? ViewZoom::NotchFactor : 1 / ViewZoom::NotchFactor);
        in = !in;
    }
    state.counters["numbers_shown"] =
        numbers ? static_cast<double>(plotting::LayOutNumbers(Form1->State(), 2).size()) : 0;
    Form1->State().ShowNumbers = false;
    Form1->Zoom->ShowDesigned();
}
BENCHMARK(BM_MeshRedrawNumbers)
    ->ArgNames({"fitted", "numbers"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

// The preview of one wheel step on that mesh: the last picture painted moved
// and scaled, beside a frame of a 60 Hz display.
void BM_PreviewPaint(benchmark::State& state) {
    const std::string path = MillionTriangles();
    Form1->SetItemIndex(2);
    Choose(*Form1, path);
    platform::ImageView* view = Form1->Image3;
    double ms = 0;
    for (auto _ : state) {
        view->ShowPreview(ViewZoom::NotchFactor, QPointF(-86, -82));
        const auto start = Clock::now();
        view->repaint();
        ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        view->EndPreview();
    }
    state.counters["preview_ms_over_frame"] = ms / static_cast<double>(state.iterations()) / 16.7;
}
BENCHMARK(BM_PreviewPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

// A run fitted ahead (velmora --fit: the file is read once more first).
void BM_MeshStageFitted(benchmark::State& state) {
    const std::string path = MillionTriangles();
    Form1->SetItemIndex(2);
    Form1->Zoom->SetFitNewFiles(true);
    for (auto _ : state) Choose(*Form1, path);
    Form1->Zoom->SetFitNewFiles(false);
}
BENCHMARK(BM_MeshStageFitted)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// "Reload When Changed" on the 1M-triangle mesh: from the end of a write of
// the file to the end of its redraw in the window, less the quiet the watch
// waits for before it reads (reported as a counter, with the whole time).
void BM_WatchedMeshReload(benchmark::State& state) {
    const std::string mesh = MillionTriangles();
    std::string bytes;
    {
        std::ifstream in(mesh, std::ios::binary);
        std::stringstream whole;
        whole << in.rdbuf();
        bytes = whole.str();
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / "velmora-bench-watched.ini").string();
    std::ofstream(path, std::ios::binary) << bytes;
    Form1->SetItemIndex(2);
    Choose(*Form1, path);
    Form1->Watch->WatchThisStart();
    const auto quiet = std::chrono::duration<double>(FileWatch::QuietTime).count();
    double total = 0;
    for (auto _ : state) {
        const std::uint64_t serial = Form1->State().RunSerial;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        const auto written = Clock::now();
        const auto done = [&] {
            return Form1->State().RunSerial != serial && Form1->State().RunEnded &&
                   !Form1->Finisher->Action()->isEnabled();
        };
        while (!done() && Clock::now() - written < std::chrono::seconds(20)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - written).count();
        total += seconds;
        state.SetIterationTime(seconds - quiet);
    }
    Form1->Watch->WatchThisStart(false);
    std::filesystem::remove(path);
    state.counters["quiet_ms"] = quiet * 1000;
    state.counters["whole_ms"] = total * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WatchedMeshReload)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime();

// The limit: parse with from_chars and draw with one QPainter, no window.
void BM_MeshLimit(benchmark::State& state) {
    const std::string path = MillionTriangles();
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream whole;
        whole << in.rdbuf();
        const std::string text = whole.str();
        const char* p = text.data();
        const char* const end = p + text.size();
        const auto next = [&]() -> std::string_view {
            while (p != end && static_cast<unsigned char>(*p) <= 32) ++p;
            const char* start = p;
            while (p != end && static_cast<unsigned char>(*p) > 32) ++p;
            return {start, static_cast<std::size_t>(p - start)};
        };
        const auto skipLine = [&] {
            while (p != end && *p != '\n') ++p;
        };
        const auto integer = [&] {
            const auto t = next();
            long v = 0;
            std::from_chars(t.data(), t.data() + t.size(), v);
            return v;
        };
        const auto real = [&] {
            const auto t = next();
            double v = 0;
            std::from_chars(t.data(), t.data() + t.size(), v);
            return v;
        };
        integer();
        skipLine();
        const long n = integer(), m = integer();
        skipLine();
        std::vector<QPoint> nodes(static_cast<std::size_t>(n));
        for (auto& node : nodes) {
            const double x = real(), y = real();
            node = QPoint(static_cast<int>(std::lrint((x - 1) * 150)) + 344,
                          328 - static_cast<int>(std::lrint(y * 150)));
        }
        QImage image(689, 657, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        for (long t = 0; t < m; ++t) {
            const QPoint& a = nodes[static_cast<std::size_t>(integer() - 1)];
            const QPoint& b = nodes[static_cast<std::size_t>(integer() - 1)];
            const QPoint& c = nodes[static_cast<std::size_t>(integer() - 1)];
            const QPoint lines[] = {a, b, b, c, c, a};
            painter.drawLines(lines, 3);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_MeshLimit)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opens `path` and reads its circle and mesh headers: the node and triangle
// counts.
std::pair<std::int32_t, std::int32_t> ReadHeaders(plotdata::TextReader& reader,
                                                  const std::string& path) {
    reader.OpenInput(path);
    reader.ReadInteger();
    reader.EndRecord();
    const std::int32_t n = reader.ReadInteger();
    const std::int32_t m = reader.ReadInteger();
    reader.EndRecord();
    return {n, m};
}

// The reader alone on one thread over a mesh-only file: every record of the
// mesh read, none mapped, stored or drawn.
void ReadMeshAlone(const std::string& path) {
    plotdata::TextReader reader;
    const auto [n, m] = ReadHeaders(reader, path);
    double sum = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        sum += reader.ReadReal();
        sum += reader.ReadReal();
        reader.EndRecord();
    }
    std::int64_t nodes = 0;
    for (std::int32_t t = 0; t < m; ++t) {
        nodes += reader.ReadInteger();
        nodes += reader.ReadInteger();
        nodes += reader.ReadInteger();
        reader.EndRecord();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(nodes);
}

void BM_MeshReaderOnly(benchmark::State& state) {
    const std::string path = MillionTriangles();
    for (auto _ : state) ReadMeshAlone(path);
}
BENCHMARK(BM_MeshReaderOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MatplotlibTriplot(benchmark::State& state) {
    const std::string path = MillionTriangles();
    const std::string script = VELMORA_BENCH_DIR "/triplot.py";
    const std::string out =
        (std::filesystem::temp_directory_path() / "velmora-triplot.png").string();
    const std::string command =
        "/usr/bin/python3 " + script + " " + path + " " + out + " 2>/dev/null";
    for (auto _ : state) {
        std::FILE* pipe = ::popen(command.c_str(), "r");
        // Python writes the seconds with a point, which fscanf would not
        // take in the user's locale (Qt sets it).
        char text[64] = {};
        double seconds = -1;
        if (pipe == nullptr || std::fgets(text, sizeof text, pipe) == nullptr ||
            std::from_chars(text, text + std::strlen(text), seconds).ec != std::errc()) {
            seconds = -1;
        }
        if (pipe != nullptr) ::pclose(pipe);
        if (seconds < 0) {
            state.SkipWithError("Debian's python3-matplotlib is not installed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_MatplotlibTriplot)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The program run as `velmora MODE FILE -o OUT` (--export or --render, no
// display needed); returns its peak resident memory in KiB, or -1.
// With an empty `path`, the program is run with MODE alone (--version).
long ProgramProcess(const char* mode, const std::string& path, const std::string& out) {
    char program[] = VELMORA_PROGRAM;
    std::string option = mode;
    char outputOption[] = "-o";
    std::string in = path, to = out;
    char* arguments[] = {program, option.data(), in.data(), outputOption, to.data(), nullptr};
    if (path.empty()) arguments[2] = nullptr;
    pid_t child = 0;
    if (::posix_spawn(&child, program, nullptr, nullptr, arguments, environ) != 0) return -1;
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_maxrss;
}

long ExportProcess(const std::string& path, const std::string& out) {
    return ProgramProcess("--export", path, out);
}

// The peak resident memory in KiB of `velmora ARGUMENTS`, or -1, as GNU time
// tells it: the program is then started from a small process. (A child of
// this one would count this one's memory too: its peak includes what it
// shared with its parent before it started the program.)
long ProgramPeak(const std::string& arguments) {
    const std::string report =
        (std::filesystem::temp_directory_path() / "velmora-bench-peak.txt").string();
    const std::string command =
        "/usr/bin/time -f %M -o " + report + " " VELMORA_PROGRAM " " + arguments;
    if (!std::filesystem::exists("/usr/bin/time") || std::system(command.c_str()) != 0) return -1;
    std::ifstream in(report);
    long peak = -1;
    in >> peak;
    std::filesystem::remove(report);
    return peak;
}

long ExportPeak(const std::string& path, const std::string& out) {
    return ProgramPeak("--export " + path + " -o " + out);
}

// The mesh view of the 1M-triangle mesh rendered as a whole process, to PNG
// (beside matplotlib's triplot) and to SVG (beside the PNG).
void RenderProcess(benchmark::State& state, const char* suffix) {
    const std::string path = MillionTriangles();
    std::filesystem::path out = std::filesystem::temp_directory_path() / "velmora-bench";
    out.replace_extension(suffix);
    for (auto _ : state) {
        if (ProgramProcess("--render", path, out.string()) < 0) {
            state.SkipWithError("the rendering failed");
            return;
        }
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    std::filesystem::remove(out);
}
void BM_RenderPngProcess(benchmark::State& state) { RenderProcess(state, ".png"); }
void BM_RenderSvgProcess(benchmark::State& state) { RenderProcess(state, ".svg"); }
BENCHMARK(BM_RenderPngProcess)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenderSvgProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

// `velmora --render` of the two-circles example at 5000 x 5000 view pixels
// to PNG: its peak resident memory over the bytes of the picture itself
// (100 MB, 4 a pixel). Only the view written is made.
void BM_RenderMemory(benchmark::State& state) {
    const std::string out =
        (std::filesystem::temp_directory_path() / "velmora-bench-render.png").string();
    constexpr double PictureBytes = 5000.0 * 5000 * 4;
    for (auto _ : state) {
        const long peak = ProgramPeak("--render " VELMORA_BENCH_DIR
                                      "/../examples/two-circles.ini --size 5000x5000 -o " +
                                      out);
        if (peak < 0) {
            state.SkipWithError("the rendering failed, or Debian's time is not installed");
            break;
        }
        state.counters["peak_MB"] = peak * 1024.0 / 1e6;
        state.counters["peak_over_picture"] = peak * 1024.0 / PictureBytes;
    }
    std::filesystem::remove(out);
}
BENCHMARK(BM_RenderMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The 1M-triangle mesh written for ParaView, as a whole process, into a new
// file. An export over a file of that name also waits while the file system
// deletes the old one, which this machine's does slowly (it is mounted with
// `discard`, and trims the freed blocks there and then): the time of such an
// export is the counter replace_ms.
void BM_ExportProcess(benchmark::State& state) {
    const std::string path = MillionTriangles();
    const std::string out = (std::filesystem::temp_directory_path() / "velmora-bench.vtu").string();
    double replacing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
        const bool exported = ExportProcess(path, out) >= 0;
        state.PauseTiming();
        const auto start = Clock::now();
        const bool replaced = exported && ExportProcess(path, out) >= 0;
        replacing += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.ResumeTiming();
        if (!replaced) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    state.counters["replace_ms"] = replacing / static_cast<double>(state.iterations());
    std::filesystem::remove(out);
}
BENCHMARK(BM_ExportProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

// What any whole process that reads the file takes, without the export's own
// work: the program started and ended (velmora --version, which loads what
// every command line loads), then the reader alone over the same records.
void BM_ExportBaseline(benchmark::State& state) {
    const std::string path = MillionTriangles();
    for (auto _ : state) {
        if (ProgramProcess("--version", "", "") < 0) {
            state.SkipWithError("velmora --version failed");
            return;
        }
        ReadMeshAlone(path);
    }
}
BENCHMARK(BM_ExportBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

// The 1 GB mesh of the README (15.2 million nodes, 30.4 million triangles),
// made here and deleted after: the export's peak memory beyond an export of
// a tiny mesh. Its rows are written as they are read, and not kept.
// Only with VELMORA_BENCH_HUGE=1: making the file takes a minute.
void BM_ExportMemory1GB(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("VELMORA_BENCH_HUGE")) {
        state.SkipWithError("set VELMORA_BENCH_HUGE=1 to make and export the 1 GB mesh");
        return;
    }
    const std::string tiny = bench::PackingFile("velmora-bench-empty.ini", MeshOnly(1, 1));
    const std::string huge = bench::PackingFile("velmora-bench-1g.ini", MeshOnly(3900, 3900));
    const std::string out = (std::filesystem::temp_directory_path() / "velmora-bench.vtu").string();
    for (auto _ : state) {
        const long base = ExportPeak(tiny, out);
        const long peak = ExportPeak(huge, out);
        if (base < 0 || peak < 0) {
            state.SkipWithError("the export failed, or Debian's time is not installed");
            break;
        }
        state.counters["excess_MiB"] = (peak - base) * 1024.0 / (1 << 20);
    }
    std::filesystem::remove(out);
    std::filesystem::remove(huge);
}
BENCHMARK(BM_ExportMemory1GB)->Unit(benchmark::kMillisecond)->Iterations(1);

// The mesh tables of the 1M-triangle file read in parts, on one worker and
// on two (no window): how the reading scales with the cores.
void ReadTables(benchmark::State& state, unsigned workers) {
    const std::string path = MillionTriangles();
    for (auto _ : state) {
        plotdata::TextReader reader;
        const auto [n, m] = ReadHeaders(reader, path);
        plotdata::RecordPosition at = reader.Position();
        plotdata::TableOptions options;
        options.Workers = workers;
        plotdata::TableReader tables(reader.ReleaseFile(), options);
        plotdata::NodeTable nodes;
        plotdata::TriangleTable triangles;
        nodes.reserve(static_cast<std::size_t>(n));
        triangles.reserve(static_cast<std::size_t>(m));
        tables.ReadNodes(n, at, nodes);
        tables.ReadTriangles(m, n, at, triangles);
        benchmark::DoNotOptimize(triangles.data());
    }
}
void BM_TablesOneWorker(benchmark::State& state) { ReadTables(state, 1); }
void BM_TablesTwoWorkers(benchmark::State& state) { ReadTables(state, 2); }
BENCHMARK(BM_TablesOneWorker)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TablesTwoWorkers)->Unit(benchmark::kMillisecond)->Iterations(1);

// The 1 GB mesh (made here, deleted after) as a whole run in the window,
// beside the reader alone on one thread; and the longest time in that run
// between two events the window handled (a timer that fires whenever it
// may), over the 33 ms of a 30 Hz display. Only with VELMORA_BENCH_HUGE=1.
double ReaderAloneMs(const std::string& path) {
    const auto start = Clock::now();
    ReadMeshAlone(path);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_HugeWindowRun(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("VELMORA_BENCH_HUGE")) {
        state.SkipWithError("set VELMORA_BENCH_HUGE=1 to make and run the 1 GB mesh");
        return;
    }
    const std::string huge = bench::PackingFile("velmora-bench-1g.ini", MeshOnly(3900, 3900));
    Form1->SetItemIndex(2);
    for (auto _ : state) {
        const double reader = ReaderAloneMs(huge);
        QTimer ticks;
        ticks.setInterval(0);
        auto last = Clock::now();
        double longest = 0, longestAt = 0;  // and where it began, from the start
        auto start = Clock::now();
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            const double gap = std::chrono::duration<double, std::milli>(now - last).count();
            if (gap > longest) {
                longest = gap;
                longestAt = std::chrono::duration<double, std::milli>(last - start).count();
            }
            last = now;
        });
        ticks.start();
        start = Clock::now();
        last = start;
        Choose(*Form1, huge);
        const double run = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ticks.stop();
        state.counters["run_over_reader"] = run / reader;
        state.counters["longest_gap_over_33ms"] = longest / 33.0;
        state.counters["longest_gap_at_ms"] = longestAt;
        state.counters["reader_ms"] = reader;
        state.counters["run_ms"] = run;
    }
    Form1->Button1->setFocus();
    std::filesystem::remove(huge);
}
BENCHMARK(BM_HugeWindowRun)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10,000 circles at the fastest speed: the time spent outside the waits.
void BM_CircleStageWindow(benchmark::State& state) {
    const std::string path = CirclesFile(10000, "velmora-bench-10k-circles.ini");
    Form1->SetItemIndex(0);
    Form1->TrackBar1->setValue(0);
    double outside = 0, waits = 0;
    for (auto _ : state) {
        const auto slept = platform::SleptSoFar();
        const auto start = Clock::now();
        Choose(*Form1, path);
        const auto total = Clock::now() - start;
        const auto waited = platform::SleptSoFar() - slept;
        outside += std::chrono::duration<double, std::milli>(total - waited).count();
        waits += std::chrono::duration<double, std::milli>(waited).count();
    }
    const double circles = 10000.0 * static_cast<double>(state.iterations());
    state.counters["ms_outside_waits_per_circle"] = outside / circles;
    state.counters["outside_over_waits"] = outside / waits;
}
BENCHMARK(BM_CircleStageWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------- under the pointer

// What is under the pointer on the finished 1M mesh, fitted whole into the
// view and zoomed 64 times into its middle: the median over 1,000 random
// view positions, beside a frame of a 60 Hz display.
void PickOnMesh(benchmark::State& state, double zoom) {
    const std::string path = MillionTriangles();
    Form1->SetItemIndex(2);
    Choose(*Form1, path);
    plotting::PlotState& s = Form1->State();
    const plotdata::ViewMapping designed = s.View;
    plotdata::WorldBox extent;
    for (const plotting::WorldNode& n : s.Nodes) extent.Add(n.X, n.Y);
    s.View.FitTo(extent, s.Width, s.Height, 0);
    s.View.ZoomAbout(zoom, s.Width / 2.0, s.Height / 2.0);
    plotting::KeepIndexed(s);  // the first look-up's, measured by BM_MeshIndexBuild
    std::mt19937_64 random(28);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> ms;
    std::size_t found = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const double X = unit(random) * s.Width, Y = unit(random) * s.Height;
            const auto start = Clock::now();
            const auto element = plotting::ElementAt(s, 2, X, Y);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            found += element.has_value();
        }
    }
    s.View = designed;
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    state.counters["pick_ms_over_frame"] = ms[ms.size() / 2] / 16.7;
    state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(ms.size());
}
void BM_PickOnMeshFitted(benchmark::State& state) { PickOnMesh(state, 1); }
void BM_PickOnMeshZoomed(benchmark::State& state) { PickOnMesh(state, 64); }
BENCHMARK(BM_PickOnMeshFitted)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PickOnMeshZoomed)->Unit(benchmark::kMillisecond)->Iterations(1);

// The index of the finished 1M mesh built again, as the first look-up after
// a run builds it; and the memory it keeps.
void BM_MeshIndexBuild(benchmark::State& state) {
    const std::string path = MillionTriangles();
    Form1->SetItemIndex(2);
    Choose(*Form1, path);
    plotting::PlotState& s = Form1->State();
    for (auto _ : state) plotting::IndexTriangles(s);
    state.counters["bytes_per_triangle"] = static_cast<double>(s.TriangleIndex.MemoryBytes()) /
                                           static_cast<double>(s.Triangles.size());
}
BENCHMARK(BM_MeshIndexBuild)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// ---------------------------------------------------------------- memory

// Runs this program in a measuring mode on a file, with `environment`
// ("NAME=value ..."), and returns the number it prints, or -1; `second`
// receives a second number it prints.
long MeasureInChild(const std::string& mode, const std::string& path,
                    const std::string& environment = "", long* second = nullptr) {
    const std::string command = "/proc/self/exe";
    char self[4096];
    const ssize_t length = ::readlink(command.c_str(), self, sizeof self - 1);
    if (length <= 0) return -1;
    self[length] = '\0';
    const std::string line = environment + " " + std::string(self) + " " + mode + " " + path;
    std::FILE* pipe = ::popen(line.c_str(), "r");
    long value = -1;
    if (pipe == nullptr || std::fscanf(pipe, "%ld", &value) != 1) value = -1;
    if (value >= 0 && second != nullptr && std::fscanf(pipe, "%ld", second) != 1) value = -1;
    if (pipe != nullptr) ::pclose(pipe);
    return value;
}

// The peak resident memory of a run, KiB; `indexBytes` receives the memory
// the run's spatial indexes keep at its end (their own count).
long PeakRssKiB(const std::string& mode, const std::string& path, long* indexBytes) {
    return MeasureInChild(mode, path, "", indexBytes);
}

// The mesh stage at twice the screen density beside the same at the designed
// density, each in a process of its own (the best of three).
void BM_MeshStageDensity(benchmark::State& state) {
    const std::string path = MillionTriangles();
    const auto best = [&](const char* scale) {
        long fastest = -1;
        for (int i = 0; i < 3; ++i) {
            const long us =
                MeasureInChild("--mesh-us", path, std::string("QT_SCALE_FACTOR=") + scale);
            if (us > 0 && (fastest < 0 || us < fastest)) fastest = us;
        }
        return fastest;
    };
    for (auto _ : state) {
        const long one = best("1"), two = best("2");
        if (one < 0 || two < 0) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        state.counters["mesh_ms_ratio1"] = one / 1000.0;
        state.counters["mesh_ms_ratio2"] = two / 1000.0;
        state.counters["ratio2_over_ratio1"] = double(two) / double(one);
    }
}
BENCHMARK(BM_MeshStageDensity)->Unit(benchmark::kMillisecond)->Iterations(1);

// Peak resident memory of mesh runs beyond an empty one, per the tables'
// own cost of 16 bytes a node (world x and y) and 12 a triangle, and the
// memory the triangles' spatial index keeps (about 5 bytes a triangle, as
// the run reports it). What the index needs only while it is built (2 bytes
// a triangle) counts in the excess.
void BM_MeshMemory(benchmark::State& state) {
    const std::string empty = bench::PackingFile("velmora-bench-empty.ini", MeshOnly(1, 1));
    const std::string oneMillion = MillionTriangles();
    const std::string fourMillion =
        bench::PackingFile("velmora-bench-4m.ini", MeshOnly(1415, 1415));
    for (auto _ : state) {
        long baseIndex = 0, oneIndex = 0, fourIndex = 0, unused = 0;
        const long base = PeakRssKiB("--peak-rss-window", empty, &baseIndex);
        const long one = PeakRssKiB("--peak-rss-window", oneMillion, &unused);
        const long four = PeakRssKiB("--peak-rss-window", fourMillion, &unused);
        const long oneInOrder = PeakRssKiB("--peak-rss-window-in-order", oneMillion, &oneIndex);
        const long fourInOrder = PeakRssKiB("--peak-rss-window-in-order", fourMillion, &fourIndex);
        if (base < 0 || one < 0 || four < 0 || oneInOrder < 0 || fourInOrder < 0) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        // The tables and their index.
        const auto tables = [baseIndex](int side, long index) {
            const double nodes = double(side) * side, triangles = 2.0 * (side - 1) * (side - 1);
            return 16 * nodes + 12 * triangles + double(index - baseIndex);
        };
        state.counters["peak_rss_base_MiB"] = base / 1024.0;
        state.counters["peak_rss_1M_MiB"] = one / 1024.0;
        state.counters["peak_rss_4M_MiB"] = four / 1024.0;
        // What the runs hold beyond an empty run, the tables themselves and
        // their index: a constant, the same for both sizes, when the tables
        // and the index cost no more.
        // Read in order (one thread), and what reading in parts adds to it:
        // the workers' buffers, stacks and allocator arenas.
        state.counters["index_1M_MiB"] = double(oneIndex) / (1 << 20);
        state.counters["index_4M_MiB"] = double(fourIndex) / (1 << 20);
        state.counters["excess_1M_MiB"] =
            ((oneInOrder - base) * 1024.0 - tables(708, oneIndex)) / (1 << 20);
        state.counters["excess_4M_MiB"] =
            ((fourInOrder - base) * 1024.0 - tables(1415, fourIndex)) / (1 << 20);
        state.counters["workers_1M_MiB"] = (one - oneInOrder) / 1024.0;
        state.counters["workers_4M_MiB"] = (four - fourInOrder) / 1024.0;
    }
}
BENCHMARK(BM_MeshMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Peak resident memory of the circle stage for 100,000 and 1,000,000 circles
// (the run on the window's canvases, with the waits left out), beyond the
// 24 bytes a circle that the run keeps to draw them again and the memory the
// circles' spatial index keeps (about 5 bytes a circle, as the run reports
// it). What the index needs only while it is built counts in the excess.
void BM_CircleMemory(benchmark::State& state) {
    const std::string small = CirclesFile(100000, "velmora-bench-100k-circles.ini");
    const std::string large = CirclesFile(1000000, "velmora-bench-1m-circles.ini");
    for (auto _ : state) {
        long indexA = 0, indexB = 0;
        const long a = PeakRssKiB("--peak-rss-circles", small, &indexA);
        const long b = PeakRssKiB("--peak-rss-circles", large, &indexB);
        if (a < 0 || b < 0) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        state.counters["peak_rss_100k_MiB"] = a / 1024.0;
        state.counters["peak_rss_1M_MiB"] = b / 1024.0;
        state.counters["growth_1M_over_100k"] = double(b) / double(a);
        state.counters["index_1M_MiB"] = double(indexB) / (1 << 20);
        state.counters["excess_MiB"] =
            ((b - a) * 1024.0 - 24.0 * 900000 - double(indexB - indexA)) / (1 << 20);
    }
}
BENCHMARK(BM_CircleMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The memory a run's spatial indexes keep, bytes.
std::size_t IndexBytes(const plotting::PlotState& state) {
    return state.CircleIndex.MemoryBytes() + state.TriangleIndex.MemoryBytes();
}

long PeakRss() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A host for the circle stage without waits or a window.
class NoWaitHost : public plotting::PlotHost {
public:
    NoWaitHost() : circles_(Size), centers_(Size), mesh_(Size) {}
    plotting::Canvas& CirclesCanvas() override { return circles_; }
    plotting::Canvas& CentersCanvas() override { return centers_; }
    plotting::Canvas& MeshCanvas() override { return mesh_; }
    std::int32_t ViewWidth() override { return 689; }
    std::int32_t ViewHeight() override { return 657; }
    bool Running() override { return running_; }
    void SetRunning(bool running) override { running_ = running; }
    int SpeedPosition() override { return 0; }
    void ShowDrawnCount(std::int32_t) override {}
    void Pump() override {}
    void Wait(int) override {}
    bool Closing() override { return false; }

private:
    static QSize Size() { return {689, 657}; }
    platform::ImageCanvas circles_, centers_, mesh_;
    bool running_ = false;
};

// The memory the index of 100,000 circles keeps once looked up in after
// their circle stage (run without waits).
void BM_CircleIndexMemory(benchmark::State& state) {
    const std::string path = CirclesFile(100000, "velmora-bench-100k-circles.ini");
    plotting::PlotState s;
    for (auto _ : state) {
        NoWaitHost host;
        s.InputFile.OpenInput(path);
        plotting::ShowCircles(s, host);
        plotting::KeepCirclesIndexed(s, true);
    }
    state.counters["bytes_per_circle"] = static_cast<double>(s.CircleIndex.MemoryBytes()) /
                                         static_cast<double>(s.Circles.size());
}
BENCHMARK(BM_CircleIndexMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    platform::Application app(argc, argv);
    platform::SetErrorBoxPresenter([](const QString&, const QString& text, const QString&) {
        std::fprintf(stderr, "error box: %s\n", qPrintable(text));
    });

    // Measuring modes, each a whole run in this process: FILE, and for the
    // window optionally the milliseconds after which Stop is pressed.
    const std::string mode = argc == 3 || argc == 4 ? argv[1] : "";
    if (mode == "--peak-rss-circles") {
        NoWaitHost host;
        plotting::PlotState state;
        state.InputFile.OpenInput(argv[2]);
        plotting::ShowCircles(state, host);
        std::printf("%ld %zu\n", PeakRss(), IndexBytes(state));
        return 0;
    }

    TForm1 form;
    Form1 = &form;
    TAbout about(&form);
    About = &about;
    form.resize(1200, 800);
    form.show();
    QCoreApplication::processEvents();

    if (mode == "--mesh-us") {
        // The mean of two runs, once a first one has made the pictures, as
        // the window keeps them from run to run.
        form.SetItemIndex(2);  // watching the mesh grow
        Choose(form, argv[2]);
        const auto start = Clock::now();
        Choose(form, argv[2]);
        Choose(form, argv[2]);
        const auto elapsed = (Clock::now() - start) / 2;
        std::printf("%lld\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
        return 0;
    }
    if (mode == "--peak-rss-window" || mode == "--peak-rss-window-in-order") {
        form.TrackBar1->setValue(0);
        if (mode == "--peak-rss-window-in-order") {
            form.State().ParallelFrom = std::numeric_limits<std::uint64_t>::max();
        }
        if (argc == 4) {
            QTimer::singleShot(std::atoi(argv[3]), [&form] { form.Button2->click(); });
        }
        Choose(form, argv[2]);
        std::printf("%ld %zu\n", PeakRss(), IndexBytes(form.State()));
        return 0;
    }

    benchmark::Initialize(&argc, argv);
    std::printf("Qt platform: %s\n", qPrintable(QGuiApplication::platformName()));
    bench::RatioReporter reporter({
        {"this machine: a busy loop on two threads / on one (1: two cores free)", "BM_TwoCoresFree",
         "", "two_over_one", false, 1.2},
        {"mesh stage in the window / limit, time", "BM_MeshStageWindow", "BM_MeshLimit", "", false,
         1.5},
        {"mesh stage in the window / the reader alone, same records", "BM_MeshStageWindow",
         "BM_MeshReaderOnly", "", false, 1.5},
        {"mesh tables read on 2 workers / on 1, time", "BM_TablesTwoWorkers", "BM_TablesOneWorker",
         "", false, 0.75},
        {"1 GB mesh in the window / the reader alone on it, time", "BM_HugeWindowRun", "",
         "run_over_reader", false, 1.5},
        {"1 GB mesh in the window: longest time between events / 33 ms", "BM_HugeWindowRun", "",
         "longest_gap_over_33ms", false, 1.0},
        {"mesh stage in the window / matplotlib triplot, time", "BM_MeshStageWindow",
         "BM_MatplotlibTriplot", "", false, 0.5},
        {"circle stage: ms outside the waits per circle", "BM_CircleStageWindow", "",
         "ms_outside_waits_per_circle", false, 0.1},
        {"circle stage: time outside the waits / waits", "BM_CircleStageWindow", "",
         "outside_over_waits", false, 0.05},
        {"redraw of the finished mesh at a new zoom / the reader alone, time", "BM_MeshRedraw",
         "BM_MeshReaderOnly", "", false, 0.6},
        {"redraw of the 1M mesh coloured by smallest angle / as designed, time",
         "BM_MeshRedrawColoured", "", "coloured_over_designed", false, 1.5},
        {"preview of one wheel step on the mesh / a 60 Hz frame", "BM_PreviewPaint", "",
         "preview_ms_over_frame", false, 0.5},
        {"mesh stage fitted ahead (--fit) / as designed, median times", "BM_MeshStageFitted",
         "BM_MeshStageWindow", "", false, 1.3},
        {"watched 1M mesh, end of write to end of redraw, less 200 ms quiet / mesh stage",
         "BM_WatchedMeshReload", "BM_MeshStageWindow", "", false, 1.3},
        {"mesh stage of the mesh as gmsh 4.1 text / as designed, median times",
         "BM_MeshStageWindowMsh", "BM_MeshStageWindow", "", false, 1.3},
        {"mesh stage of the mesh as gmsh 4.1 binary / as designed, median times",
         "BM_MeshStageWindowMshBinary", "BM_MeshStageWindow", "", false, 0.7},
        {"mesh stage of the mesh as a VTK grid, raw appended / as designed, median times",
         "BM_MeshStageWindowVtu", "BM_MeshStageWindow", "", false, 0.6},
        {"velmora --render of the mesh to PNG / matplotlib triplot, time", "BM_RenderPngProcess",
         "BM_MatplotlibTriplot", "", false, 0.1},
        {"velmora --render of the mesh to SVG / to PNG, time", "BM_RenderSvgProcess",
         "BM_RenderPngProcess", "", false, 2.0},
        {"velmora --render at 5000x5000: peak memory / the picture's 100 MB", "BM_RenderMemory", "",
         "peak_over_picture", false, 1.3},
        {"velmora --export of the mesh / --version and the reader alone", "BM_ExportProcess",
         "BM_ExportBaseline", "", false, 1.5},
        {"export of the 1 GB mesh: memory beyond a tiny mesh's, MiB", "BM_ExportMemory1GB", "",
         "excess_MiB", false, 16.0},
        {"mesh memory beyond an empty run, the tables and their index, MiB (1M)", "BM_MeshMemory", "",
         "excess_1M_MiB", false, 1.0},
        {"mesh memory beyond an empty run, the tables and their index, MiB (4M)", "BM_MeshMemory", "",
         "excess_4M_MiB", false, 1.0},
        {"mesh memory of the workers reading in parts, MiB (1M tri.)", "BM_MeshMemory", "",
         "workers_1M_MiB", false, 4.0},
        {"mesh memory of the workers reading in parts, MiB (4M tri.)", "BM_MeshMemory", "",
         "workers_4M_MiB", false, 4.0},
        {"circle memory beyond 24 bytes a circle and the index, MiB (1M over 100k)", "BM_CircleMemory",
         "", "excess_MiB", false, 1.0},
        {"look-up under the pointer, 1M mesh fitted, median / 16.7 ms", "BM_PickOnMeshFitted", "",
         "pick_ms_over_frame", false, 0.05},
        {"look-up under the pointer, 1M mesh zoomed 64x, median / 16.7 ms", "BM_PickOnMeshZoomed",
         "", "pick_ms_over_frame", false, 0.05},
        {"building the mesh's index / the mesh stage in the window, time", "BM_MeshIndexBuild",
         "BM_MeshStageWindow", "", false, 0.3},
        {"the mesh's index: bytes a triangle", "BM_MeshIndexBuild", "", "bytes_per_triangle", false,
         8},
        {"the circles' index: bytes a circle (100k circles)", "BM_CircleIndexMemory", "",
         "bytes_per_circle", false, 8},
        {"mesh stage at 200% / at 100%, time", "BM_MeshStageDensity", "", "ratio2_over_ratio1",
         false, 1.5},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
