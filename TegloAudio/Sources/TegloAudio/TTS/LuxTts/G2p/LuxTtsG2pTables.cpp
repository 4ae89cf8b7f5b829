#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include <zlib.h>

#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/Shared/ResourceBundle.hpp"
#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsG2p.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsError.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace {

std::string luxReadWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw fs::filesystem_error("cannot read file", file, std::error_code(errno, std::generic_category()));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw fs::filesystem_error("cannot read file", file, std::error_code(errno, std::generic_category()));
    return std::move(bytes).str();
}

/// One raw DEFLATE stream (no header, no trailer) to its bytes.
std::string luxInflateRaw(const std::string& compressed) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) throw LuxTtsError::tokenizerFailed("cannot decompress lexicon: no inflater");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    char buffer[1 << 16];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) status = Z_BUF_ERROR;
    }
    const std::string reason = stream.msg ? stream.msg : status == Z_BUF_ERROR ? "truncated stream" : zError(status);
    inflateEnd(&stream);
    if (status != Z_STREAM_END) throw LuxTtsError::tokenizerFailed("cannot decompress lexicon: " + reason);
    return out;
}

std::vector<std::string_view> luxSplit(std::string_view text, char separator, bool keepEmpty) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        const auto piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (keepEmpty || !piece.empty()) pieces.push_back(piece);
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

[[noreturn]] void luxMalformedAux() { throw LuxTtsError::tokenizerFailed("malformed G2P aux JSON"); }

std::optional<std::string> luxStringMember(const daxel::JSONValue& object, std::string_view key) {
    const auto* value = object.find(key);
    if (!value || !value->stringValue()) return std::nullopt;
    return *value->stringValue();
}

std::unordered_set<std::string> luxStringSet(const daxel::JSONValue::Object& sets, const std::string& key) {
    std::unordered_set<std::string> members;
    const auto found = sets.find(key);
    if (found == sets.end()) return members;
    for (const auto& member : *found->second.arrayValue()) members.insert(*member.stringValue());
    return members;
}

}  // namespace

LuxTtsG2p::LuxTtsG2p() : LuxTtsG2p(fromBundle(ResourceBundle::module())) {}

LuxTtsG2p LuxTtsG2p::fromBundle(const std::optional<ResourceBundle>& bundle) {
    const auto lexicon = bundle ? bundle->url("luxtts_en_us_lexicon.tsv", "zz") : std::nullopt;
    const auto aux = bundle ? bundle->url("luxtts_en_us_g2p_aux", "json") : std::nullopt;
    if (!lexicon || !aux) throw LuxTtsError::tokenizerFailed("bundled G2P resources missing");
    return LuxTtsG2p(*lexicon, *aux);
}

LuxTtsG2p::LuxTtsG2p(const fs::path& lexiconURL, const fs::path& auxURL) {
    readLexicon(lexiconURL);
    readAux(auxURL);
}

void LuxTtsG2p::readLexicon(const fs::path& lexiconURL) {
    const std::string text = luxInflateRaw(luxReadWholeFile(lexiconURL));
    if (!daxel::Text::isValidUTF8(text)) throw LuxTtsError::tokenizerFailed("lexicon is not UTF-8");
    entries_.reserve(140000);
    for (const auto line : luxSplit(text, '\n', false)) {
        const auto fields = luxSplit(line, '\t', true);
        if (fields.size() < 2) continue;
        Row row{std::string(fields[1]), {}, {}, {}, {}, {}, {}};
        std::optional<std::string>* variants[] = {&row.final, &row.unstr, &row.vowel, &row.pause, &row.start, &row.rvar};
        for (std::size_t i = 0; i < 6 && i + 2 < fields.size(); ++i)
            if (!fields[i + 2].empty()) *variants[i] = std::string(fields[i + 2]);
        entries_.insert_or_assign(std::string(fields[0]), std::move(row));
    }
}

void LuxTtsG2p::readAux(const fs::path& auxURL) {
    const auto json = daxel::JSONValue::parse(luxReadWholeFile(auxURL));
    const auto* top = json.objectValue();
    if (!top) luxMalformedAux();
    const auto member = [&](std::string_view key) {
        const auto* value = json.find(key);
        if (!value || !value->objectValue()) luxMalformedAux();
        return value->objectValue();
    };
    const auto* phrases = member("phrases");
    const auto* homographs = member("homographs");
    const auto* flagSets = member("flag_sets");
    const auto* letters = member("letters");
    for (const auto& [key, value] : *phrases)
        if (!value.isObject()) luxMalformedAux();
    for (const auto& [word, forms] : *homographs) {
        if (!forms.isObject()) luxMalformedAux();
        for (const auto& [flag, pronunciation] : *forms.objectValue())
            if (!pronunciation.isString()) luxMalformedAux();
    }
    for (const auto& [key, members] : *flagSets) {
        if (!members.isArray()) luxMalformedAux();
        for (const auto& m : *members.arrayValue())
            if (!m.isString()) luxMalformedAux();
    }
    for (const auto& [letter, name] : *letters)
        if (!name.isString()) luxMalformedAux();

    for (const auto& [key, value] : *phrases) {
        PhraseEntry entry;
        std::vector<std::string> flags;
        if (const auto* given = value.find("flags"); given && given->isArray()) {
            bool allStrings = true;
            for (const auto& flag : *given->arrayValue()) allStrings = allStrings && flag.isString();
            if (allStrings)
                for (const auto& flag : *given->arrayValue()) flags.push_back(*flag.stringValue());
        }
        entry.mid = luxStringMember(value, "mid");
        entry.midcap = luxStringMember(value, "midcap");
        entry.final = luxStringMember(value, "final");
        entry.vowel = luxStringMember(value, "vowel");
        entry.start = luxStringMember(value, "start");
        entry.startcap = luxStringMember(value, "startcap");
        entry.rvar = luxStringMember(value, "r");
        entry.atEndOnly = std::find(flags.begin(), flags.end(), "$atend") != flags.end();
        for (const auto word : luxSplit(key, ' ', false)) entry.flagWords.emplace_back(word);
        maxPhraseLength_ = std::max(maxPhraseLength_, static_cast<int64_t>(entry.flagWords.size()));
        phrases_.emplace(key, std::move(entry));
    }
    for (const auto& [word, forms] : *homographs)
        for (const auto& [flag, pronunciation] : *forms.objectValue()) homographs_[word][flag] = *pronunciation.stringValue();
    verbf_ = luxStringSet(*flagSets, "verbf");
    verbsf_ = luxStringSet(*flagSets, "verbsf");
    nounf_ = luxStringSet(*flagSets, "nounf");
    pastf_ = luxStringSet(*flagSets, "pastf");
    verbextend_ = luxStringSet(*flagSets, "verbextend");
    pauseWords_ = luxStringSet(*flagSets, "pause");
    pauseWords_.merge(luxStringSet(*flagSets, "brk"));
    allcapsWords_ = luxStringSet(*flagSets, "allcaps");
    for (const auto& abbreviation : luxStringSet(*flagSets, "abbrev")) allcapsWords_.erase(abbreviation);
    for (const auto& [letter, name] : *letters) letters_[letter] = *name.stringValue();
}

const LuxTtsG2p::Row* LuxTtsG2p::lookup(std::string_view word) const {
    std::string plain(word);
    for (std::size_t at; (at = plain.find("\u2019")) != std::string::npos;) plain.replace(at, 3, "'");
    if (const auto found = entries_.find(plain); found != entries_.end()) return &found->second;
    if (const auto found = entries_.find(daxel::Text::lowercased(plain)); found != entries_.end()) return &found->second;
    return nullptr;
}

}  // namespace teglo
