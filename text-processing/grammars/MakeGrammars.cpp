// textnorm-make-grammars OUTDIR TABLES: builds the library's sixteen spoken-form grammars from
// the per-language definitions (<lang>/Classify.cpp, <lang>/Verbalize.cpp, <lang>/Post.cpp)
// and the tables under TABLES (text-processing/grammars), writes each gzipped as
// OUTDIR/<name>.gz (the gzip header naming "<name>") and OUTDIR/EmbeddedGrammars.cpp, which
// holds their bytes as constant arrays for the library.

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Languages.hpp"

namespace textnorm::grammars {

Rule rejecting() { return Rule(); }

}  // namespace textnorm::grammars

namespace {

namespace g = textnorm::grammars;
using Fst = g::Fst;

/// The grammar's bytes, its arcs sorted by input label: composition then looks each byte of the
/// text up instead of trying every arc of a state.
std::string serialised(const Fst& fst, const std::string& name) {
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
    if (argc != 3) {
        std::cerr << "usage: textnorm-make-grammars OUTDIR TABLES\n";
        return 2;
    }
    const std::string dir = argv[1];
    g::set_table_root(argv[2]);
    struct Grammar {
        const char* id;
        std::function<g::Rule()> build;
    };
    // In the order of their file names.
    const std::vector<Grammar> grammars = {
        {"de_classify", g::de::classify},   {"de_verbalize", g::de::verbalize},
        {"en_classify", g::en::classify},   {"en_postprocess", g::en::post},
        {"en_verbalize", g::en::verbalize}, {"es_classify", g::es::classify},
        {"es_verbalize", g::es::verbalize}, {"fr_classify", g::fr::classify},
        {"fr_verbalize", g::fr::verbalize}, {"hi_classify", g::hi::classify},
        {"hi_postprocess", g::hi::post},    {"hi_verbalize", g::hi::verbalize},
        {"ja_classify", g::ja::classify},   {"ja_verbalize", g::ja::verbalize},
        {"zh_classify", g::zh::classify},   {"zh_verbalize", g::zh::verbalize},
    };

    std::ostringstream source;
    source << "// Written by textnorm-make-grammars: the sixteen spoken-form grammars, gzipped.\n\n"
              "#include \"fst/Grammar.hpp\"\n\nnamespace textnorm::fst::embedded {\n";
    for (const Grammar& grammar : grammars) {
        const std::string id = grammar.id;
        const std::string name = id + ".fst";
        const std::string bytes = gzipped(serialised(g::finished(grammar.build()), name), name);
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
