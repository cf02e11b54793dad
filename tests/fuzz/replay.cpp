// Runs the fuzz target once on each file named, so that a build without a fuzzer
// still checks every input that has ever been found worth keeping.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::FILE* file = std::fopen(argv[i], "rb");
        if (file == nullptr) {
            std::perror(argv[i]);
            return 1;
        }
        std::vector<std::uint8_t> bytes;
        for (int byte; (byte = std::getc(file)) != EOF;)
            bytes.push_back(static_cast<std::uint8_t>(byte));
        std::fclose(file);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%d inputs replayed\n", argc - 1);
    return 0;
}
