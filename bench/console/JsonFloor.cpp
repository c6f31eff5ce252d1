// The floor of the console figure: read the same JSON lines from standard
// input and parse each with the same JSON library, then write the same bytes
// quib-console wrote for them (read beforehand from OUTPUT, which the script
// captured from quib-console) in blocks of 64 KiB. The fields are looked at
// so the parse cannot be skipped; their sizes are printed at the end.
//
//   quib_json_floor [OUTPUT]
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
    const char* bytes = nullptr;
    std::size_t size = 0;
    if (argc > 1) {
        const int fd = open(argv[1], O_RDONLY);
        struct stat info {};
        if (fd < 0 || fstat(fd, &info) != 0) {
            std::perror(argv[1]);
            return 1;
        }
        size = static_cast<std::size_t>(info.st_size);
        if (size > 0) {
            void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped == MAP_FAILED) return 1;
            bytes = static_cast<const char*>(mapped);
        }
        close(fd);
    }
    std::ios::sync_with_stdio(false);
    std::string line;
    std::size_t lines = 0;
    std::size_t chars = 0;
    while (std::getline(std::cin, line)) {
        const auto parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) continue;
        ++lines;
        if (const auto text = parsed.find("text"); text != parsed.end() && text->is_string())
            chars += text->get_ref<const std::string&>().size();
        if (const auto from = parsed.find("from"); from != parsed.end() && from->is_string())
            chars += from->get_ref<const std::string&>().size();
    }
    constexpr std::size_t kBlock = 64 * 1024;
    for (std::size_t at = 0; at < size; at += kBlock) {
        const std::size_t n = std::min(kBlock, size - at);
        if (write(STDOUT_FILENO, bytes + at, n) != static_cast<ssize_t>(n)) return 1;
    }
    std::fprintf(stderr, "%zu lines, %zu chars, %zu bytes written\n", lines, chars, size);
    return 0;
}
