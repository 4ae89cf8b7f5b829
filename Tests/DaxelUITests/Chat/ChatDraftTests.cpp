// Inserting a proposed draft, copying, the chat's toasts and the model choice, on a manual main
// actor and virtual time: a scripted focus and inserter for the outcome tables, and the real
// inserter over a scripted desktop for the paths through a real application's field.

#include "DaxelAITests/FieldFill/ScriptedFieldServices.hpp"
#include "DaxelInsertionTests/ScriptedInsertionDesk.hpp"
#include "DaxelUI/Chat/Model/ChatMarkdown.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUITests/Chat/ChatWorld.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace daxel::ui {
namespace {

using namespace chatworld;
using fieldfilltest::ScriptedFocus;
using fieldfilltest::ScriptedInserter;

FieldDescriptor fieldNamed(const std::string& id, const std::string& label) {
    FieldDescriptor f;
    f.id = TypedID<FieldDescriptor>(id);
    f.label = label;
    f.role = "AXTextArea";
    f.app = AppIdentity{"org.example.mail", "Mail", std::nullopt};
    f.isEditable = true;
    return f;
}

DraftProposal draftFor(std::optional<std::string> fieldID, std::string purpose = "a reply to Ann") {
    DraftProposal d;
    d.text = "Proposed text";
    d.purpose = std::move(purpose);
    if (fieldID) d.fieldID = TypedID<FieldDescriptor>(*fieldID);
    return d;
}

class ChatDraftTest : public ::testing::Test {
protected:
    ChatWorld world;
    std::shared_ptr<ScriptedFocus> focus = std::make_shared<ScriptedFocus>();
    std::shared_ptr<ScriptedInserter> inserter = std::make_shared<ScriptedInserter>(world.clock);
    std::vector<std::string> events;  // copies, willInsert and inserts in the order they happened

    std::shared_ptr<ChatViewModel> chat(ConversationOrigin origin = ConversationOrigin::daxel(),
                                        std::shared_ptr<TextInserter> with = nullptr, bool withFocus = true) {
        ChatDependencies d = world.dependencies();
        d.inserter = with ? with : inserter;
        if (withFocus) d.fieldFocus = focus;
        auto c = std::make_shared<ChatViewModel>(std::move(d), std::move(origin), std::nullopt);
        c->actions.copy = [this](const std::string& text) { events.push_back("copy:" + text); };
        c->actions.willInsert = [this] { events.push_back("willInsert"); };
        inserter->onInsert = [this] { events.push_back("insert"); };
        return c;
    }
    void insert(ChatViewModel& c, const DraftProposal& draft, const std::string& text) {
        bool done = false;
        c.insert(draft, text, [&] { done = true; });
        world.main.drainUntilIdle();
        ASSERT_TRUE(done);
    }
    void capturable() {
        InsertionTarget t;
        t.app = AppIdentity{"org.example.mail", "Mail", std::nullopt};
        t.isEditable = true;
        inserter->target = t;
    }
};

TEST_F(ChatDraftTest, eachOutcomeEndsInItsToastAfterTheHostWasToldAndTheEditedTextIsAuthorized) {
    struct Case {
        std::variant<InsertionOutcome, std::exception_ptr> answer;
        std::string toast;
        bool leftOnClipboard;
    };
    const std::vector<Case> cases{
        {InsertionOutcome::insertedViaAccessibility(), "Inserted.", false},
        {InsertionOutcome::pastedViaClipboard(true), "Pasted. Your clipboard was restored.", false},
        {InsertionOutcome::pastedViaClipboard(false), "Pasted. Your previous clipboard could not be restored.", false},
        {InsertionOutcome::pasteUnconfirmed(),
         "Pasted, but Daxel couldn't confirm it arrived. Check the field before pasting again; the text is still on "
         "your clipboard.",
         false},
        {InsertionOutcome::copiedToClipboard(),
         "This app doesn't accept direct insertion. The text is on your clipboard; press \u2318V.", false},
        {std::make_exception_ptr(DaxelError::insertionFailed("the field went away")),
         "Couldn't insert (" + DisplayText::errorMessage(DaxelError::insertionFailed("the field went away")) +
             "). The draft is on your clipboard.",
         true},
    };
    capturable();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.toast);
        events.clear();
        inserter->inserts.clear();
        if (const auto* o = std::get_if<InsertionOutcome>(&k.answer))
            inserter->answerNext(*o);
        else
            inserter->failNext(std::get<std::exception_ptr>(k.answer));
        auto c = chat();
        insert(*c, draftFor(std::nullopt), "  My edited text\n");
        EXPECT_EQ(*c->toast(), k.toast);
        EXPECT_FALSE(c->notice()->has_value());
        std::vector<std::string> expected{"willInsert", "insert"};
        if (k.leftOnClipboard) expected.push_back("copy:My edited text");
        EXPECT_EQ(events, expected);
        ASSERT_EQ(inserter->inserts.size(), 1u);
        const auto& written = inserter->inserts[0];
        EXPECT_EQ(written.text, "My edited text");
        EXPECT_EQ(written.placement, InsertionPlacement::atCaret);
        EXPECT_EQ(written.authorization.textDigest, InsertionAuthorization::digest("My edited text"));
        EXPECT_EQ(written.authorization.targetToken, written.targetToken);
        EXPECT_EQ(written.authorization.placement, InsertionPlacement::atCaret);
        EXPECT_EQ(written.authorization.trigger, InsertionAuthorization::Trigger::insertButton);
        EXPECT_EQ(written.authorization.issuedAt, world.clock->now());
    }
}

TEST_F(ChatDraftTest, blankTextDoesNothingAndNothingFocusedCopiesWithItsToast) {
    capturable();
    auto c = chat();
    insert(*c, draftFor("field-1"), " \n\t ");
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(c->toast()->has_value());
    EXPECT_FALSE(c->notice()->has_value());
    EXPECT_EQ(focus->reads, 0);

    inserter->target.reset();
    insert(*c, draftFor(std::nullopt), " Hello ");
    EXPECT_EQ(events, std::vector<std::string>{"copy:Hello"});
    EXPECT_EQ(*c->toast(), "Copied. Nothing editable was focused, so paste with \u2318V.");
    EXPECT_EQ(focus->reads, 0) << "a draft without a field skips the focus check";
}

TEST_F(ChatDraftTest, aDraftForAFieldIsInsertedOnlyWhileThatFieldOrTheChatsOwnFieldHasFocus) {
    const FieldDescriptor chatField = fieldNamed("chat-field", "Subject");
    struct Case {
        const char* name;
        bool fieldChat;
        bool withFocus;
        std::optional<FieldDescriptor> focused;
        std::optional<std::string> notice;  // none: inserted
    };
    const std::string back = "Click back into \u201C";
    const std::string tail = "\u201D, then press Insert. Nothing was inserted.";
    const std::vector<Case> cases{
        {"the draft's own field", false, true, fieldNamed("field-1", "Body"), std::nullopt},
        {"the chat's field, draft addressed elsewhere", true, true, chatField, std::nullopt},
        {"another field, plain chat", false, true, fieldNamed("other", "Search"), back + "a reply to Ann" + tail},
        {"nothing focused, field chat", true, true, std::nullopt, back + "Subject" + tail},
        {"another field, field chat", true, true, fieldNamed("other", "Search"), back + "Subject" + tail},
        {"no focus service", false, false, fieldNamed("field-1", "Body"), back + "a reply to Ann" + tail},
    };
    capturable();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        events.clear();
        inserter->inserts.clear();
        focus->set(k.focused);
        auto c = chat(k.fieldChat ? ConversationOrigin::fieldAssist(chatField) : ConversationOrigin::daxel(), nullptr,
                      k.withFocus);
        insert(*c, draftFor("field-1"), "Hi Ann");
        if (k.notice) {
            ASSERT_TRUE(c->notice()->has_value());
            EXPECT_EQ((*c->notice())->message, *k.notice);
            EXPECT_FALSE((*c->notice())->isProblem);
            EXPECT_FALSE((*c->notice())->settingsTab.has_value());
            EXPECT_TRUE(events.empty()) << "nothing copied, nothing inserted";
            EXPECT_FALSE(c->toast()->has_value());
        } else {
            EXPECT_FALSE(c->notice()->has_value());
            ASSERT_EQ(inserter->inserts.size(), 1u);
            EXPECT_EQ(inserter->inserts[0].text, "Hi Ann");
            EXPECT_EQ(*c->toast(), "Inserted.");
        }
    }
}

TEST_F(ChatDraftTest, aFieldChatInsertsWhereTheFieldPrefers) {
    struct Case {
        std::optional<std::string> current, selected;
        InsertionPlacement placement;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, InsertionPlacement::atCaret},
        {"  \n", std::nullopt, InsertionPlacement::atCaret},
        {"Dear Ann", std::nullopt, InsertionPlacement::replaceField},
        {"Dear Ann", "Ann", InsertionPlacement::replaceSelection},
    };
    capturable();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.current.value_or("<none>"));
        inserter->inserts.clear();
        FieldDescriptor f = fieldNamed("chat-field", "Body");
        f.currentText = k.current;
        f.selectedText = k.selected;
        auto c = chat(ConversationOrigin::fieldAssist(f));
        insert(*c, draftFor(std::nullopt), "Hello");
        ASSERT_EQ(inserter->inserts.size(), 1u);
        EXPECT_EQ(inserter->inserts[0].placement, k.placement);
        EXPECT_EQ(inserter->inserts[0].authorization.placement, k.placement);
    }
}

TEST_F(ChatDraftTest, theRealInserterWritesIntoTheFocusedFieldOfTheApplicationTheUserWasIn) {
    using namespace insertion::testing;
    Desk desk({application(101, "org.example.notes", "Notes", {textField("note", "", 0, 0)})});
    auto c = chat(ConversationOrigin::daxel(), desk.inserter);
    insert(*c, draftFor(std::nullopt), "Meet at noon\n");
    EXPECT_EQ(*c->toast(), "Inserted.");
    EXPECT_EQ(desk.value("note"), "Meet at noon");
    EXPECT_EQ(events, std::vector<std::string>{"willInsert"});
    EXPECT_EQ(desk.pasteboard.plainText(), "user clipboard") << "the user's clipboard is untouched";
}

TEST_F(ChatDraftTest, withTheRealInserterAndNoFieldToWriteIntoTheTextEndsOnTheClipboard) {
    using namespace insertion::testing;
    {
        SCOPED_TRACE("an application without a text field: the inserter copies");
        Desk desk({application(101, "org.example.viewer", "Viewer", {})});
        auto c = chat(ConversationOrigin::daxel(), desk.inserter);
        insert(*c, draftFor(std::nullopt), "Meet at noon");
        EXPECT_EQ(*c->toast(), "This app doesn't accept direct insertion. The text is on your clipboard; press \u2318V.");
        EXPECT_EQ(desk.pasteboard.plainText(), "Meet at noon");
    }
    {
        SCOPED_TRACE("no other application: nothing is captured and the chat copies");
        events.clear();
        Desk desk({}, ownPID);
        auto c = chat(ConversationOrigin::daxel(), desk.inserter);
        insert(*c, draftFor(std::nullopt), "Meet at noon");
        EXPECT_EQ(events, std::vector<std::string>{"copy:Meet at noon"});
        EXPECT_EQ(*c->toast(), "Copied. Nothing editable was focused, so paste with \u2318V.");
    }
}

TEST_F(ChatDraftTest, copiesAreExactAndEmptyOnesDoNothing) {
    auto c = chat();
    c->copyDraft("");
    ChatTurn silent;
    silent.role = ChatTurn::Role::assistant;
    c->copy(silent);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(c->toast()->has_value());

    c->copyDraft("  Dear Ann,\n");
    EXPECT_EQ(events, std::vector<std::string>{"copy:  Dear Ann,\n"});
    EXPECT_EQ(*c->toast(), "Copied.");

    events.clear();
    ChatTurn answer;
    answer.role = ChatTurn::Role::assistant;
    answer.segments = {ChatSegment::text("It is on Friday [1]."), ChatSegment::text("Bring the slides.")};
    c->copy(answer);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "copy:" + ChatMarkdown::copyText(answer.text()));
    EXPECT_EQ(events[0].find("[1]"), std::string::npos);
}

TEST_F(ChatDraftTest, aNewerToastReplacesTheOlderAtOnceAndGetsItsOwnFullTime) {
    auto c = chat();
    c->showToast("first");
    world.scheduler->advance(std::chrono::seconds(1));
    world.main.drainUntilIdle();
    c->showToast("second");
    EXPECT_EQ(*c->toast(), "second");
    world.scheduler->advance(std::chrono::milliseconds(2999));
    world.main.drainUntilIdle();
    EXPECT_EQ(*c->toast(), "second") << "the first toast's timer must not clear the second";
    world.scheduler->advance(std::chrono::milliseconds(1));
    world.main.drainUntilIdle();
    EXPECT_FALSE(c->toast()->has_value());
}

// MARK: - Model choice

class ChatModelChoiceTest : public ::testing::Test {
protected:
    ChatModelChoiceTest() { world.useAnthropic(); }

    ChatWorld world;

    std::shared_ptr<ChatViewModel> loaded(std::optional<Conversation> conversation) {
        auto c = std::make_shared<ChatViewModel>(world.dependencies(), ConversationOrigin::daxel(), std::move(conversation));
        c->load();
        world.main.drainUntilIdle();
        return c;
    }
    void select(ChatViewModel& c, ChatViewModel::ModelChoice choice) {
        bool done = false;
        c.selectModel(choice, [&] { done = true; });
        world.main.drainUntilIdle();
        ASSERT_TRUE(done);
    }
    std::optional<std::string> storedModel(const std::string& id) {
        return world.sqlite->conversation(TypedID<Conversation>(id))->modelID;
    }
    /// Makes a local OpenAI-compatible server, id "local", the active provider.
    void useLocalProvider(TaskModels models, std::optional<std::string> hardWriting = std::nullopt) {
        ProviderConfiguration local;
        local.id = TypedID<ProviderConfiguration>("local");
        local.kind = ProviderKind::openAICompatible;
        local.displayName = "Ollama";
        local.baseURL = "http://127.0.0.1:11434/v1";
        local.models = std::move(models);
        local.hardWritingModel = std::move(hardWriting);
        world.settings->update([&](AppSettings& s) {
            s.ai.providers = {local};
            s.ai.activeProviderID = local.id;
        });
    }
};

TEST_F(ChatModelChoiceTest, aBoundChatSavesTheStrongerModelAndNothingForStandard) {
    auto c = loaded(world.addConversation("c1"));
    const std::string stronger = *c->strongerModelID();
    select(*c, ChatViewModel::ModelChoice::standard);
    EXPECT_EQ(world.conversations->updateCalls, 0) << "choosing the current mode again saves nothing";

    c->selectModel(ChatViewModel::ModelChoice::stronger);
    EXPECT_EQ(*c->modelChoice(), ChatViewModel::ModelChoice::stronger);
    EXPECT_EQ((*c->conversation())->modelID, stronger) << "the conversation changes before the save returns";
    world.main.drainUntilIdle();
    EXPECT_EQ(world.conversations->updateCalls, 1);
    EXPECT_EQ(storedModel("c1"), stronger);
    EXPECT_EQ(c->selectedModelID(), stronger);

    select(*c, ChatViewModel::ModelChoice::standard);
    EXPECT_EQ(storedModel("c1"), std::nullopt);
    EXPECT_EQ((*c->conversation())->modelID, std::nullopt);

    auto reopened = loaded(world.sqlite->conversation(TypedID<Conversation>("c1")));
    EXPECT_EQ(*reopened->modelChoice(), ChatViewModel::ModelChoice::standard);
}

TEST_F(ChatModelChoiceTest, aFailedSaveKeepsTheChoiceAndSaysSo) {
    auto c = loaded(world.addConversation("c1"));
    world.conversations->failUpdate = true;
    select(*c, ChatViewModel::ModelChoice::stronger);
    EXPECT_EQ(*c->modelChoice(), ChatViewModel::ModelChoice::stronger);
    ASSERT_TRUE(c->notice()->has_value());
    EXPECT_EQ((*c->notice())->message, "Couldn't save the model choice: read-only");
    EXPECT_TRUE((*c->notice())->isProblem);
    EXPECT_EQ(storedModel("c1"), std::nullopt);
}

TEST_F(ChatModelChoiceTest, theStrongerChoiceOfANewChatIsCarriedByTheConversationItsFirstTurnCreates) {
    auto c = loaded(std::nullopt);
    select(*c, ChatViewModel::ModelChoice::stronger);
    EXPECT_EQ(world.conversations->updateCalls, 0);
    world.agent->script({{}, ScriptedAgent::Ending::finish});
    c->setComposerText("hello");
    c->send();
    world.main.drainUntilIdle();
    ASSERT_TRUE(c->conversationID().has_value());
    EXPECT_EQ(storedModel(c->conversationID()->rawValue), *c->strongerModelID());
    ASSERT_EQ(world.agent->requests().size(), 1u);
    EXPECT_EQ(world.agent->requests()[0].modelID, *c->strongerModelID());
}

TEST_F(ChatModelChoiceTest, anOpenAICompatibleProviderOffersItsOwnModelsAndTheChoiceStaysWithIt) {
    useLocalProvider(TaskModels{"qwen2.5", "qwen2.5", "llama3.1", " mistral-small "}, "llama3.1");
    auto c = loaded(world.addConversation("c1"));
    using Option = ChatViewModel::ModelOption;
    EXPECT_EQ(c->modelOptions(), (std::vector<Option>{{"llama3.1", "llama3.1"}, {"mistral-small", "mistral-small"},
                                                       {"qwen2.5", "qwen2.5"}}))
        << "the chat's model first, each configured model once, no Anthropic model";
    EXPECT_EQ(c->selectedModelOption(), 0u);
    EXPECT_EQ(c->selectedModelLabel(), "llama3.1");

    bool done = false;
    c->selectModelOption(2, [&] { done = true; });
    world.main.drainUntilIdle();
    ASSERT_TRUE(done);
    EXPECT_EQ(storedModel("c1"), "qwen2.5");
    EXPECT_EQ(c->selectedModelID(), "qwen2.5");
    world.agent->script({{}, ScriptedAgent::Ending::finish});
    c->setComposerText("hello");
    c->send();
    world.main.drainUntilIdle();
    ASSERT_EQ(world.agent->requests().size(), 1u);
    EXPECT_EQ(world.agent->requests()[0].modelID, "qwen2.5");

    // Reopened under the same provider the choice is back; under Anthropic its model is not offered.
    EXPECT_EQ(loaded(world.sqlite->conversation(TypedID<Conversation>("c1")))->selectedModelOption(), 2u);
    world.useAnthropic();
    auto anthropic = loaded(world.sqlite->conversation(TypedID<Conversation>("c1")));
    EXPECT_EQ(anthropic->modelOptions().size(), 2u);
    EXPECT_EQ(anthropic->selectedModelOption(), 0u);
    EXPECT_EQ(anthropic->selectedModelLabel(), ChatModelLabel::display(*anthropic->standardModelID()));

    c->selectModelOption(7);
    world.main.drainUntilIdle();
    EXPECT_EQ(storedModel("c1"), "qwen2.5") << "an option past the menu does nothing";
}

// The menu also offers what the provider's own server lists after the configured models, each
// once; a chat that chose a model only the server lists gets its choice back when reopened, and
// another provider's server is not asked for a chat under Anthropic.
TEST_F(ChatModelChoiceTest, theMenuAddsTheModelsTheServerListsAndAChoiceOfOneComesBack) {
    useLocalProvider(TaskModels{"qwen2.5", "qwen2.5", "qwen2.5", "qwen2.5"});
    world.servers->lists["local"] = {"gemma-3-12b", "qwen2.5", "phi-4"};
    auto c = loaded(world.addConversation("c1"));
    using Option = ChatViewModel::ModelOption;
    EXPECT_EQ(c->modelOptions(),
              (std::vector<Option>{{"qwen2.5", "qwen2.5"}, {"gemma-3-12b", "gemma-3-12b"}, {"phi-4", "phi-4"}}));
    EXPECT_EQ(world.servers->asked, std::vector<std::string>{"local"});

    bool done = false;
    c->selectModelOption(2, [&] { done = true; });
    world.main.drainUntilIdle();
    ASSERT_TRUE(done);
    EXPECT_EQ(storedModel("c1"), "phi-4");
    auto reopened = loaded(world.sqlite->conversation(TypedID<Conversation>("c1")));
    EXPECT_EQ(reopened->selectedModelLabel(), "phi-4");
    EXPECT_EQ(reopened->selectedModelOption(), 2u);

    // A server that lists nothing leaves the configured models; under Anthropic none is asked.
    world.servers->lists.clear();
    EXPECT_EQ(loaded(world.addConversation("c2"))->modelOptions(), (std::vector<Option>{{"qwen2.5", "qwen2.5"}}));
    world.useAnthropic();
    const auto asked = world.servers->asked.size();
    EXPECT_EQ(loaded(world.addConversation("c3"))->modelOptions().size(), 2u);
    EXPECT_EQ(world.servers->asked.size(), asked);
}

// A provider set up or switched in Settings while the chat is open: the menu follows at once, the
// new provider's server is asked, and a stored chat's choice comes back under its provider.
TEST_F(ChatModelChoiceTest, theMenuFollowsAProviderChosenWhileTheChatIsOpen) {
    world.settings->update([](AppSettings& s) {
        s.ai.providers.clear();
        s.ai.activeProviderID.reset();
    });
    world.addConversation("c1", "T", std::string("phi-4"));
    auto stored = loaded(world.sqlite->conversation(TypedID<Conversation>("c1")));
    auto fresh = loaded(std::nullopt);
    const auto labels = [](const ChatViewModel& c) {
        std::vector<std::string> out;
        for (const auto& option : c.modelOptions()) out.push_back(option.label);
        return out;
    };
    EXPECT_TRUE(labels(*stored).empty());

    useLocalProvider(TaskModels{"qwen2.5", "qwen2.5", "qwen2.5", "qwen2.5"});
    world.servers->lists["local"] = {"phi-4"};
    for (auto* c : {stored.get(), fresh.get()}) c->providerSettingsChanged();
    world.main.drainUntilIdle();
    EXPECT_EQ(labels(*stored), (std::vector<std::string>{"qwen2.5", "phi-4"}));
    EXPECT_EQ(stored->selectedModelLabel(), "phi-4") << "the stored choice, once the server lists it";
    EXPECT_EQ(fresh->selectedModelLabel(), "qwen2.5");
    EXPECT_EQ(world.servers->asked.size(), 2u);
    fresh->selectModelOption(1);

    world.useAnthropic();
    for (auto* c : {stored.get(), fresh.get()}) c->providerSettingsChanged();
    world.main.drainUntilIdle();
    for (auto* c : {stored.get(), fresh.get()}) {
        EXPECT_EQ(labels(*c), (std::vector<std::string>{"Sonnet 5.5", "Opus 5.5"}));
        EXPECT_EQ(c->selectedModelLabel(), "Sonnet 5.5") << "no model of the other provider is kept";
    }
    EXPECT_EQ(world.servers->asked.size(), 2u) << "Anthropic's server is not asked";
}

// Anthropic's model names appear only where Anthropic answers: its own provider or the hosted
// gateway (which answers whatever provider the settings still name). An OpenAI-compatible
// provider offers its configured models and what its server lists; without a provider, or with
// one that names no model and whose server lists none, the menu is empty and names nothing.
TEST_F(ChatModelChoiceTest, theMenuNamesOnlyTheModelsOfWhatAnswersTheChat) {
    struct Case {
        const char* name;
        std::optional<TaskModels> local;  ///< the active OpenAI-compatible provider's models
        bool anthropic, managed;
        std::vector<std::string> listed;  ///< what the local server lists
        std::vector<std::string> options;
        bool asksServer;
    };
    const TaskModels unnamed{"", "", "", ""}, qwen{"qwen2.5", "qwen2.5", "qwen2.5", "qwen2.5"};
    for (const Case& k : {
             Case{"no provider", std::nullopt, false, false, {}, {}, false},
             Case{"Anthropic", std::nullopt, true, false, {}, {"Sonnet 5.5", "Opus 5.5"}, false},
             Case{"hosted gateway", qwen, false, true, {"phi-4"}, {"Sonnet 5.5", "Opus 5.5"}, false},
             Case{"configured models", qwen, false, false, {}, {"qwen2.5"}, true},
             Case{"listed models only", unnamed, false, false, {"gemma-3-12b", "phi-4"}, {"gemma-3-12b", "phi-4"}, true},
             Case{"no model named or listed", unnamed, false, false, {}, {}, true},
         }) {
        SCOPED_TRACE(k.name);
        ChatWorld local;
        local.usesManagedModels = k.managed;
        if (k.anthropic) local.useAnthropic();
        if (k.local) {
            ProviderConfiguration server;
            server.id = TypedID<ProviderConfiguration>("local");
            server.kind = ProviderKind::openAICompatible;
            server.baseURL = "http://127.0.0.1:11434/v1";
            server.models = *k.local;
            local.settings->update([&](AppSettings& s) {
                s.ai.providers = {server};
                s.ai.activeProviderID = server.id;
            });
            local.servers->lists["local"] = k.listed;
        }
        // A chat that once ran on the stronger Anthropic model, and a new one.
        local.addConversation("c1", "T", std::string(ModelDefaults::anthropicAgentEscalated));
        for (auto conversation : {local.sqlite->conversation(TypedID<Conversation>("c1")), std::optional<Conversation>()}) {
            auto c = std::make_shared<ChatViewModel>(local.dependencies(), ConversationOrigin::daxel(), conversation);
            c->load();
            local.main.drainUntilIdle();
            std::vector<std::string> labels;
            for (const auto& option : c->modelOptions()) labels.push_back(option.label);
            const bool stored = conversation.has_value();
            EXPECT_EQ(labels, k.options) << (stored ? "stored chat" : "new chat");
            std::string shown = k.options.empty() ? "" : k.options[0];
            if (stored && (k.anthropic || k.managed)) shown = "Opus 5.5";
            EXPECT_EQ(c->selectedModelLabel(), shown) << (stored ? "stored chat" : "new chat");
        }
        EXPECT_EQ(!local.servers->asked.empty(), k.asksServer);

        // The turn asks for no model the menu does not offer: the provider's own default answers.
        local.agent->script({{}, ScriptedAgent::Ending::finish});
        auto c = std::make_shared<ChatViewModel>(local.dependencies(), ConversationOrigin::daxel(),
                                                 local.sqlite->conversation(TypedID<Conversation>("c1")));
        c->load();
        local.main.drainUntilIdle();
        c->send("hello");
        local.main.drainUntilIdle();
        ASSERT_EQ(local.agent->requests().size(), 1u);
        const auto sent = local.agent->requests()[0].modelID;
        if (k.options.empty())
            EXPECT_EQ(sent, std::nullopt);
        else if (k.anthropic || k.managed)
            EXPECT_EQ(sent, std::string(ModelDefaults::anthropicAgentEscalated));
        else
            EXPECT_EQ(sent, k.options[0]);
    }
}

}  // namespace
}  // namespace daxel::ui
