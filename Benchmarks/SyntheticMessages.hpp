#pragma once
// Synthetic chat messages for the voice benchmarks: words drawn from a small informal vocabulary
// with some punctuation, emoji and line breaks.

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace daxel::benchmarks {

inline const std::vector<std::string> kVocabulary = {
    "hey",   "so",    "i",      "think", "we",    "should", "move",  "the",    "meeting", "to",    "thursday",
    "lol",   "ok",    "sounds", "good",  "can't", "wait",   "see",   "you",    "soon",    "thanks", "yaar",
    "kal",   "milte", "budget", "draft", "slides", "call",  "me",    "later",  "dont",    "worry", "about",
    "it",    "really", "nice",  "idea",  "tbh",   "maybe",  "next",  "week",   "works",   "for",   "anna",
};

/// Words drawn from the vocabulary with some punctuation, emoji and line breaks, up to about
/// `characters` characters.
inline std::string message(std::mt19937& random, std::size_t characters) {
    std::uniform_int_distribution<std::size_t> pick(0, kVocabulary.size() - 1), mark(0, 19);
    std::string out;
    while (out.size() < characters) {
        if (!out.empty()) out += ' ';
        out += kVocabulary[pick(random)];
        switch (mark(random)) {
            case 0: out += ','; break;
            case 1: out += '!'; break;
            case 2: out += '?'; break;
            case 3: out += "..."; break;
            case 4: out += " \U0001F44D"; break;
            case 5: out += ".\n"; break;
            default: break;
        }
    }
    out.resize(characters);
    while (!out.empty() && static_cast<unsigned char>(out.back()) >= 0x80) out.pop_back();  // whole characters only
    return out;
}

}  // namespace daxel::benchmarks
