#include "TegloAudio/TTS/Shared/SpokenFormLibrary.hpp"

#include <memory>
#include <mutex>

#include "textnorm.h"

namespace teglo {

namespace {

std::mutex libraryMutex;

std::shared_ptr<const SpokenFormLibrary>& installedLibrary() {
    static std::shared_ptr<const SpokenFormLibrary> library = std::make_shared<const SpokenFormLibrary>(SpokenFormLibrary::standard());
    return library;
}

std::shared_ptr<const SpokenFormLibrary> libraryInUse() {
    std::lock_guard lock(libraryMutex);
    return installedLibrary();
}

}  // namespace

SpokenFormLibrary SpokenFormLibrary::standard() {
    return {[](const char* text, const char* code) { return textnorm_tn_fst(text, code); },
            [](char* result) { textnorm_free_string(result); }};
}

SpokenFormLibrary SpokenFormLibrary::current() { return *libraryInUse(); }

SpokenFormLibrary SpokenFormLibrary::install(SpokenFormLibrary library) {
    auto replacement = std::make_shared<const SpokenFormLibrary>(std::move(library));
    std::lock_guard lock(libraryMutex);
    auto previous = std::move(installedLibrary());
    installedLibrary() = std::move(replacement);
    return *previous;
}

std::optional<std::string> SpokenFormLibrary::spokenForm(std::string_view text, std::string_view code) {
    if (text.find('\0') != std::string_view::npos || code.find('\0') != std::string_view::npos) return std::nullopt;
    const auto library = libraryInUse();
    const std::string textArgument(text);
    const std::string codeArgument(code);
    char* result = library->tnFst(textArgument.c_str(), codeArgument.c_str());
    if (result == nullptr) return std::nullopt;
    std::string copy(result);
    library->freeString(result);
    return copy;
}

}  // namespace teglo
