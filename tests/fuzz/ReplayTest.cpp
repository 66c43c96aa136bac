// Replays the fuzzing corpus and the inputs that once failed, as a test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(FuzzReplay, CorpusAndRegressions) {
    int replayed = 0;
    for (const char* folder : {"corpus", "regressions"}) {
        const std::filesystem::path dir = std::filesystem::path(VELMORA_FUZZ_DIR) / folder;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            // The iterator does not descend, so subfolders are skipped, and a .keep file does not
            // count as an input.
            if (!entry.is_regular_file() || entry.path().filename() == ".keep") continue;
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
            // A failed check in the entry calls std::abort, which ends the whole test program at
            // that input, so later files are not tried.
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
            ++replayed;
        }
    }
    // Keeps two empty folders from passing as a success.
    EXPECT_GT(replayed, 0);
}
