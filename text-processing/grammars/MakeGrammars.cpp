// textnorm-make-grammars OUTDIR: builds the library's sixteen spoken-form grammars, writes each
// gzipped as OUTDIR/<name>.gz (the gzip header naming "<name>") and OUTDIR/EmbeddedGrammars.cpp,
// which holds their bytes as constant arrays for the library.
//
// English: classify splits the text at runs of ASCII white space; a run of 1 to 6 digits without
// a leading zero (or "0") is a cardinal, with trailing . , ; : ! ? as one name token each, and
// any other run is a name. Verbalize reads one token as the driver serialises it and writes a
// name unchanged and a cardinal from 0 to 999,999 in words. The post-processing grammar and all
// grammars of the other six languages accept nothing.

#include <zlib.h>

#include <fst/arcsort.h>
#include <fst/vector-fst.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tn/en/NumberWords.hpp"

namespace {

using Fst = ::fst::StdVectorFst;
using StateId = ::fst::StdArc::StateId;
using Weight = ::fst::TropicalWeight;

constexpr int kEpsilon = 0;

int byte_label(char c) { return static_cast<unsigned char>(c); }

bool ascii_white_space(int byte) { return byte == ' ' || (byte >= 9 && byte <= 13); }

class Builder {
public:
    StateId state() { return fst_.AddState(); }
    void start(StateId s) { fst_.SetStart(s); }
    void final(StateId s) { fst_.SetFinal(s, Weight::One()); }
    void arc(StateId from, int in, int out, StateId to, float weight = 0.0F) {
        fst_.AddArc(from, ::fst::StdArc(in, out, Weight(weight), to));
    }

    /// Reads `text` (writing nothing) from `from`; returns the state after it.
    StateId read(StateId from, std::string_view text) {
        for (const char c : text) {
            const StateId next = state();
            arc(from, byte_label(c), kEpsilon, next);
            from = next;
        }
        return from;
    }

    /// Writes `text` (reading nothing) from `from` to `to`; the first arc carries `weight`.
    void write(StateId from, std::string_view text, StateId to, float weight = 0.0F) {
        if (text.empty()) {
            arc(from, kEpsilon, kEpsilon, to, weight);
            return;
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            const StateId next = i + 1 == text.size() ? to : state();
            arc(from, kEpsilon, byte_label(text[i]), next, i == 0 ? weight : 0.0F);
            from = next;
        }
    }

    /// Reads one of the pairs' first texts from `from` and writes its second, ending at `to`.
    /// The inputs share their prefixes, so a text is read along one path.
    void pairs(StateId from, const std::vector<std::pair<std::string, std::string>>& table, StateId to) {
        std::map<std::string, StateId, std::less<>> trie{{"", from}};
        for (const auto& [in, out] : table) {
            StateId at = from;
            for (std::size_t i = 1; i <= in.size(); ++i) {
                const auto found = trie.find(std::string_view(in).substr(0, i));
                if (found != trie.end()) {
                    at = found->second;
                    continue;
                }
                const StateId next = state();
                arc(at, byte_label(in[i - 1]), kEpsilon, next);
                trie.emplace(in.substr(0, i), next);
                at = next;
            }
            write(at, out, to);
        }
    }

    Fst take() { return std::move(fst_); }

private:
    Fst fst_;
};

/// A grammar that accepts no text: a start state and nothing final.
Fst rejecting() {
    Builder b;
    b.start(b.state());
    return b.take();
}

void token_end(Builder& b, StateId end, StateId next_token, StateId trailing) {
    for (int c = 1; c < 256; ++c) {
        if (!ascii_white_space(c)) continue;
        b.arc(end, c, byte_label(' '), next_token);
        b.arc(end, c, kEpsilon, trailing);
    }
    b.final(end);
}

Fst english_classify() {
    Builder b;
    const StateId start = b.state();
    b.start(start);
    const StateId trailing = b.state();
    b.final(trailing);
    for (int c = 1; c < 256; ++c) {
        if (!ascii_white_space(c)) continue;
        b.arc(start, c, kEpsilon, start);  // white space before a token is dropped
        b.arc(trailing, c, kEpsilon, trailing);
    }

    // Each token's opening is written after its first byte is read, so that composition
    // follows only the openings the text can continue.
    const auto open = [&b, start](int first, std::string_view opening, StateId to, float weight) {
        const StateId read = b.state();
        b.arc(start, first, kEpsilon, read, weight);
        b.write(read, std::string(opening) + static_cast<char>(first), to);
    };

    // A name: the whole run, unchanged.
    const StateId name = b.state();
    const StateId nameEnd = b.state();
    for (int c = 1; c < 256; ++c) {
        if (ascii_white_space(c)) continue;
        open(c, "tokens { name: \"", name, 1.0F);
        b.arc(name, c, c, name);
    }
    b.write(name, "\" }", nameEnd);
    token_end(b, nameEnd, start, trailing);

    // A cardinal, cheaper than reading the same digits as a name.
    const StateId cardinalEnd = b.state();
    const StateId zero = b.state();
    open('0', "tokens { cardinal { integer: \"", zero, 0.5F);
    b.write(zero, "\" } }", cardinalEnd);
    StateId digits = b.state();
    for (int c = '1'; c <= '9'; ++c) open(c, "tokens { cardinal { integer: \"", digits, 0.5F);
    b.write(digits, "\" } }", cardinalEnd);
    for (int count = 2; count <= 6; ++count) {
        const StateId next = b.state();
        for (int c = '0'; c <= '9'; ++c) b.arc(digits, c, c, next);
        b.write(next, "\" } }", cardinalEnd);
        digits = next;
    }
    for (const char mark : std::string_view(".,;:!?")) {
        const StateId read = b.state();
        b.arc(cardinalEnd, byte_label(mark), kEpsilon, read, 0.1F);
        b.write(read, std::string(" tokens { name: \"") + mark + "\" }", cardinalEnd);
    }
    token_end(b, cardinalEnd, start, trailing);
    return b.take();
}

Fst english_verbalize() {
    Builder b;
    const StateId start = b.state();
    b.start(start);
    // Both kinds of token begin " tokens { ": one path reads it.
    const StateId token = b.read(start, " tokens { ");
    const StateId nameStart = b.read(token, "name: \"");
    const StateId name = b.state();
    for (int c = 1; c < 256; ++c) {
        b.arc(nameStart, c, c, name);
        b.arc(name, c, c, name);
    }
    b.final(b.read(name, "\"  } "));

    const StateId number = b.read(token, " cardinal { integer: \"");
    const StateId numberEnd = b.state();
    std::vector<std::pair<std::string, std::string>> chunks;      // "1" … "999"
    std::vector<std::pair<std::string, std::string>> lowChunks;   // "000" … "999", spaced
    for (std::uint32_t n = 0; n < 1000; ++n) {
        const std::string words = textnorm::tn::en::chunk_to_words(n);
        if (n > 0) chunks.emplace_back(std::to_string(n), words);
        char digits[4];
        std::snprintf(digits, sizeof digits, "%03u", n);
        lowChunks.emplace_back(digits, n == 0 ? std::string() : " " + words);
    }
    b.pairs(number, {{"0", "zero"}}, numberEnd);
    b.pairs(number, chunks, numberEnd);
    const StateId thousands = b.state();
    const StateId afterThousand = b.state();
    b.pairs(number, chunks, thousands);
    b.write(thousands, " thousand", afterThousand);
    b.pairs(afterThousand, lowChunks, numberEnd);
    b.final(b.read(numberEnd, "\"  }  } "));
    return b.take();
}

/// The grammar's bytes, its arcs sorted by input label: composition then looks each byte of the
/// text up instead of trying every arc of a state.
std::string serialised(Fst fst, const std::string& name) {
    ::fst::ArcSort(&fst, ::fst::ILabelCompare<::fst::StdArc>());
    std::ostringstream out;
    if (!fst.Write(out, ::fst::FstWriteOptions(name))) {
        std::cerr << "textnorm-make-grammars: cannot serialise " << name << "\n";
        std::exit(1);
    }
    return out.str();
}

std::string gzipped(const std::string& content, const std::string& name) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) std::exit(1);
    gz_header header{};
    std::string fileName = name;
    header.name = reinterpret_cast<Bytef*>(fileName.data());
    header.os = 3;  // Unix; no time stamp, so the bytes do not change from build to build
    if (deflateSetHeader(&stream, &header) != Z_OK) std::exit(1);
    std::string out(deflateBound(&stream, content.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        std::cerr << "textnorm-make-grammars: cannot compress " << name << "\n";
        std::exit(1);
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::cerr << "textnorm-make-grammars: cannot write " << path << "\n";
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: textnorm-make-grammars OUTDIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<std::pair<std::string, Fst>> grammars = [] {
        std::vector<std::pair<std::string, Fst>> list;
        for (const char* language : {"de", "en", "es", "fr", "hi", "ja", "zh"}) {
            const std::string code = language;
            list.emplace_back(code + "_classify", code == "en" ? english_classify() : rejecting());
            if (code == "en" || code == "hi") list.emplace_back(code + "_postprocess", rejecting());
            list.emplace_back(code + "_verbalize", code == "en" ? english_verbalize() : rejecting());
        }
        return list;
    }();

    std::ostringstream source;
    source << "// Written by textnorm-make-grammars: the sixteen spoken-form grammars, gzipped.\n\n"
              "#include \"fst/Grammar.hpp\"\n\nnamespace textnorm::fst::embedded {\n";
    for (auto& [id, fst] : grammars) {
        const std::string name = id + ".fst";
        const std::string bytes = gzipped(serialised(std::move(fst), name), name);
        write_file(dir + "/" + name + ".gz", bytes);
        source << "\nnamespace {\nconstexpr unsigned char " << id << "_bytes[] = {";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            source << (i % 20 == 0 ? "\n    " : " ") << static_cast<unsigned>(static_cast<unsigned char>(bytes[i]))
                   << ',';
        }
        source << "\n};\n}  // namespace\nextern const EmbeddedGrammar " << id << ";\nconst EmbeddedGrammar " << id
               << "{\"" << name << "\", " << id << "_bytes, sizeof " << id << "_bytes};\n";
    }
    source << "\n}  // namespace textnorm::fst::embedded\n";
    write_file(dir + "/EmbeddedGrammars.cpp", source.str());
    return 0;
}
