// The redactor over a file of texts, for comparing two builds (see README.md).
//
//   driver [-j N] <texts> <out> [<texts> <out> ...]
//
// <texts>: one text a line, up to the first tab (what follows a tab is the generator's and is
// ignored). Escapes: \n \r \t \\, \xHH (one byte, so a line may hold bytes that are no UTF-8)
// and \uXXXX (a code point written as UTF-8; a lone surrogate as its three bytes).
// <out>: one line per text, five fields apart by tabs, each escaped the same way:
//   gated text, gated count and kinds, plain text, plain count and kinds, second call's text
// where "plain" is redactPlain and "second" the gated road over the gated text. The plain
// fields are both "=" where the plain result equals the gated one, the second "=" where the
// second call leaves the gated text as it is. A call that throws gives "\!failed" (cannot
// redact) or "\!error" (anything else); the escaper never writes "\!" for a text.
//
// With -j N the texts go to N forked processes in blocks, after the shared redactor is made,
// and the parent writes their outputs in order. Several sets are taken one after another by the
// same redactor, each output's path written to stdout when that output is whole.

#include "DaxelCore/Privacy/CredentialRedactor.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Not Text::appendCodePoint: a "\uD800" of a set stands for a lone surrogate written as it is
// (ill-formed UTF-8 on purpose), which that one replaces.
void appendUTF8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

/// A hex number of `digits` digits at `at`, or -1.
long hexAt(std::string_view s, std::size_t at, std::size_t digits) {
    if (at + digits > s.size()) return -1;
    long value = 0;
    for (std::size_t k = 0; k < digits; ++k) {
        const int d = hexValue(s[at + k]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

std::string unescaped(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t k = 0; k < field.size(); ++k) {
        if (field[k] != '\\' || k + 1 == field.size()) {
            out += field[k];
            continue;
        }
        const char next = field[k + 1];
        if (next == 'x' && hexAt(field, k + 2, 2) >= 0) {
            out += static_cast<char>(hexAt(field, k + 2, 2));
            k += 3;
        } else if (next == 'u' && hexAt(field, k + 2, 4) >= 0) {
            appendUTF8(out, static_cast<unsigned>(hexAt(field, k + 2, 4)));
            k += 5;
        } else {
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
            ++k;
        }
    }
    return out;
}

/// The length of the well-formed UTF-8 sequence at `k` and its code point, or 0.
std::size_t sequenceAt(std::string_view s, std::size_t k, unsigned& cp) {
    const auto b = static_cast<unsigned char>(s[k]);
    std::size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (length == 0 || k + length > s.size()) return 0;
    cp = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(s[k + i]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

/// Characters that would hide in a terminal or break a line: written as \uXXXX.
bool writtenAsEscape(unsigned cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB);
}

std::string escaped(std::string_view text) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t k = 0; k < text.size();) {
        const auto c = static_cast<unsigned char>(text[k]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else if (c >= 0x80) {
            unsigned cp = 0;
            const std::size_t length = sequenceAt(text, k, cp);
            if (length == 0) {
                out += "\\x";
                out += digits[c >> 4];
                out += digits[c & 15];
            } else if (writtenAsEscape(cp)) {
                out += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4) out += digits[(cp >> shift) & 15];
                k += length;
                continue;
            } else {
                out.append(text.substr(k, length));
                k += length;
                continue;
            }
        } else {
            out += static_cast<char>(c);
        }
        ++k;
    }
    return out;
}

struct Outcome {
    bool ok = false;
    std::string failure;
    daxel::RedactionResult result;
};

template <class Call>
Outcome attempt(Call&& call) {
    Outcome outcome;
    try {
        outcome.result = call();
        outcome.ok = true;
    } catch (const daxel::RedactionError&) {
        outcome.failure = "\\!failed";
    } catch (...) {
        outcome.failure = "\\!error";
    }
    return outcome;
}

std::string textField(const Outcome& o) { return o.ok ? escaped(o.result.text) : o.failure; }

std::string metaField(const Outcome& o) {
    if (!o.ok) return o.failure;
    std::string out = std::to_string(o.result.count);
    char sep = ' ';
    for (const std::string& kind : o.result.kinds) {
        out += sep;
        out += escaped(kind);
        sep = ',';
    }
    return out;
}

std::string lineFor(const daxel::CredentialRedactor& redactor, const std::string& text) {
    const Outcome gated = attempt([&] { return redactor.redact(text); });
    const Outcome plain = attempt([&] { return redactor.redactPlain(text); });
    std::string line = textField(gated);
    line += '\t';
    line += metaField(gated);
    line += '\t';
    const bool same = gated.ok == plain.ok && (gated.ok ? gated.result == plain.result : gated.failure == plain.failure);
    if (same) {
        line += "=\t=";
    } else {
        line += textField(plain);
        line += '\t';
        line += metaField(plain);
    }
    line += '\t';
    if (!gated.ok) {
        line += "=";
    } else {
        const Outcome second = attempt([&] { return redactor.redact(gated.result.text); });
        line += second.ok && second.result.text == gated.result.text ? std::string("=") : textField(second);
    }
    return line;
}

std::vector<std::string> readTexts(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << path << "\n";
        std::exit(2);
    }
    std::vector<std::string> texts;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        texts.push_back(unescaped(std::string_view(line).substr(0, tab)));
    }
    return texts;
}

void writeRange(const daxel::CredentialRedactor& redactor, const std::vector<std::string>& texts, std::size_t from, std::size_t to,
                std::FILE* out) {
    for (std::size_t k = from; k < to; ++k) {
        const std::string line = lineFor(redactor, texts[k]);
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
    }
}

// One set through the redactor: its texts dealt to `jobs` forked children, their outputs joined in order.
bool runSet(const daxel::CredentialRedactor& redactor, const char* textsPath, const std::string& outPath, int jobs) {
    const std::vector<std::string> texts = readTexts(textsPath);
    if (jobs == 1) {
        std::FILE* out = std::fopen(outPath.c_str(), "wb");
        if (!out) return false;
        writeRange(redactor, texts, 0, texts.size(), out);
        return std::fclose(out) == 0;
    }

    // Blocks dealt to the children in turn, so a slow stretch of a set does not fall to one child.
    const std::size_t blockSize = std::clamp<std::size_t>(texts.size() / (static_cast<std::size_t>(jobs) * 8), 1, 2000);
    const std::size_t blocks = (texts.size() + blockSize - 1) / blockSize;
    std::vector<pid_t> children;
    for (int child = 0; child < jobs; ++child) {
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            for (std::size_t b = static_cast<std::size_t>(child); b < blocks; b += static_cast<std::size_t>(jobs)) {
                const std::string part = outPath + ".part" + std::to_string(b);
                std::FILE* out = std::fopen(part.c_str(), "wb");
                if (!out) _exit(2);
                writeRange(redactor, texts, b * blockSize, std::min(texts.size(), (b + 1) * blockSize), out);
                if (std::fclose(out) != 0) _exit(2);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    bool failed = false;
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        failed = failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    std::ofstream out(outPath, std::ios::binary);
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::string part = outPath + ".part" + std::to_string(b);
        {
            std::ifstream in(part, std::ios::binary);
            out << in.rdbuf();
        }
        std::remove(part.c_str());
    }
    out.close();
    return !failed && out;
}

}  // namespace

int main(int argc, char** argv) {
    int jobs = 1;
    std::vector<const char*> paths;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "-j") == 0 && k + 1 < argc) {
            jobs = std::max(1, std::atoi(argv[++k]));
        } else {
            paths.push_back(argv[k]);
        }
    }
    if (paths.empty() || paths.size() % 2 != 0) {
        std::cerr << "usage: driver [-j N] <texts> <out> [<texts> <out> ...]\n";
        return 2;
    }
    // Making the redactor costs seconds of one core (its scan is compiled): it is made once, before
    // any child is forked, so that every set and every child shares it.
    const daxel::CredentialRedactor& redactor = daxel::CredentialRedactor::shared();
    (void)redactor.redact("warm up");

    for (std::size_t k = 0; k < paths.size(); k += 2) {
        if (!runSet(redactor, paths[k], paths[k + 1], jobs)) return 1;
        // Each finished output is named on stdout, so a caller can take it on while the next set runs.
        std::cout << paths[k + 1] << std::endl;
    }
    return 0;
}
