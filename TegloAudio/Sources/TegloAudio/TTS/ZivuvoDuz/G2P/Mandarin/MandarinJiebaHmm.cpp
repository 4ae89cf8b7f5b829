#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinJiebaHmm.hpp"

#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>

#include "DaxelCore/Support/Text.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace {

constexpr std::size_t hmmRecordSize = 20;

std::uint32_t hmmReadU32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}

double hmmReadF32(std::string_view bytes, std::size_t at) {
    const std::uint32_t bits = hmmReadU32(bytes, at);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void hmmAppendU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void hmmAppendF32(std::string& out, double value) {
    const float narrowed = static_cast<float>(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &narrowed, sizeof bits);
    hmmAppendU32(out, bits);
}

void hmmCheckShapes(const std::vector<double>& start, const std::vector<std::vector<double>>& trans) {
    bool ok = start.size() == 4 && trans.size() == 4;
    for (const auto& row : trans) ok = ok && row.size() == 4;
    if (!ok) throw std::invalid_argument("MandarinJiebaHmmTables: 4 start values and 4 rows of 4 are needed");
}

// Allowed hmmPredecessors of each state, in the order that decides ties.
constexpr int hmmPredecessors[4][2] = {{2, 3}, {1, 0}, {0, 1}, {3, 2}};

}  // namespace

std::optional<JiebaHmmState> jiebaHmmState(int rawValue) {
    if (rawValue < 0 || rawValue > 3) return std::nullopt;
    return static_cast<JiebaHmmState>(rawValue);
}

const std::array<JiebaHmmState, 4>& allJiebaHmmStates() {
    static constexpr std::array<JiebaHmmState, 4> states{JiebaHmmState::begin, JiebaHmmState::middle,
                                                         JiebaHmmState::end, JiebaHmmState::single};
    return states;
}

MandarinJiebaHmmTables::LoadError::LoadError(Case value)
    : DescribedError(std::move(value), [](const auto& c) -> std::string {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, Truncated>) {
              return "Jieba HMM table " + c.name + " is truncated";
          } else {
              return "Jieba HMM table " + c.name + " has size " + std::to_string(c.actual) + " bytes, expected " +
                     std::to_string(c.expected);
          }
      }) {}

MandarinJiebaHmmTables::MandarinJiebaHmmTables(const std::vector<double>& start, const std::vector<std::vector<double>>& trans,
                                               Emissions emit) {
    hmmCheckShapes(start, trans);
    auto data = std::make_shared<Data>();
    for (int s = 0; s < 4; ++s) {
        data->start[s] = start[s];
        for (int t = 0; t < 4; ++t) data->trans[s][t] = trans[s][t];
    }
    data->emit = std::move(emit);
    data_ = std::move(data);
}

MandarinJiebaHmmTables::MandarinJiebaHmmTables(std::string_view startData, std::string_view transData,
                                               std::string_view emitData) {
    auto data = std::make_shared<Data>();
    if (startData.size() != 16) throw LoadError(LoadError::WrongSize{"start", 16, static_cast<std::int64_t>(startData.size())});
    for (int s = 0; s < 4; ++s) data->start[s] = hmmReadF32(startData, 4 * static_cast<std::size_t>(s));
    if (transData.size() != 64) throw LoadError(LoadError::WrongSize{"trans", 64, static_cast<std::int64_t>(transData.size())});
    for (int from = 0; from < 4; ++from) {
        for (int to = 0; to < 4; ++to) data->trans[from][to] = hmmReadF32(transData, 16 * static_cast<std::size_t>(from) + 4 * static_cast<std::size_t>(to));
    }
    if (emitData.size() % hmmRecordSize != 0) {
        throw LoadError(LoadError::Truncated{"emit (size not a multiple of " + std::to_string(hmmRecordSize) + ")"});
    }
    data->emit.reserve(emitData.size() / hmmRecordSize);
    for (std::size_t at = 0; at < emitData.size(); at += hmmRecordSize) {
        const std::uint32_t scalar = hmmReadU32(emitData, at);
        if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
            std::ostringstream hex;
            hex << std::uppercase << std::hex << scalar;
            throw LoadError(LoadError::Truncated{"emit codepoint U+" + hex.str()});
        }
        std::string character;
        daxel::Text::appendCodePoint(character, scalar);
        Scores scores{};
        for (int s = 0; s < 4; ++s) scores[s] = hmmReadF32(emitData, at + 4 + 4 * static_cast<std::size_t>(s));
        data->emit.insert_or_assign(std::move(character), scores);
    }
    data_ = std::move(data);
}

MandarinJiebaHmmTables MandarinJiebaHmmTables::load(const std::filesystem::path& directory) {
    const std::string start = FileManager::contents(directory / "jieba_hmm_start.bin");
    const std::string trans = FileManager::contents(directory / "jieba_hmm_trans.bin");
    const std::string emit = FileManager::contents(directory / "jieba_hmm_emit.bin");
    return MandarinJiebaHmmTables(start, trans, emit);
}

MandarinJiebaHmmTables::Files MandarinJiebaHmmTables::encoded(const std::vector<double>& start,
                                                              const std::vector<std::vector<double>>& trans,
                                                              const Emissions& emit) {
    hmmCheckShapes(start, trans);
    Files files;
    for (const double v : start) hmmAppendF32(files.start, v);
    for (const auto& row : trans) {
        for (const double v : row) hmmAppendF32(files.trans, v);
    }
    std::map<std::uint32_t, const Scores*> ordered;
    for (const auto& [character, scores] : emit) {
        std::size_t offset = 0;
        ordered.emplace(daxel::Text::decodeCodePoint(character, offset), &scores);
    }
    for (const auto& [scalar, scores] : ordered) {
        hmmAppendU32(files.emit, scalar);
        for (const double v : *scores) hmmAppendF32(files.emit, v);
    }
    return files;
}

std::vector<std::vector<std::string_view>> MandarinJiebaHmm::segment(const std::vector<std::string_view>& characters) const {
    const std::size_t n = characters.size();
    if (n == 0) return {};
    if (n == 1) return {{characters[0]}};
    constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
    constexpr MandarinJiebaHmmTables::Scores unknown{MandarinJiebaHmmTables::unknownCharLogProb,
                                                     MandarinJiebaHmmTables::unknownCharLogProb,
                                                     MandarinJiebaHmmTables::unknownCharLogProb,
                                                     MandarinJiebaHmmTables::unknownCharLogProb};
    const auto& emit = tables.emit();
    const auto& trans = tables.trans();
    const auto emission = [&](std::string_view c) -> const MandarinJiebaHmmTables::Scores& {
        const auto found = emit.find(std::string(c));
        return found == emit.end() ? unknown : found->second;
    };
    std::vector<std::array<double, 4>> score(n);
    std::vector<std::array<std::uint8_t, 4>> back(n);
    const auto& first = emission(characters[0]);
    score[0] = {tables.start()[0] + first[0], minusInfinity, minusInfinity, tables.start()[3] + first[3]};
    back[0] = {0, 1, 2, 3};
    for (std::size_t t = 1; t < n; ++t) {
        const auto& e = emission(characters[t]);
        for (int s = 0; s < 4; ++s) {
            int best = hmmPredecessors[s][0];
            double bestScore = minusInfinity;
            for (const int p : hmmPredecessors[s]) {
                const double candidate = e[s] + (score[t - 1][p] + trans[p][s]);
                if (candidate > bestScore) {
                    bestScore = candidate;
                    best = p;
                }
            }
            score[t][s] = bestScore;
            back[t][s] = static_cast<std::uint8_t>(best);
        }
    }
    std::vector<int> states(n);
    states[n - 1] = score[n - 1][3] > score[n - 1][2] ? 3 : 2;
    for (std::size_t t = n - 1; t > 0; --t) states[t - 1] = back[t][states[t]];
    std::vector<std::vector<std::string_view>> words;
    std::vector<std::string_view> current;
    for (std::size_t t = 0; t < n; ++t) {
        current.push_back(characters[t]);
        if (states[t] == 2 || states[t] == 3) {
            words.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

std::vector<std::string> MandarinJiebaHmm::segment(std::string_view text) const {
    std::vector<std::string> words;
    for (const auto& word : segment(daxel::Text::graphemes(text))) {
        std::string joined;
        for (const std::string_view c : word) joined += c;
        words.push_back(std::move(joined));
    }
    return words;
}

}  // namespace teglo
