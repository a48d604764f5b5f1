// A small stand-in for libFuzzer's driver so the fuzz targets run under CTest with any compiler:
// every file of the seed corpus, then a fixed number of seeded mutations of them (bit flips,
// truncations, byte insertions and splices). Deterministic, so a failure repeats.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Feeds inputs to the one fuzz target linked with it and ignores the target's return value, so a
// failing input shows only as the process dying. main loads the corpus, runs each entry unchanged,
// then passes the entries in turn to Mutate and runs the results. Mutants never join the corpus,
// so each stays within a few edits of a seed. One generator serves all the random choices, so
// adding or removing a draw changes the mutants that follow.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
using Bytes = std::vector<std::uint8_t>;

Bytes Mutate(const Bytes& in, const std::vector<Bytes>& corpus, std::mt19937& rng) {
    Bytes b = in;
    // Gives an index from 0 to n - 1; n == 0 is answered apart because n - 1 would wrap to a huge
    // bound.
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    int steps = 1 + static_cast<int>(pick(4));
    for (int s = 0; s < steps; ++s) {
        switch (pick(7)) {
            case 0:  // flip a bit
                if (!b.empty()) b[pick(b.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
                break;
            case 1:  // truncate
                // The + 1 lets the full length be drawn, and keeps an empty buffer valid.
                b.resize(pick(b.size() + 1));
                break;
            case 2:  // insert a random byte
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size() + 1)), static_cast<std::uint8_t>(pick(256)));
                break;
            case 3:  // set a byte to an interesting value
                if (!b.empty()) {
                    static const std::uint8_t vals[] = {0, 0xFF, 0x7F, 0x80, ',', '"', '\n', '\r', '-', '9'};
                    b[pick(b.size())] = vals[pick(sizeof vals)];
                }
                break;
            case 4:  // splice with another corpus entry
                if (!corpus.empty()) {
                    const Bytes& o = corpus[pick(corpus.size())];
                    // With 10 bytes in b, 6 in o, cut 4 and from 2, the result is 4 + 4 = 8 bytes.
                    std::size_t cut = pick(b.size() + 1), from = pick(o.size() + 1);
                    b.resize(cut);
                    b.insert(b.end(), o.begin() + static_cast<std::ptrdiff_t>(from), o.end());
                }
                break;
            case 5:  // duplicate a chunk
                if (!b.empty()) {
                    // The length is clamped to what remains: at 7 of 10 bytes, a drawn 20 becomes
                    // 3.
                    std::size_t at = pick(b.size()), len = std::min<std::size_t>(pick(64) + 1, b.size() - at);
                    // Copied out first, since a vector cannot insert a range of its own elements.
                    Bytes chunk(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + len));
                    b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size() + 1)), chunk.begin(), chunk.end());
                }
                break;
            default:  // erase a chunk
                if (!b.empty()) {
                    std::size_t at = pick(b.size()), len = std::min<std::size_t>(pick(32) + 1, b.size() - at);
                    b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + len));
                }
                break;
        }
    }
    return b;
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<Bytes> corpus;
    if (argc > 1 && std::filesystem::is_directory(argv[1])) {
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(argv[1]))
            if (e.is_regular_file()) files.push_back(e.path());
        // Directory order is unspecified; sorting fixes which seed each run mutates.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // One empty seed keeps the modulo below from dividing by zero.
    if (corpus.empty()) corpus.push_back({});
    const char* env = std::getenv("ZQ_FUZZ_RUNS");
    // Text that is not a number gives 0, which leaves only the seed replay.
    long runs = env ? std::atol(env) : 3000;
    for (const Bytes& b : corpus) LLVMFuzzerTestOneInput(b.data(), b.size());
    std::mt19937 rng(12345);
    for (long i = 0; i < runs; ++i) {
        // Seeds take turns: with 3 of them, run 7 mutates corpus[1].
        const Bytes& base = corpus[static_cast<std::size_t>(i) % corpus.size()];
        Bytes m = Mutate(base, corpus, rng);
        LLVMFuzzerTestOneInput(m.data(), m.size());
    }
    std::printf("fuzz: %zu seeds, %ld mutations, no crash\n", corpus.size(), runs);
    return 0;
}
