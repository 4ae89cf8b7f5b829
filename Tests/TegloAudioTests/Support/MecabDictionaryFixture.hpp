#pragma once
// Writes small dictionaries in the compiled MeCab layout (little-endian) for the Japanese tests:
// lexicons with a double array built from their keys, character categories and cost matrices.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace teglo::testing {

inline void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void put16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

/// A lexicon header with the given counts and section sizes, followed by zero sections.
inline std::string lexiconBytes(std::uint32_t left, std::uint32_t right, std::uint32_t d = 8, std::uint32_t t = 16,
                                std::uint32_t f = 1, std::uint32_t tokens = 1) {
    std::string b(72 + d + t + f, '\0');
    put32(b, 0, 0xDEADBEEF);  // the magic word is never read
    put32(b, 4, 102);
    put32(b, 12, tokens);
    put32(b, 16, left);
    put32(b, 20, right);
    put32(b, 24, d);
    put32(b, 28, t);
    put32(b, 32, f);
    return b;
}

struct FixtureToken {
    std::uint16_t left = 0;
    std::uint16_t right = 0;
    std::int16_t cost = 0;
    std::string feature;
};

/// A lexicon whose keys (in any byte order) carry their tokens in the given order.
inline std::string lexiconWith(const std::map<std::string, std::vector<FixtureToken>>& keys, std::uint32_t left,
                               std::uint32_t right) {
    struct State {
        std::map<unsigned char, std::size_t> children;
        std::optional<std::uint32_t> value;
    };
    std::vector<State> states(1);
    std::vector<FixtureToken> tokens;
    for (const auto& [key, list] : keys) {
        std::size_t s = 0;
        for (const char c : key) {
            const auto byte = static_cast<unsigned char>(c);
            if (!states[s].children.contains(byte)) {
                states[s].children[byte] = states.size();
                states.emplace_back();
            }
            s = states[s].children[byte];
        }
        states[s].value = static_cast<std::uint32_t>(tokens.size() << 8 | list.size());
        tokens.insert(tokens.end(), list.begin(), list.end());
    }
    std::vector<std::pair<std::int32_t, std::uint32_t>> units(1);
    std::set<std::size_t> used{0};
    const std::function<std::size_t(std::size_t)> place = [&](std::size_t s) {
        std::size_t n = 1;
        const auto fits = [&](std::size_t at) {
            if (used.contains(at)) return false;
            for (const auto& [c, child] : states[s].children) {
                if (used.contains(at + c + 1)) return false;
            }
            return true;
        };
        while (!fits(n)) ++n;
        used.insert(n);
        for (const auto& [c, child] : states[s].children) used.insert(n + c + 1);
        if (units.size() <= n + 257) units.resize(n + 258);
        if (states[s].value) units[n] = {-static_cast<std::int32_t>(*states[s].value) - 1, static_cast<std::uint32_t>(n)};
        for (const auto& [c, child] : states[s].children) {
            const std::size_t next = place(child);
            units[n + c + 1] = {static_cast<std::int32_t>(next), static_cast<std::uint32_t>(n)};
        }
        return n;
    };
    units[0].first = static_cast<std::int32_t>(place(0));
    std::string features;
    std::vector<std::uint32_t> offsets;
    for (const FixtureToken& t : tokens) {
        offsets.push_back(static_cast<std::uint32_t>(features.size()));
        features += t.feature + '\0';
    }
    const auto d = static_cast<std::uint32_t>(8 * units.size());
    const auto tSize = static_cast<std::uint32_t>(16 * tokens.size());
    std::string b = lexiconBytes(left, right, d, tSize, static_cast<std::uint32_t>(features.size()),
                                 static_cast<std::uint32_t>(tokens.size()));
    for (std::size_t i = 0; i < units.size(); ++i) {
        put32(b, 72 + 8 * i, static_cast<std::uint32_t>(units[i].first));
        put32(b, 72 + 8 * i + 4, units[i].second);
    }
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const std::size_t at = 72 + d + 16 * k;
        put16(b, at, tokens[k].left);
        put16(b, at + 2, tokens[k].right);
        put16(b, at + 6, static_cast<std::uint16_t>(tokens[k].cost));
        put32(b, at + 8, offsets[k]);
    }
    b.replace(72 + d + tSize, features.size(), features);
    return b;
}

/// A category word: categories, default category, length, group, invoke.
inline std::uint32_t categoryWord(std::uint32_t categories, std::uint32_t defaultCategory, std::uint32_t length = 0,
                                  bool group = false, bool invoke = false) {
    return categories | defaultCategory << 18 | length << 26 | (group ? 1u : 0u) << 30 | (invoke ? 1u : 0u) << 31;
}

/// "char.bin" with the names and the category words of some scalars (all others 0).
inline std::string charBytesWith(const std::vector<std::string>& names, const std::map<char32_t, std::uint32_t>& words) {
    std::string b(32 * names.size() + 262144, '\0');
    put32(b, 0, static_cast<std::uint32_t>(names.size()));
    for (std::size_t k = 0; k < names.size(); ++k) b.replace(4 + 32 * k, names[k].size(), names[k]);
    for (const auto& [scalar, word] : words) put32(b, 4 + 32 * names.size() + 4 * scalar, word);
    return b;
}

/// "matrix.bin" of L × R costs, cost(r, l) at 4 + 2·(r + L·l).
inline std::string matrixWith(std::uint16_t l, std::uint16_t r, const std::function<std::int16_t(int, int)>& cost) {
    std::string b(4 + 2u * l * r, '\0');
    put16(b, 0, l);
    put16(b, 2, r);
    for (int lid = 0; lid < r; ++lid) {
        for (int rid = 0; rid < l; ++rid) {
            put16(b, 4 + 2 * static_cast<std::size_t>(rid + l * lid), static_cast<std::uint16_t>(cost(rid, lid)));
        }
    }
    return b;
}

}  // namespace teglo::testing
