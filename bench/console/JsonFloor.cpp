// The floor of the console figure: read the same JSON lines from standard
// input, parse each, and write the same bytes quib-console wrote for them
// (read beforehand from OUTPUT, which the script captured from quib-console)
// in blocks of 64 KiB. Two parses, so the script can take the faster: the JSON
// library's streaming interface (no document built), and simdjson's parser
// over the whole input as a stream of documents. Each line's fields are
// looked at, so the parse cannot be skipped; their sizes are printed at the end.
//
//   quib_json_floor sax|simdjson [OUTPUT]
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <simdjson.h>

namespace {

struct Seen {
    std::size_t lines = 0;
    std::size_t chars = 0;
};

// The top-level string fields of one line, and nothing kept.
class Fields final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit Fields(Seen& seen) : seen_(seen) {}
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool string(string_t& text) override {
        seen_.chars += text.size();
        return true;
    }
    bool key(string_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    Seen& seen_;
};

void parseWithSax(std::string_view input, Seen& seen) {
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        Fields fields(seen);
        if (nlohmann::json::sax_parse(line, &fields, nlohmann::json::input_format_t::json, false)) ++seen.lines;
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }
}

// The DOM interface's stream of documents: its kernels are the library's own,
// picked for the processor at run time, where the on-demand interface would
// be compiled here for the lowest common processor.
bool parseWithSimdjson(const simdjson::padded_string& input, Seen& seen) {
    simdjson::dom::parser parser;
    simdjson::dom::document_stream docs;
    if (parser.parse_many(input).get(docs) != simdjson::SUCCESS) return false;
    for (auto doc : docs) {
        simdjson::dom::object object;
        if (doc.get_object().get(object) != simdjson::SUCCESS) continue;
        for (const auto field : object) {
            std::string_view value;
            if (field.value.get_string().get(value) == simdjson::SUCCESS) seen.chars += value.size();
        }
        ++seen.lines;
    }
    return true;
}

std::string readAll(int fd) {
    std::string all;
    char block[1 << 16];
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) all.append(block, static_cast<std::size_t>(n));
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode != "sax" && mode != "simdjson") {
        std::fprintf(stderr, "usage: %s sax|simdjson [OUTPUT]\n", argv[0]);
        return 2;
    }
    const char* bytes = nullptr;
    std::size_t size = 0;
    if (argc > 2) {
        const int fd = open(argv[2], O_RDONLY);
        struct stat info {};
        if (fd < 0 || fstat(fd, &info) != 0) {
            std::perror(argv[2]);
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
    Seen seen;
    if (mode == "sax") {
        parseWithSax(readAll(STDIN_FILENO), seen);
    } else {
        const simdjson::padded_string all(readAll(STDIN_FILENO));
        if (!parseWithSimdjson(all, seen)) return 1;
    }
    constexpr std::size_t kBlock = 64 * 1024;
    for (std::size_t at = 0; at < size; at += kBlock) {
        const std::size_t n = std::min(kBlock, size - at);
        if (write(STDOUT_FILENO, bytes + at, n) != static_cast<ssize_t>(n)) return 1;
    }
    std::fprintf(stderr, "%zu lines, %zu chars, %zu bytes written\n", seen.lines, seen.chars, size);
    return 0;
}
