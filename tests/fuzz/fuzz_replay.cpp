// Replay driver for the fuzz targets where libFuzzer is not linked: runs every file named on
// the command line (a folder: every file in it, in name order) once through
// LLVMFuzzerTestOneInput, and the empty input first. A target that finds a fault aborts, so
// the run fails. Exit 2 when a path does not exist or holds no file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

bool runFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // Named before it runs, so that a crash says which seed it was.
    std::fprintf(stderr, "replay %s (%zu bytes)\n", path.string().c_str(), bytes.size());
    std::fflush(stderr);
    // A copy of exactly its size, so that a read past the end meets the sanitizers' guard.
    std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    static const std::uint8_t none = 0;
    LLVMFuzzerTestOneInput(exact.empty() ? &none : exact.data(), exact.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    static const std::uint8_t empty = 0;
    LLVMFuzzerTestOneInput(&empty, 0);
    std::size_t runs = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path p(argv[i]);
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            std::vector<fs::path> files;
            for (const auto& e : fs::directory_iterator(p, ec))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
            if (files.empty()) {
                std::fprintf(stderr, "no seed in %s\n", argv[i]);
                return 2;
            }
            for (const auto& f : files) runs += runFile(f) ? 1 : 0;
        } else if (runFile(p)) {
            ++runs;
        } else {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 2;
        }
    }
    std::printf("replayed %zu inputs and the empty one\n", runs);
    return 0;
}
