// The record of readings: running sentences of every language the library reads, each with what
// every reader of that language makes of it now. The sentences are in
// Tests/Fixtures/textnorm/readings/<set>.txt and the readings in <set>.record.tsv beside them.
// Any reading that moves fails this test until the record is written again
// (scripts/textnorm-readings, which runs this test with DAXEL_WRITE_GOLDENS=1), so a change shows
// every reading it moved, and its author says in the change's note which and why.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TextNormTesting.hpp"

namespace {

using textnorm::testing::taken;

struct Reader {
    const char* name;
    std::function<char*(const char*)> read;
};

struct RecordSet {
    const char* name;
    std::vector<Reader> readers;
};

Reader fst(const char* language) {
    static const std::map<std::string, std::string> names = {
        {"en", "tn_fst en"}, {"de", "tn_fst de"}, {"es", "tn_fst es"}, {"fr", "tn_fst fr"},
        {"zh", "tn_fst zh"}, {"ja", "tn_fst ja"}, {"hi", "tn_fst hi"}};
    return {names.at(language).c_str(), [language](const char* text) { return textnorm_tn_fst(text, language); }};
}

const std::vector<RecordSet>& recordSets() {
    static const std::vector<RecordSet> sets = {
        {"en-written", {fst("en"), {"tn_normalize_sentence", textnorm_tn_normalize_sentence}}},
        {"de-written", {fst("de")}},
        {"es-written", {fst("es")}},
        {"fr-written", {fst("fr")}},
        {"zh-written", {fst("zh")}},
        {"ja-written", {fst("ja")}},
        {"hi-written", {fst("hi")}},
        {"en-spoken", {{"normalize", textnorm_normalize}, {"normalize_sentence", textnorm_normalize_sentence}}},
    };
    return sets;
}

std::filesystem::path folder() { return std::filesystem::path(DAXEL_FIXTURES_DIR) / "textnorm" / "readings"; }

/// The sentence files write a tab "\t", a line feed "\n", a backslash "\\" and any other
/// character "\uXXXX"; the record writes them the same way, and the white space that cannot be
/// seen (no-break spaces) as "\uXXXX" too.
std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        if (next == 't') out += '\t';
        else if (next == 'n') out += '\n';
        else if (next == 'u' && i + 4 < text.size()) {
            const unsigned long code = std::stoul(text.substr(i + 1, 4), nullptr, 16);
            i += 4;
            if (code < 0x80) out += static_cast<char>(code);
            else if (code < 0x800) {
                out += static_cast<char>(0xC0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (code >> 12));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
        } else out += next;
    }
    return out;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (text.compare(i, 2, "\xC2\xA0") == 0) out += "\\u00A0", ++i;
        else if (text.compare(i, 3, "\xE2\x80\xAF") == 0) out += "\\u202F", i += 2;
        else if (text.compare(i, 3, "\xE2\x80\x87") == 0) out += "\\u2007", i += 2;
        else out += c;
    }
    return out;
}

std::vector<std::string> sentences(const std::string& set) {
    std::ifstream file(folder() / (set + ".txt"));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        lines.push_back(unescaped(line));
    }
    return lines;
}

/// Every reader's reading of every sentence, read on a few threads (the library may be called
/// from any thread).
std::vector<std::vector<std::string>> readings(const RecordSet& set, const std::vector<std::string>& texts) {
    std::vector<std::vector<std::string>> out(texts.size(), std::vector<std::string>(set.readers.size()));
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < texts.size(); i = next++) {
            for (std::size_t r = 0; r < set.readers.size(); ++r) {
                out[i][r] = taken(set.readers[r].read(texts[i].c_str())).value_or("<null>");
            }
        }
    };
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < count; ++t) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
    return out;
}

std::string recordText(const RecordSet& set, const std::vector<std::string>& texts,
                       const std::vector<std::vector<std::string>>& read) {
    std::ostringstream out;
    out << "# The record of readings of " << set.name << ".txt, written by scripts/textnorm-readings: the sentence";
    for (const Reader& reader : set.readers) out << ", a tab, its reading by " << reader.name;
    out << ".\n";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        out << escaped(texts[i]);
        for (const std::string& reading : read[i]) out << '\t' << escaped(reading);
        out << '\n';
    }
    return out.str();
}

/// The record as written: sentence → its readings, in the readers' order.
std::map<std::string, std::vector<std::string>> recorded(const std::string& set) {
    std::ifstream file(folder() / (set + ".record.tsv"));
    std::map<std::string, std::vector<std::string>> rows;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            fields.push_back(unescaped(line.substr(start, tab - start)));
            start = tab + 1;
        }
        fields.push_back(unescaped(line.substr(start)));
        const std::string sentence = fields.front();
        rows[sentence] = std::vector<std::string>(fields.begin() + 1, fields.end());
    }
    return rows;
}

TEST(RecordOfReadings, EveryReadingOfEveryLanguageIsTheOneRecorded) {
    const char* write = std::getenv("DAXEL_WRITE_GOLDENS");
    const bool writing = write != nullptr && std::string(write) == "1";
    std::size_t compared = 0;
    for (const RecordSet& set : recordSets()) {
        const std::vector<std::string> texts = sentences(set.name);
        ASSERT_FALSE(texts.empty()) << "no sentences in " << (folder() / (std::string(set.name) + ".txt"));
        const auto read = readings(set, texts);
        if (writing) {
            std::ofstream(folder() / (std::string(set.name) + ".record.tsv"), std::ios::trunc)
                << recordText(set, texts, read);
            continue;
        }
        const auto rows = recorded(set.name);
        std::size_t moved = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto row = rows.find(texts[i]);
            if (row == rows.end()) {
                ADD_FAILURE() << set.name << ": not in the record: " << escaped(texts[i]);
                continue;
            }
            for (std::size_t r = 0; r < set.readers.size(); ++r) {
                ++compared;
                const std::string was = r < row->second.size() ? row->second[r] : "<none>";
                if (was == read[i][r]) continue;
                ++moved;
                ADD_FAILURE() << set.name << " (" << set.readers[r].name << "): " << escaped(texts[i])
                              << "\n  recorded: " << escaped(was) << "\n  now:      " << escaped(read[i][r]);
            }
        }
        EXPECT_EQ(rows.size(), std::set<std::string>(texts.begin(), texts.end()).size())
            << set.name << ": the record holds sentences the list no longer has";
        EXPECT_EQ(moved, 0u) << set.name << ": readings moved; if each is meant, write the record again with "
                             << "scripts/textnorm-readings and list them in the change's note";
    }
    if (!writing) { EXPECT_GT(compared, 0u); }
}

}  // namespace
