#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TegloPlatform/Language/PerlLexicalTagger.hpp"
#include "TegloPlatform/Language/ScriptedLexicalTagger.hpp"

namespace teglo {
namespace {

using namespace std::chrono_literals;

TEST(LexicalTagger, PennTagsMapToFourClassesAndOther) {
    struct Case {
        const char* tag;
        LexicalClass lexicalClass;
    };
    const Case cases[] = {
        {"NN", LexicalClass::noun},      {"nns", LexicalClass::noun},      {"NNP", LexicalClass::noun},
        {"nnps", LexicalClass::noun},    {"VB", LexicalClass::verb},       {"vbd", LexicalClass::verb},
        {"VBP", LexicalClass::verb},     {"vbz", LexicalClass::verb},      {"JJ", LexicalClass::adjective},
        {"jjr", LexicalClass::adjective}, {"JJS", LexicalClass::adjective}, {"RB", LexicalClass::adverb},
        {"rbr", LexicalClass::adverb},   {"det", LexicalClass::other},     {"PRP", LexicalClass::other},
        {"rp", LexicalClass::other},     {"rrb", LexicalClass::other},     {"in", LexicalClass::other},
        {"N", LexicalClass::other},      {"", LexicalClass::other},
    };
    for (const auto& c : cases) EXPECT_EQ(lexicalClassOfPennTag(c.tag), c.lexicalClass) << c.tag;
}

TEST(ScriptedLexicalTagger, TagsTheWordUnitAtAnOffsetByItsText) {
    ScriptedLexicalTagger tagger("a dotted dot, here", {{"dot", LexicalClass::noun}, {"dotted", LexicalClass::adjective}});
    struct Case {
        std::size_t offset;
        LexicalClass lexicalClass;
    };
    const Case cases[] = {
        {0, LexicalClass::other},     {1, LexicalClass::none},  {2, LexicalClass::adjective},
        {5, LexicalClass::adjective}, {9, LexicalClass::noun},  {11, LexicalClass::noun},
        {12, LexicalClass::none},     {14, LexicalClass::other}, {18, LexicalClass::none},
    };
    for (const auto& c : cases) EXPECT_EQ(tagger.lexicalClass(c.offset), c.lexicalClass) << c.offset;
}

TEST(PerlLexicalTagger, AlignsTheTaggersWordsWithTheText) {
    using Tagged = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* text;
        Tagged tagged;
        std::vector<TaggedWord> words;
    };
    const Case cases[] = {
        {"I saw it.", {{"prp", "I"}, {"vbd", "saw"}, {"prp", "it"}, {"pp", "."}},
         {{0, 1, "prp", LexicalClass::other}, {2, 5, "vbd", LexicalClass::verb}, {6, 8, "prp", LexicalClass::other},
          {8, 9, "pp", LexicalClass::other}}},
        // Contractions come back split; quotes come back rewritten and are left out.
        {"Don't \"dash\"", {{"nnp", "Do"}, {"rb", "n't"}, {"ppl", "``"}, {"vb", "dash"}, {"ppr", "''"}},
         {{0, 2, "nnp", LexicalClass::noun}, {2, 5, "rb", LexicalClass::adverb}, {7, 11, "vb", LexicalClass::verb}}},
        // A word the tagger wrote differently passes over one word of the text.
        {"a big cat", {{"det", "a"}, {"jj", "bug"}, {"nn", "cat"}},
         {{0, 1, "det", LexicalClass::other}, {6, 9, "nn", LexicalClass::noun}}},
        // A short word is not matched inside a later word.
        {"the box cat", {{"det", "the"}, {"nn", "x"}, {"nn", "cat"}},
         {{0, 3, "det", LexicalClass::other}, {8, 11, "nn", LexicalClass::noun}}},
        {"", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(alignTaggedWords(c.text, c.tagged), c.words) << c.text;
}

class Warnings {
public:
    PerlTaggerService::Warning sink() {
        return [this](std::string_view message) {
            std::lock_guard lock(mutex_);
            messages_.emplace_back(message);
        };
    }
    std::vector<std::string> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

TEST(PerlLexicalTagger, TheRealTaggerTellsNounsFromOtherWords) {
    Warnings warnings;
    auto service = std::make_shared<PerlTaggerService>(PerlTaggerOptions{}, warnings.sink());
    const std::string text = "I saw a small dot on the page";
    PerlLexicalTagger tagger(text, service);
    EXPECT_EQ(tagger.lexicalClass(text.find("dot")), LexicalClass::noun);
    EXPECT_EQ(tagger.lexicalClass(text.find("dot") + 2), LexicalClass::noun);
    EXPECT_EQ(tagger.lexicalClass(text.find("saw")), LexicalClass::verb);
    EXPECT_EQ(tagger.lexicalClass(text.find("small")), LexicalClass::adjective);
    EXPECT_EQ(tagger.lexicalClass(0), LexicalClass::other);
    EXPECT_EQ(tagger.lexicalClass(1), LexicalClass::none);  // the space after "I"
    EXPECT_TRUE(warnings.messages().empty());

    // Texts with line breaks and markup-like characters keep their offsets.
    const std::string marked = "the <b>\ndot</b> here";
    PerlLexicalTagger second(marked, service);
    EXPECT_EQ(second.lexicalClass(marked.find("dot")), LexicalClass::noun);
}

TEST(PerlLexicalTagger, CallersFromManyThreadsEachGetTheirOwnAnswer) {
    auto service = std::make_shared<PerlTaggerService>();
    const std::vector<std::string> texts = {"I saw a small dot on the page", "They quickly dash home",
                                            "A bright colon", "We dash quickly"};
    std::vector<std::vector<std::optional<std::vector<TaggedWord>>>> answers(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) answers[t].push_back(service->tag(texts[(t + i) % texts.size()]));
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 5; ++i) {
            const std::string& text = texts[(t + i) % texts.size()];
            ASSERT_TRUE(answers[t][i].has_value()) << text;
            EXPECT_EQ(*answers[t][i], *service->tag(text)) << text;
            EXPECT_EQ(answers[t][i]->back().end, text.size()) << text;
        }
    }
}

// A stand-in for perl: a shell script that ignores the arguments it is given.
class FakePerl {
public:
    explicit FakePerl(const std::string& body) {
        path_ = std::filesystem::temp_directory_path() /
                ("fake-perl-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::ofstream(path_) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path_.c_str(), 0700);
    }
    ~FakePerl() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

TEST(PerlLexicalTagger, FailuresGiveNoTagsAndOneWarningEach) {
    const FakePerl diesAfterReady("echo READY\nread line\nexit 0");
    const FakePerl silent("echo READY\nexec sleep 60");
    const FakePerl garbled("echo HELLO");
    struct Case {
        const char* name;
        PerlTaggerOptions options;
        const char* warningStart;
        bool triedAgain;  // a later text starts the child afresh and warns again
    };
    const Case cases[] = {
        {"no such module", {"perl", "Lingua::EN::NoSuchTagger", 15000ms, 5000ms}, "Lexical tagger unavailable", false},
        {"no such program", {"/nonexistent/perl", "Lingua::EN::Tagger", 15000ms, 5000ms},
         "Lexical tagger unavailable", false},
        {"a child that is not the tagger", {garbled.path(), "x", 15000ms, 5000ms}, "Lexical tagger unavailable",
         false},
        {"a child that dies", {diesAfterReady.path(), "x", 15000ms, 5000ms}, "Lexical tagger stopped", true},
        {"a child that never answers", {silent.path(), "x", 15000ms, 200ms}, "Lexical tagger gave no answer", true},
    };
    for (const auto& c : cases) {
        Warnings warnings;
        auto service = std::make_shared<PerlTaggerService>(c.options, warnings.sink());
        PerlLexicalTagger tagger("a small dot", service);
        EXPECT_EQ(tagger.lexicalClass(8), LexicalClass::none) << c.name;
        EXPECT_EQ(tagger.lexicalClass(0), LexicalClass::none) << c.name;
        auto messages = warnings.messages();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].rfind(c.warningStart, 0), 0u) << c.name << ": " << messages[0];

        EXPECT_EQ(service->tag("another text"), std::nullopt) << c.name;
        EXPECT_EQ(warnings.messages().size(), c.triedAgain ? 2u : 1u) << c.name;
    }
}

}  // namespace
}  // namespace teglo
