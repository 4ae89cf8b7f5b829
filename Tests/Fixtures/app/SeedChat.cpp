// Writes a data folder for the chat end to end: setup done, capture off, one enabled and active
// OpenAI-compatible provider at the given address, and one captured window of Notes whose text
// holds the harbour bridge budget, its extraction done, in daxel.sqlite.
//   corvan-daxel-seed-chat DATA-DIR PROVIDER-URL

#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

int main(int argc, char** argv) {
    using namespace daxel;
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvan-daxel-seed-chat DATA-DIR PROVIDER-URL\n");
        return 2;
    }
    try {
        const std::filesystem::path data = argv[1];
        std::filesystem::create_directories(data);
        const TypedID<ProviderConfiguration> providerID("fake-chat-model");
        JSONSettingsStore(data / "settings.json").update([&](AppSettings& s) {
            s.hasCompletedOnboarding = true;
            s.capture.isEnabled = false;
            s.dictation.isEnabled = false;
            ProviderConfiguration provider;
            provider.id = providerID;
            provider.kind = ProviderKind::openAICompatible;
            provider.displayName = "Fake chat model";
            provider.baseURL = argv[2];
            provider.models = TaskModels{"daxel-fake-chat", "daxel-fake-chat", "daxel-fake-chat", "daxel-fake-chat"};
            provider.isEnabled = true;
            s.ai.providers = {provider};
            s.ai.activeProviderID = providerID;
        });
        const auto clock = std::make_shared<SystemWallClock>();
        SQLiteMemoryStore store(StoreLocation::file(data / "daxel.sqlite"), false, clock);
        SourceRecord r;
        r.id = TypedID<SourceRecord>("src-quarterly-notes");
        r.kind = SourceKind::windowText;
        r.capturedAt = r.lastSeenAt = clock->now().adding(-3600);
        r.seenCount = 1;
        r.app = AppIdentity{"org.example.Notes", "Notes", std::nullopt};
        r.windowTitle = "Quarterly notes";
        r.text = "Quarterly notes: the harbour bridge budget was approved at 4.2 million.";
        r.contentHash = "seed-quarterly-notes";
        r.extractionState = ExtractionState::done;
        store.insertSource(r);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvan-daxel-seed-chat: %s\n", error.what());
        return 1;
    }
    return 0;
}
