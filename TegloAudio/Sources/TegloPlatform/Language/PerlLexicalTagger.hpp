#pragma once
// The lexical tagger of this platform: Lingua::EN::Tagger (Debian's liblingua-en-tagger-perl)
// in one perl child process.
//
// PerlTaggerService owns the child and the one thread that talks to it: the child is started on
// the first text, callers queue their texts and wait for that thread's answer, and no lock is
// held while it writes to or reads from the child. A missing module, a child that ends or one
// that gives no answer in time yields no tags (every word `none`) and one warning through the
// service's warning sink; a child that ended or was too slow is started afresh for the next
// text, a missing module or a perl that does not start is not tried again.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "TegloPlatform/Language/LexicalTagger.hpp"

namespace teglo {

struct PerlTaggerOptions {
    /// The perl program, found on PATH when it has no slash.
    std::string perl = "perl";
    /// The tagger module the child loads.
    std::string module = "Lingua::EN::Tagger";
    /// How long the child may take to load the module.
    std::chrono::milliseconds startTimeout{15000};
    /// How long the child may take to tag one text.
    std::chrono::milliseconds answerTimeout{5000};
};

/// One word the tagger found: its bytes in the text, its tag and the tag's class.
struct TaggedWord {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string tag;
    LexicalClass lexicalClass = LexicalClass::other;
    bool operator==(const TaggedWord&) const = default;
};

class PerlTaggerService {
public:
    using Warning = std::function<void(std::string_view message)>;

    explicit PerlTaggerService(PerlTaggerOptions options = {}, Warning warning = {});
    ~PerlTaggerService();
    PerlTaggerService(const PerlTaggerService&) = delete;
    PerlTaggerService& operator=(const PerlTaggerService&) = delete;

    /// The words of the text with their tags, in text order; none when the tagger failed.
    std::optional<std::vector<TaggedWord>> tag(std::string_view text);

private:
    struct Request {
        std::string text;
        std::promise<std::optional<std::vector<TaggedWord>>> answer;
    };
    class Child;

    void run(std::stop_token stop);
    std::optional<std::vector<TaggedWord>> answer(const std::string& text);
    void warn(std::string_view message) const;

    const PerlTaggerOptions options_;
    const Warning warning_;

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Request*> queue_;
    std::jthread worker_;  // started with the first text

    // Only the worker thread touches these.
    std::unique_ptr<Child> child_;
    bool unavailable_ = false;
};

/// A tagger over one text, asking the service once, on its first question.
class PerlLexicalTagger final : public LexicalTagger {
public:
    PerlLexicalTagger(std::string text, std::shared_ptr<PerlTaggerService> service);

    LexicalClass lexicalClass(std::size_t utf8Offset) override;

private:
    std::string text_;
    std::shared_ptr<PerlTaggerService> service_;
    std::optional<std::vector<TaggedWord>> words_;
    bool asked_ = false;
};

/// Aligns the tagger's words (tag and word text, in order) with the text: each word is looked
/// for after the previous one, with nothing but spaces and punctuation skipped on the way. A word
/// not found so is left out: rewritten punctuation (quotes come back as `` and '') stands for
/// nothing, any other word for the next word of the text.
std::vector<TaggedWord> alignTaggedWords(std::string_view text,
                                         const std::vector<std::pair<std::string, std::string>>& tagged);

}  // namespace teglo
