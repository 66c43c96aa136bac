// Arbitrary bytes as an input file, through a whole plot run (header,
// circles, mesh) on real pictures, with waits and pumps stubbed. A run must
// end by itself or by a Stop, with the file closed and the running flag
// cleared, whatever the bytes; failures may only be the run's own exceptions.
// Then the mesh tables are read once in order and once in parts on two
// threads (parts of 1 to 61 bytes): the two must agree to the bit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "../ReadBothWays.h"
#include "plotting/PixelCanvas.h"
#include "plotting/PlotRun.h"

namespace {

// Stop is pressed after this many circles, as a user would: past the end of
// the file a run draws zeros for as many circles as the header announced.
constexpr int StopAfterPumps = 300;

class FuzzHost : public plotting::PlotHost {
public:
    plotting::Canvas& CirclesCanvas() override { return circles_; }
    plotting::Canvas& CentersCanvas() override { return centers_; }
    plotting::Canvas& MeshCanvas() override { return mesh_; }
    std::int32_t ViewWidth() override { return 97; }
    std::int32_t ViewHeight() override { return 81; }
    bool Running() override { return running_; }
    void SetRunning(bool running) override { running_ = running; }
    int SpeedPosition() override { return 0; }
    void ShowDrawnCount(std::int32_t) override {}
    void Pump() override {
        if (++pumps_ == StopAfterPumps) running_ = false;
    }
    void Wait(int) override {}
    bool Closing() override { return false; }

private:
    // A view's picture: white pixels in memory.
    struct Picture : plotting::PixelCanvas {
        Picture()
            : plotting::PixelCanvas([this] {
                  return plotting::PixelRows{pixels.data(), 97, 97, 81};
              }) {}
        std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(97 * 81, 0xFFFFFFFFu);
    };
    Picture circles_, centers_, mesh_;
    bool running_ = false;
    int pumps_ = 0;
};

const std::string& ScratchFile() {
    static const std::string path = [] {
        const std::u8string name =
            (std::filesystem::temp_directory_path() /
             ("velmora-fuzz-" + std::to_string(std::random_device()()) + ".ini"))
                .u8string();
        return std::string(name.begin(), name.end());
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = ScratchFile();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

    FuzzHost host;
    plotting::PlotState state;
    state.InputFile.OpenInput(path);
    try {
        plotting::ShowCircles(state, host);
    } catch (const std::runtime_error&) {
        // the run's own failures: shown in the error box by the window
    }
    if (state.InputFile.IsOpen() || host.Running()) std::abort();

    // Past the end of the file a run reads as many circles as its header
    // announces: only files with a few read on to their mesh here.
    plotdata::TextReader header;
    header.OpenInput(path);
    std::int32_t circles = -1;
    try {
        circles = header.ReadInteger();
        header.EndRecord();
    } catch (const std::runtime_error&) {
    }
    header.CloseInput();
    if (circles >= 0 && circles <= StopAfterPumps) {
        const std::size_t part = 1 + size % 61;
        const std::string difference =
            readboth::Difference(readboth::Read(path, false), readboth::Read(path, true, part, 2));
        if (!difference.empty()) {
            std::fprintf(stderr, "read in parts of %zu bytes: %s\n", part, difference.c_str());
            std::abort();
        }
    }
    std::remove(path.c_str());
    return 0;
}
