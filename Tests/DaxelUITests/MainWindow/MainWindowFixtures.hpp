#pragma once
// Small pieces the main-window tests share: a service container with only the services a test
// names, an agent that is never asked anything, and in-memory preferences.

#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowPreferences.hpp"
#include "DaxelUI/MainWindow/Palette/PaletteItem.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace daxel {
inline void PrintTo(const NavigationDestination& d, std::ostream* os) {
    *os << encodeToJSON(d).compact();
}
}  // namespace daxel

namespace daxel::test {

class IdleAgent final : public AgentService {
public:
    AsyncStream<AgentEvent> send(const AgentTurnRequest&) override { throw std::logic_error("not used"); }
    Conversation startConversation(const ConversationOrigin&, const std::optional<std::string>&) override {
        throw std::logic_error("not used");
    }
};

inline DaxelServices services(std::shared_ptr<MemoryStore> store = nullptr,
                              std::shared_ptr<ConversationStore> conversations = nullptr,
                              std::shared_ptr<AgentService> agent = nullptr,
                              std::shared_ptr<AccountServicing> account = nullptr) {
    return DaxelServices(std::move(store), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, std::move(agent), std::move(conversations),
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         std::move(account), false);
}

inline std::vector<std::string> ids(const std::vector<ui::PaletteItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.id);
    return out;
}

/// Preferences over in-memory user defaults, which the test can read.
struct Preferences {
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<ui::UserDefaultsMainWindowPreferences> preferences =
        std::make_shared<ui::UserDefaultsMainWindowPreferences>(defaults);

    std::optional<std::string> stored() const { return defaults->string("mainWindow.lastSection"); }
};

}  // namespace daxel::test
