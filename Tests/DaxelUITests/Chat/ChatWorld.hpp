#pragma once
// A world for the chat view models: a real SQLite memory on a temporary file seeded by its own
// code, settings in a JSON file, a manual main actor and virtual time, and a conversation store
// in front of the SQLite one that fails on request and counts the calls it passes on.

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "DaxelUI/Chat/ViewModels/ChatSessionStore.hpp"
#include "DaxelUITests/Chat/ChatFixtures.hpp"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace daxel::ui::chatworld {

class FlakyConversations final : public ConversationStore {
public:
    explicit FlakyConversations(std::shared_ptr<ConversationStore> inner) : inner_(std::move(inner)) {}

    std::atomic<bool> failConversation{false}, failMessages{false}, failList{false}, failUpdate{false},
        failDelete{false};
    std::atomic<int> listCalls{0}, updateCalls{0};
    std::optional<ConversationQuery> lastQuery;  // read after the main actor is idle
    /// Runs once, on the store's thread, after the next list was read and before it is returned.
    void holdNextList(std::function<void()> hold) {
        std::lock_guard lock(holdMutex_);
        holdNextList_ = std::move(hold);
    }

    Conversation createConversation(const Conversation& c) override { return inner_->createConversation(c); }
    std::optional<Conversation> conversation(const TypedID<Conversation>& id) override {
        if (failConversation) throw std::runtime_error("the disk is gone");
        return inner_->conversation(id);
    }
    std::vector<ConversationSummary> conversations(const ConversationQuery& query) override {
        ++listCalls;
        lastQuery = query;
        if (failList) throw std::runtime_error("the list is gone");
        auto rows = inner_->conversations(query);
        std::function<void()> hold;
        {
            std::lock_guard lock(holdMutex_);
            hold = std::exchange(holdNextList_, {});
        }
        if (hold) hold();
        return rows;
    }
    Conversation updateConversation(const Conversation& c) override {
        ++updateCalls;
        if (failUpdate) throw std::runtime_error("read-only");
        return inner_->updateConversation(c);
    }
    void deleteConversation(const TypedID<Conversation>& id) override {
        if (failDelete) throw std::runtime_error("locked");
        inner_->deleteConversation(id);
    }
    void deleteAllConversations() override { inner_->deleteAllConversations(); }
    ChatMessage saveMessage(const ChatMessage& m) override { return inner_->saveMessage(m); }
    std::vector<ChatMessage> messages(const TypedID<Conversation>& id, int64_t limit,
                                      const std::optional<Date>& before) override {
        if (failMessages) throw std::runtime_error("messages unreadable");
        return inner_->messages(id, limit, before);
    }
    std::vector<ChatMessage> messages(const TypedID<Conversation>& id, int64_t limit,
                                      const TypedID<ChatMessage>& before) override {
        return inner_->messages(id, limit, before);
    }
    void deleteMessages(const TypedID<Conversation>& id, const TypedID<ChatMessage>& first) override {
        inner_->deleteMessages(id, first);
    }

private:
    std::shared_ptr<ConversationStore> inner_;
    std::mutex holdMutex_;
    std::function<void()> holdNextList_;
};

/// Starts conversations in the store like the real agent and streams a scripted turn per
/// request: it saves the messages its events carry, records the requests, and either ends the
/// stream, ends it with an error, or holds it open until the reader leaves.
class ScriptedAgent final : public AgentService {
public:
    enum class Ending { finish, fail, hold };
    struct Script {
        std::vector<AgentEvent> events;
        Ending ending = Ending::finish;
    };

    ScriptedAgent(std::shared_ptr<ConversationStore> store, std::shared_ptr<const WallClock> clock)
        : store_(std::move(store)), clock_(std::move(clock)) {}

    void script(Script s) {
        std::lock_guard lock(mutex_);
        scripts_.push_back(std::move(s));
    }
    std::vector<AgentTurnRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::atomic<int> started{0};
    std::atomic<bool> failStart{false};

    AsyncStream<AgentEvent> send(const AgentTurnRequest& request) override {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        Script s = scripts_.empty() ? Script{} : scripts_.front();
        if (!scripts_.empty()) scripts_.pop_front();
        auto made = AsyncStream<AgentEvent>::makeStream();
        for (const auto& event : s.events) {
            if (const auto* saved = std::get_if<AgentEvent::UserMessageSaved>(&event.value))
                store_->saveMessage(saved->message);
            if (const auto* done = std::get_if<AgentEvent::Finished>(&event.value)) store_->saveMessage(done->message);
            made.continuation.yield(event);
        }
        if (s.ending == Ending::hold)
            held_.push_back(made.continuation);
        else if (s.ending == Ending::fail)
            made.continuation.finish(std::make_exception_ptr(std::runtime_error("connection reset")));
        else
            made.continuation.finish();
        return std::move(made.stream);
    }
    /// More events on the streams held open, saved like the scripted ones.
    void yieldToHeld(const AgentEvent& event) {
        std::lock_guard lock(mutex_);
        if (const auto* saved = std::get_if<AgentEvent::UserMessageSaved>(&event.value)) store_->saveMessage(saved->message);
        if (const auto* done = std::get_if<AgentEvent::Finished>(&event.value)) store_->saveMessage(done->message);
        for (auto& held : held_) (void)held.yield(event);
    }
    /// How many streams are held open (a send reaches the agent on the chat's reader thread).
    std::size_t heldCount() {
        std::lock_guard lock(mutex_);
        return held_.size();
    }
    /// Ends the streams held open.
    void finishHeld() {
        std::lock_guard lock(mutex_);
        for (auto& held : held_) held.finish();
        held_.clear();
    }
    Conversation startConversation(const ConversationOrigin& origin, const std::optional<std::string>& modelID) override {
        if (failStart) throw std::runtime_error("database is locked");
        ++started;
        return store_->createConversation(Conversation::make(TypedID<Conversation>::make(), "New chat", false, modelID,
                                                             origin, std::nullopt, std::nullopt, false, clock_->now()));
    }

private:
    mutable std::mutex mutex_;
    std::deque<Script> scripts_;
    std::vector<AgentTurnRequest> requests_;
    std::vector<AsyncStream<AgentEvent>::Continuation> held_;
    std::shared_ptr<ConversationStore> store_;
    std::shared_ptr<const WallClock> clock_;
};

inline constexpr double nowSeconds = 800000000;

/// The providers' servers as the chat asks them for their models: the list each provider's
/// server gives, by provider id, and the configurations asked about.
class ListingServers final : public ProviderConnectionTester {
public:
    ProviderHealth testConnection(const ProviderConfiguration&) override { return ProviderHealth::missingKey(); }
    std::vector<std::string> listModels(const ProviderConfiguration& c) override {
        std::lock_guard lock(mutex_);
        asked.push_back(c.id.rawValue);
        const auto found = lists.find(c.id.rawValue);
        return found == lists.end() ? std::vector<std::string>{} : found->second;
    }
    std::map<std::string, std::vector<std::string>> lists;
    std::vector<std::string> asked;

private:
    std::mutex mutex_;
};

struct ChatWorld {
    daxel::testing::TempFolder folder;
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(nowSeconds));
    std::shared_ptr<SQLiteMemoryStore> sqlite =
        std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder.path() / "memory.sqlite"), false, clock);
    std::shared_ptr<SharedStoreInterfaces> store = std::make_shared<SharedStoreInterfaces>(sqlite);
    std::shared_ptr<FlakyConversations> conversations = std::make_shared<FlakyConversations>(sqlite);
    std::shared_ptr<JSONSettingsStore> settings =
        std::make_shared<JSONSettingsStore>(folder.path() / "settings.json", clock);
    std::shared_ptr<VirtualScheduler> scheduler = std::make_shared<VirtualScheduler>();
    std::shared_ptr<ScriptedAgent> agent = std::make_shared<ScriptedAgent>(conversations, clock);
    ManualMainActor main;

    /// The main actor waits for the chats' readers as it goes, and a reader waits on its stream:
    /// a test that ended before stopping a held turn (a failed assertion) would never end.
    ~ChatWorld() { agent->finishHeld(); }
    ChatWorld() = default;
    std::shared_ptr<ListingServers> servers = std::make_shared<ListingServers>();
    ChatWorld(const ChatWorld&) = delete;
    ChatWorld& operator=(const ChatWorld&) = delete;

    ChatDependencies dependencies() {
        return ChatDependencies{agent,      conversations, store, settings,  nullptr,
                                nullptr,    clock,         std::chrono::milliseconds(33), &main, scheduler,
                                servers,    usesManagedModels};
    }
    /// Makes Anthropic, id "anthropic", the only and active provider.
    void useAnthropic() {
        settings->update([](AppSettings& s) {
            s.ai.providers = {ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>("anthropic"))};
            s.ai.activeProviderID = s.ai.providers[0].id;
        });
    }
    /// Chats made from here on are answered by the hosted gateway.
    bool usesManagedModels = false;

    Conversation addConversation(const std::string& id, const std::string& title = "Talk",
                                 std::optional<std::string> modelID = std::nullopt,
                                 ConversationOrigin origin = ConversationOrigin::daxel(), double at = nowSeconds - 100) {
        return sqlite->createConversation(Conversation::make(TypedID<Conversation>(id), title, false, std::move(modelID),
                                                             std::move(origin), std::nullopt, std::nullopt, false,
                                                             Date(at)));
    }
    void addPerson(const std::string& name) {
        Node n;
        n.id = TypedID<Node>("person-" + name);
        n.kind = NodeKind::person;
        n.name = name;
        n.createdAt = n.updatedAt = Date(nowSeconds - 60);
        store->upsertNode(n);
    }
    /// A session store over this world, started, with the conversation `id` of `messages`
    /// alternating questions and answers open.
    std::shared_ptr<ChatSessionStore> sessionsOpenOn(const std::string& id, const std::string& title, int messages) {
        addConversation(id, title);
        addExchange(id, messages);
        auto sessions = std::make_shared<ChatSessionStore>(dependencies());
        sessions->start();
        main.drainUntilIdle();
        sessions->open(TypedID<Conversation>(id));
        main.drainUntilIdle();
        return sessions;
    }
    /// `count` alternating questions and answers, one second apart.
    void addExchange(const std::string& conversation, int count) {
        for (int i = 0; i < count; ++i) {
            auto role = i % 2 == 0 ? ChatRole::user : ChatRole::assistant;
            sqlite->saveMessage(ChatMessage::make(
                TypedID<ChatMessage>(conversation + "-m" + std::to_string(i)), TypedID<Conversation>(conversation), role,
                {ChatContentBlock::text("message " + std::to_string(i))}, {}, std::nullopt, std::nullopt,
                ChatMessageStatus::complete(), std::nullopt, {}, Date(nowSeconds - 10000 + i)));
        }
    }
};

}  // namespace daxel::ui::chatworld
