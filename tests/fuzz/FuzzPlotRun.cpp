// Arbitrary bytes as an input file, through a whole plot run (header,
// circles, mesh) on real pictures, with waits and pumps stubbed. A run must
// end by itself or by a Stop, with the file closed and the running flag
// cleared, whatever the bytes; failures may only be the run's own exceptions.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "platform/ImageCanvas.h"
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
    static QSize Size() { return {97, 81}; }
    platform::ImageCanvas circles_{Size}, centers_{Size}, mesh_{Size};
    bool running_ = false;
    int pumps_ = 0;
};

const std::string& ScratchFile() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir != nullptr ? dir : "/tmp") + "/velmora-fuzz-" +
               std::to_string(::getpid()) + ".ini";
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
    std::remove(path.c_str());
    return 0;
}
