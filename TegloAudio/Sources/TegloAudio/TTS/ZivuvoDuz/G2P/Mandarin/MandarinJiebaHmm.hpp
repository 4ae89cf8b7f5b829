#pragma once
// The character-tagging HMM that cuts runs of Chinese characters into words: each character is
// the beginning, middle or end of a word or a word alone, and the most probable tagging is found
// by Viterbi over three small tables of log probabilities read from headerless binary files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "TegloAudio/TTS/Shared/DescribedError.hpp"

namespace teglo {

enum class JiebaHmmState : int { begin = 0, middle = 1, end = 2, single = 3 };

/// The state of a raw value, none outside 0 to 3.
std::optional<JiebaHmmState> jiebaHmmState(int rawValue);
/// Every state, in declaration order.
const std::array<JiebaHmmState, 4>& allJiebaHmmStates();

struct MandarinJiebaHmmTablesLoadErrorCases {
    struct Truncated { std::string name; };
    struct WrongSize { std::string name; std::int64_t expected; std::int64_t actual; };
    using Case = std::variant<Truncated, WrongSize>;
};

class MandarinJiebaHmmTables {
public:
    using Scores = std::array<double, 4>;
    /// Keyed by the whole character.
    using Emissions = std::unordered_map<std::string, Scores>;

    class LoadError : public MandarinJiebaHmmTablesLoadErrorCases,
                      public DescribedError<MandarinJiebaHmmTablesLoadErrorCases::Case> {
    public:
        using Case = MandarinJiebaHmmTablesLoadErrorCases::Case;
        explicit LoadError(Case value);
    };

    /// The score of every state for a character the emissions lack.
    static constexpr double unknownCharLogProb = -3.14e38;

    /// Takes the tables as they are; throws std::invalid_argument unless there are exactly 4
    /// start values and 4 rows of 4.
    MandarinJiebaHmmTables(const std::vector<double>& start, const std::vector<std::vector<double>>& trans, Emissions emit);
    /// Parses the three files' bytes; throws LoadError.
    MandarinJiebaHmmTables(std::string_view startData, std::string_view transData, std::string_view emitData);
    /// Reads "jieba_hmm_start.bin", "jieba_hmm_trans.bin" and "jieba_hmm_emit.bin" in that order.
    static MandarinJiebaHmmTables load(const std::filesystem::path& directory);

    struct Files {
        std::string start;
        std::string trans;
        std::string emit;
    };
    /// The three files' bytes for the tables, the emission records in ascending scalar order.
    static Files encoded(const std::vector<double>& start, const std::vector<std::vector<double>>& trans,
                         const Emissions& emit);

    const Scores& start() const { return data_->start; }
    const std::array<Scores, 4>& trans() const { return data_->trans; }
    const Emissions& emit() const { return data_->emit; }

private:
    struct Data {
        Scores start{};
        std::array<Scores, 4> trans{};
        Emissions emit;
    };
    std::shared_ptr<const Data> data_;
};

class MandarinJiebaHmm {
public:
    explicit MandarinJiebaHmm(MandarinJiebaHmmTables tables) : tables(std::move(tables)) {}
    /// The words of the text, in order; their concatenation is the text.
    std::vector<std::string> segment(std::string_view text) const;
    /// The same over characters already split; each word is a list of characters.
    std::vector<std::vector<std::string_view>> segment(const std::vector<std::string_view>& characters) const;

    MandarinJiebaHmmTables tables;
};

}  // namespace teglo
