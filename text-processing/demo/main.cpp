// textnorm-demo: prints, for each line of standard input, the result of one function of the
// library. Flags: --itn, --itn-sentence, --tn, --tn-sentence, --tn-fst LANG; --rule
// "spoken=written" (repeatable) adds a user rule before the first line is read.

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "textnorm.h"

namespace {

enum class Mode { none, itn, itnSentence, tn, tnSentence, tnFst };

constexpr const char* usageLine =
    "usage: textnorm-demo (--itn | --itn-sentence | --tn | --tn-sentence | --tn-fst LANG) [--rule SPOKEN=WRITTEN ...]\n";

int usage() {
    std::cerr << usageLine;
    return 2;
}

int help() {
    std::cout << "textnorm-demo: prints, for each line of standard input, the result of one function of the\n"
                 "text normalisation library.\n\n"
              << usageLine
              << "  --itn, --itn-sentence   the written form of spoken text\n"
                 "  --tn, --tn-sentence     the spoken form of written text\n"
                 "  --tn-fst LANG           the spoken form by the finite-state grammars of one language\n"
                 "  --rule SPOKEN=WRITTEN   a rule of your own, added before the first line is read\n"
                 "  --help                  print this text and exit\n";
    return 0;
}

char* run(Mode mode, const std::string& line, const std::string& language) {
    switch (mode) {
        case Mode::itn: return textnorm_normalize(line.c_str());
        case Mode::itnSentence: return textnorm_normalize_sentence(line.c_str());
        case Mode::tn: return textnorm_tn_normalize(line.c_str());
        case Mode::tnSentence: return textnorm_tn_normalize_sentence(line.c_str());
        case Mode::tnFst: return textnorm_tn_fst(line.c_str(), language.c_str());
        case Mode::none: break;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    Mode mode = Mode::none;
    std::string language;
    std::vector<std::pair<std::string, std::string>> rules;
    const auto setMode = [&](Mode m) {
        if (mode != Mode::none) return false;
        mode = m;
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        bool ok = true;
        if (arg == "--help" || arg == "-h") return help();
        if (arg == "--itn") ok = setMode(Mode::itn);
        else if (arg == "--itn-sentence") ok = setMode(Mode::itnSentence);
        else if (arg == "--tn") ok = setMode(Mode::tn);
        else if (arg == "--tn-sentence") ok = setMode(Mode::tnSentence);
        else if (arg == "--tn-fst" && i + 1 < argc) {
            ok = setMode(Mode::tnFst);
            language = argv[++i];
        } else if (arg == "--rule" && i + 1 < argc) {
            const std::string rule = argv[++i];
            const auto equals = rule.find('=');
            if (equals == std::string::npos) {
                std::cerr << "textnorm-demo: a rule is SPOKEN=WRITTEN, not \"" << rule << "\"\n";
                return 2;
            }
            rules.emplace_back(rule.substr(0, equals), rule.substr(equals + 1));
        } else {
            ok = false;
        }
        if (!ok) return usage();
    }
    if (mode == Mode::none) return usage();
    // An empty text is valid UTF-8, so only an unknown code makes the grammar-based form refuse it.
    if (mode == Mode::tnFst) {
        char* probe = textnorm_tn_fst("", language.c_str());
        if (probe == nullptr) {
            std::cerr << "textnorm-demo: unknown language \"" << language << "\"\n";
            return 2;
        }
        textnorm_free_string(probe);
    }

    for (const auto& [spoken, written] : rules) textnorm_add_rule(spoken.c_str(), written.c_str());

    std::string line;
    std::size_t number = 0;
    int status = 0;
    while (std::getline(std::cin, line)) {
        ++number;
        // The library reads a text up to its first NUL: a line holding one would be cut short.
        char* result = line.find('\0') == std::string::npos ? run(mode, line, language) : nullptr;
        if (result == nullptr) {
            // Invalid UTF-8 or a line holding a NUL byte.
            std::cerr << "textnorm-demo: line " << number << ": no result\n";
            std::cout << '\n';
            status = 1;
            continue;
        }
        std::cout << result << '\n';
        textnorm_free_string(result);
    }
    return status;
}
