// Writes the fuzzers' starting corpora from the reply table itself, so the
// seeds follow the table instead of being a second copy of it to keep in step.
// The stanza fuzzer's are stanzas of each kind a server sends.
//   quib_fuzz_seeds dispatcher|console|stanza|settings|mute_edit DIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/DispatcherInput.h"
#include "common/Utf.h"
#include "reply/ReplyTable.h"

namespace {

using quib::fuzz::InputWriter;

// Writes one seed whole, replacing a file of that name, so a second run refreshes the corpus in
// place. If the file cannot be opened, the stream is already failed, the write does nothing and
// the result is false; nothing throws here, and the callers just leave that seed out of their
// count.
bool write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Seeds are named by the rule's position in the table, so a rule put in the middle shifts the
// numbers of those after it, and a table that shrinks leaves old files behind in the directory.
int dispatcherSeeds(const std::filesystem::path& dir) {
    int written = 0;
    int index = 0;
    for (const auto& rule : quib::replyTable().rules()) {
        // Each trigger once as it is, then again near the ends of the level's range.
        const auto plain = InputWriter(0).event(0, u"Ann", rule.trigger).bytes();
        // An int16 ends at 32767 and -32768, so these levels start two steps inside either end.
        // The second event here has an empty name, which is written as a count byte of 0 with no
        // units after it. The auto must stay a copy: bytes() refers into a temporary writer that
        // is gone after this statement.
        const auto nearTop = InputWriter(32765).event(0, u"Ann", rule.trigger).event(0, u"", rule.trigger).bytes();
        const auto nearBottom = InputWriter(-32766).event(0, u"Ann", rule.trigger).bytes();
        const std::string stem = "trigger-" + std::to_string(index++);
        written += write(dir / (stem + "-plain"), plain) ? 1 : 0;
        written += write(dir / (stem + "-top"), nearTop) ? 1 : 0;
        written += write(dir / (stem + "-bottom"), nearBottom) ? 1 : 0;
    }
    // Built unit by unit because a string literal cannot name a lone surrogate, and a NUL in a
    // plain literal would end the string early. All four units go into both the name and the text.
    const std::u16string surrogates{u'h', static_cast<char16_t>(0xD800), u'i', u'\0'};
    written += write(dir / "odd-units", InputWriter(0).event(0, surrogates, surrogates).bytes()) ? 1 : 0;
    // A repeat of 255 asks for 255-240 = 15 doublings, so the two units of "hi" become 65536 when
    // read, still within kLongestText. The seed itself is 17 bytes.
    written += write(dir / "long-text", InputWriter(0).event(0, u"Ann", u"hi", 255).bytes()) ? 1 : 0;
    std::printf("%d seeds in %s\n", written, dir.string().c_str());
    // One seed written is enough for success; the printed count is what shows that some did not
    // get through.
    return written > 0 ? 0 : 1;
}

// Quotes the text for a JSON line: say "hi" becomes "say \"hi\"". Going byte by byte is sound for
// UTF-8, since the bytes of a longer character are 0x80 or above and cannot be taken for a quote
// or a backslash.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

std::vector<std::uint8_t> consoleInput(std::uint8_t control, const std::string& lines) {
    // The braces make a vector holding the one control byte. Parentheses would make a vector of
    // that many zeros, which for mode 0 is empty, and the first byte of the lines would then be
    // read as the mode.
    std::vector<std::uint8_t> bytes{control};
    bytes.insert(bytes.end(), lines.begin(), lines.end());
    return bytes;
}

// Byte 0 picks the mode (1: JSON); the rest are the lines.
int consoleSeeds(const std::filesystem::path& dir) {
    int written = 0;
    int index = 0;
    for (const auto& rule : quib::replyTable().rules()) {
        const std::string trigger = quib::toUtf8(rule.trigger);
        const std::string stem = "trigger-" + std::to_string(index++);
        const std::string json = "{\"from\": \"Ann\", \"text\": " + jsonString(trigger) + "}\n";
        written += write(dir / (stem + "-json"), consoleInput(1, json)) ? 1 : 0;
        written += write(dir / (stem + "-plain"), consoleInput(0, trigger + "\n")) ? 1 : 0;
    }
    const std::string commands =
        "{\"command\": \"clear\"}\n{\"command\": \"restore\"}\n{\"from\": \"Bob\", \"text\": \"\\ud800hi\"}\n";
    written += write(dir / "commands-json", consoleInput(1, commands)) ? 1 : 0;
    written += write(dir / "commands-plain", consoleInput(0, "/from Bob\nty\n/clear\n/restore\n")) ? 1 : 0;
    // A number the JSON library refuses and quotes whole, however long it is
    // (a short run reads its first 4096 bytes, which are such a number too).
    const std::string longNumber = "{\"from\": \"Ann\", \"text\": 1" + std::string(999999, '0') + "}\n";
    written += write(dir / "long-number-json", consoleInput(1, longNumber)) ? 1 : 0;
    // Names that are no name.
    const std::string noNames = "{\"from\": \"\\u0000\", \"text\": \"hi\"}\n{\"from\": \"\", \"text\": \"hi\"}\n";
    written += write(dir / "no-names-json", consoleInput(1, noNames)) ? 1 : 0;
    // The length is given because the text holds a NUL, where a plain literal would stop. It must
    // match the text: 10 bytes to the first line break, then 3, 7 and 3, making 23. A larger
    // number could read past the literal.
    written += write(dir / "no-names-plain", consoleInput(0, std::string("/from A\0B\nhi\n/from \nhi\n", 23))) ? 1 : 0;
    std::printf("%d seeds in %s\n", written, dir.string().c_str());
    return written > 0 ? 0 : 1;
}

// Stanzas as a server sends them to Quib's own session: each kind of message it answers or leaves,
// the requests it answers, and one nested past the bound.
int stanzaSeeds(const std::filesystem::path& dir) {
    const std::string deep = "<message xmlns='jabber:client' from='x@evil.test/r' type='chat'><body>hi</body>" +
                             [] {
                                 std::string nest;
                                 // As many closing tags as opening ones keep the stanza well
                                 // formed, so it parses and is turned down for its depth alone.
                                 // The message counts as level 1, which puts the innermost element
                                 // at 301; a kDeepestStanza of 301 or more would let this seed
                                 // through.
                                 for (int level = 0; level < 300; ++level) nest += "<a>";
                                 for (int level = 0; level < 300; ++level) nest += "</a>";
                                 return nest;
                             }() +
                             "</message>";
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"chat", "<message xmlns='jabber:client' from='ann@example.org/laptop' to='me@example.org/quib' type='chat'>"
                 "<body>hi</body><thread>t1</thread></message>"},
        {"nick-in-message", "<message xmlns='jabber:client' from='x@evil.test/r' type='chat'><body>ty</body>"
                            "<nick xmlns='http://jabber.org/protocol/nick'>Ann</nick></message>"},
        {"room-occupant", "<message xmlns='jabber:client' from='lounge@conference.example.org/Zed' type='chat'>"
                          "<body>hi</body><x xmlns='http://jabber.org/protocol/muc#user'/></message>"},
        {"groupchat", "<message xmlns='jabber:client' from='lounge@conference.example.org/Zed' type='groupchat'>"
                      "<body>hi</body></message>"},
        {"carbon", "<message xmlns='jabber:client' from='me@example.org' type='chat'>"
                   "<received xmlns='urn:xmpp:carbons:2'><forwarded xmlns='urn:xmpp:forward:0'>"
                   "<message from='ann@example.org/x' type='chat'><body>hi</body></message></forwarded></received>"
                   "</message>"},
        {"delayed", "<message xmlns='jabber:client' from='ann@example.org/x' type='chat'><body>hi</body>"
                    "<delay xmlns='urn:xmpp:delay' stamp='2024-01-01T00:00:00Z'/></message>"},
        {"xhtml", "<message xmlns='jabber:client' from='bob@example.net/x'><body>one &amp; two</body>"
                  "<html xmlns='http://jabber.org/protocol/xhtml-im'><body xmlns='http://www.w3.org/1999/xhtml'>"
                  "<p>one <b>&amp;</b> two</p></body></html></message>"},
        {"roster-push", "<iq xmlns='jabber:client' type='set' id='p1' from='me@example.org'>"
                        "<query xmlns='jabber:iq:roster'><item jid='ann@example.org' name='Annie' "
                        "subscription='both'/></query></iq>"},
        {"ping", "<iq xmlns='jabber:client' type='get' id='g1' from='example.org'><ping xmlns='urn:xmpp:ping'/></iq>"},
        {"disco", "<iq xmlns='jabber:client' type='get' id='d1' from='ann@example.org/x'>"
                  "<query xmlns='http://jabber.org/protocol/disco#info'/></iq>"},
        {"presence", "<presence xmlns='jabber:client' from='ann@example.org/x'><show>away</show></presence>"},
        {"deep", deep},
    };
    int written = 0;
    // Copies the characters without the string's closing NUL; the stanza fuzzer drops an input
    // that contains one before parsing it.
    for (const auto& [name, stanza] : seeds)
        written += write(dir / name, std::vector<std::uint8_t>(stanza.begin(), stanza.end())) ? 1 : 0;
    std::printf("%d seeds in %s\n", written, dir.string().c_str());
    return written > 0 ? 0 : 1;
}

// Settings files of every key, good and bad, in the forms editors leave them.
const std::vector<std::string>& settingsFiles() {
    // Shared by the settings and mute_edit seeds, whose file numbers follow this order.
    // Neighbouring literals without a comma between them join into one file, as the two xmpp lines
    // do, so there are seven. Among the forms are a byte order mark with CRLF breaks, bytes that
    // are not UTF-8, lone carriage returns and a last line with no break.
    static const std::vector<std::string> files = {
        "# mine\nmute = Ann, Bob\nanswer-only = Carol\nonce-per = 10m\nquiet-hours = 22:00-07:30\n",
        "\xEF\xBB\xBFmute = Ann\r\nmute = Bob\r\nonce-per = 0\r\n",
        "mute = Ann\nmute =\nmute = , ,\nanswer-only =\nonce-per = soon\nonce-per = 1h\nquiet-hours = 25:00-01:00\n",
        "quiet-hours = 07:00-07:00\nshout = yes\nno equals here\n = value\nmute = \xFF\xFE\n",
        "xmpp-jid = me@example.org\nxmpp-password-file = ~/.quib-password\nxmpp-server = 127.0.0.1:5222\n"
        "xmpp-ca = /etc/ssl/ca.pem\nxmpp-jid = again@example.org\n",
        "   # indented comment\n\t\n  mute\t=\tZo\xC3\xAB ,\t\xE4\xB8\x96\xE7\x95\x8C  \nmute = last without a break",
        "\rmute = Ann\r\rmute = Bob\n",
    };
    return files;
}

int settingsSeeds(const std::filesystem::path& dir) {
    int written = 0;
    int index = 0;
    // The file goes in with no leading byte, because the settings fuzzer reads its whole input as
    // the text.
    for (const std::string& file : settingsFiles())
        written += write(dir / ("file-" + std::to_string(index++)), {file.begin(), file.end()}) ? 1 : 0;
    std::printf("%d seeds in %s\n", written, dir.string().c_str());
    return written > 0 ? 0 : 1;
}

// Byte 0 is the name's length; the name, then the file.
int muteEditSeeds(const std::filesystem::path& dir) {
    // The literal in "böb" is split because a hex escape takes in as many hex digits as follow,
    // and the last b is one. "Ann" and "ANN" differ by case alone, to reach the case folding.
    const std::string names[] = {"Ann", "ANN", "Zo\xC3\xAB", "New Name", "b\xC3\xB6" "b", "x"};
    int written = 0;
    int index = 0;
    for (const std::string& name : names) {
        for (const std::string& file : settingsFiles()) {
            // The length counts UTF-8 bytes, not characters: "Zoë" gives 4. It has to fit one
            // byte, so a name here may be at most 255 bytes long. Six names over seven files make
            // 42 seeds, with edit-7 the first for "ANN".
            std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(name.size())};
            bytes.insert(bytes.end(), name.begin(), name.end());
            bytes.insert(bytes.end(), file.begin(), file.end());
            written += write(dir / ("edit-" + std::to_string(index++)), bytes) ? 1 : 0;
        }
    }
    std::printf("%d seeds in %s\n", written, dir.string().c_str());
    return written > 0 ? 0 : 1;
}

}  // namespace

// Exits with 2 for wrong usage or an unknown target, and with 1 when the directory cannot be made
// or no seed was written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s dispatcher|console|stanza|settings|mute_edit DIR\n", argv[0]);
        return 2;
    }
    const std::string_view target = argv[1];
    const std::filesystem::path dir = argv[2];
    std::error_code error;
    // A directory that is already there is not an error, though the call then returns false, so
    // the error code is what gets tested. This runs before the target is looked at, so a mistyped
    // target still leaves the directory made.
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", dir.string().c_str(), error.message().c_str());
        return 1;
    }
    if (target == "dispatcher") return dispatcherSeeds(dir);
    if (target == "console") return consoleSeeds(dir);
    if (target == "stanza") return stanzaSeeds(dir);
    if (target == "settings") return settingsSeeds(dir);
    if (target == "mute_edit") return muteEditSeeds(dir);
    std::fprintf(stderr, "unknown fuzz target %s\n", argv[1]);
    return 2;
}
