// The record of redactions: ordinary and secret-bearing lines of the kinds people write (forms,
// tickets, travel and bank mail, settings and code, chat), each with what the redactor leaves.
// Any change to what a line becomes fails the test until the record is written again
// (scripts/redaction-record), so a change's diff of the record is the list of lines it moved.
//
// The record, Tests/Fixtures/redaction/record.tsv: one text a line, a tab, what the redactor
// leaves ("=" where the text comes back unchanged, "failed" where it cannot redact). In both,
// "\n", "\r", "\v", "\f", "\t" and "\\" stand for a line feed, a carriage return, a vertical tab, a form
// feed, a tab and a backslash. Lines starting with "#" are comments; a line without a tab is a
// text whose result is still to be written.

#include "DaxelCore/Privacy/CredentialRedactor.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace daxel {
namespace {

std::string unescaped(const std::string& field) {
    std::string out;
    for (std::size_t k = 0; k < field.size(); ++k) {
        if (field[k] != '\\' || k + 1 == field.size()) {
            out += field[k];
            continue;
        }
        const char next = field[++k];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 'v' ? '\v' : next == 'f' ? '\f' : next == 't' ? '\t' : next;
    }
    return out;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\v') {
            out += "\\v";
        } else if (c == '\f') {
            out += "\\f";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

/// What the record says a text becomes.
std::string recorded(const std::string& text, const RedactionResult& result) { return result.text == text ? "=" : escaped(result.text); }

struct RecordLine {
    std::string line;
    /// Empty for a comment or a blank line.
    std::string input;
    bool hasResult = false;
    std::string result;
};

std::vector<RecordLine> readRecord(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<RecordLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        RecordLine entry{line, "", false, ""};
        if (!line.empty() && line[0] != '#') {
            const std::size_t tab = line.find('\t');
            entry.input = line.substr(0, tab);
            if (tab != std::string::npos) {
                entry.hasResult = true;
                entry.result = line.substr(tab + 1);
            }
        }
        lines.push_back(std::move(entry));
    }
    return lines;
}

TEST(RedactionRecord, EveryLineOfTheRecordIsRedactedAsRecordedOnBothRoads) {
    const std::filesystem::path path = std::filesystem::path(DAXEL_FIXTURES_DIR) / "redaction" / "record.tsv";
    std::vector<RecordLine> lines = readRecord(path);
    ASSERT_FALSE(lines.empty()) << path;
    const CredentialRedactor& redactor = CredentialRedactor::shared();
    const bool writing = std::getenv("DAXEL_WRITE_REDACTION_RECORD") != nullptr;

    std::string written;
    std::size_t texts = 0;
    for (RecordLine& entry : lines) {
        if (entry.input.empty()) {
            written += entry.line + '\n';
            continue;
        }
        ++texts;
        const std::string text = unescaped(entry.input);
        std::string got;
        try {
            const RedactionResult gated = redactor.redact(text);
            got = recorded(text, gated);
            // Both roads give one answer for every text of the record.
            EXPECT_EQ(redactor.redactPlain(text), gated) << entry.input;
        } catch (const RedactionError&) {
            got = "failed";
        }
        written += entry.input + '\t' + got + '\n';
        if (writing) continue;
        EXPECT_TRUE(entry.hasResult) << "no result recorded yet: " << entry.input;
        if (entry.hasResult) {
            EXPECT_EQ(got, entry.result) << entry.input;
        }
    }
    EXPECT_GE(texts, 300u);

    if (writing) {
        std::ofstream(path) << written;
        GTEST_SKIP() << "wrote " << path;
    }
}

}  // namespace
}  // namespace daxel
