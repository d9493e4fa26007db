// Packs the engine into its carrier: the engine's bytes followed by a 32-bit
// little-endian count of those bytes plus the count's own four. Taviro copies
// the engine back out when it is missing beside the program.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkcarrier <engine> <carrier>\n");
        return 2;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(argv[1], error);
    std::vector<char> bytes(error ? 0 : size);
    std::ifstream in(argv[1], std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (error || !in || bytes.empty() || bytes.size() > INT32_MAX - 4) {
        std::fprintf(stderr, "mkcarrier: cannot read %s\n", argv[1]);
        return 1;
    }
    const auto count = static_cast<std::uint32_t>(bytes.size() + 4);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((count >> shift) & 0xff));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "mkcarrier: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
