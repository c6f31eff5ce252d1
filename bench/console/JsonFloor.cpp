// The floor of the console figure: read the same JSON lines from standard
// input and parse each with the same JSON library, nothing more. The fields
// are looked at so the parse cannot be skipped; their sizes are summed and
// printed at the end.
#include <cstdio>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

int main() {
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
    std::fprintf(stderr, "%zu lines, %zu chars\n", lines, chars);
    return 0;
}
