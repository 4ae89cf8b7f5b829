#pragma once
// The one object through which the user interface and the application controller reach every
// service. A plain value: each field holds a shared service through its interface, so every
// copy reaches the same services; any field may be replaced on a copy without touching the
// others. The twelve services before `fieldFocus` are always present; the optional ones are
// null when absent, and a feature that needs an absent one is left out.

#include <memory>

#include "DaxelCore/AboutYou/AboutFact.hpp"
#include "DaxelCore/Account/AccountUser.hpp"
#include "DaxelCore/Dictation/DictationControlling.hpp"
#include "DaxelCore/Drops/DroppedItem.hpp"
#include "DaxelCore/Protocols/AgentService.hpp"
#include "DaxelCore/Protocols/CaptureController.hpp"
#include "DaxelCore/Protocols/ConversationStore.hpp"
#include "DaxelCore/Protocols/DashboardProvider.hpp"
#include "DaxelCore/Protocols/FieldFillService.hpp"
#include "DaxelCore/Protocols/FieldFocusSource.hpp"
#include "DaxelCore/Protocols/GraphSnapshotProvider.hpp"
#include "DaxelCore/Protocols/HybridRetriever.hpp"
#include "DaxelCore/Protocols/IngestPipelineControl.hpp"
#include "DaxelCore/Protocols/MemoryStore.hpp"
#include "DaxelCore/Protocols/ProviderConnectionTester.hpp"
#include "DaxelCore/Protocols/RecallService.hpp"
#include "DaxelCore/Protocols/SecretStore.hpp"
#include "DaxelCore/Protocols/SettingsStore.hpp"
#include "DaxelCore/Protocols/StyleProfileLearner.hpp"
#include "DaxelCore/Protocols/TextInserter.hpp"
#include "DaxelCore/Protocols/VoiceStore.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Protocols/WritingService.hpp"
#include "DaxelCore/Todo/PlannedReminder.hpp"
#include "DaxelCore/Todo/TodoItem.hpp"
#include "DaxelCore/Voice/VoiceWriting.hpp"

namespace daxel {

struct DaxelServices {
    std::shared_ptr<MemoryStore> store;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<SecretStore> secrets;
    std::shared_ptr<CaptureController> capture;
    std::shared_ptr<IngestPipelineControl> pipeline;
    std::shared_ptr<HybridRetriever> retriever;
    std::shared_ptr<RecallService> recall;
    std::shared_ptr<WritingService> writing;
    std::shared_ptr<StyleProfileLearner> styleLearner;
    std::shared_ptr<TextInserter> inserter;
    std::shared_ptr<ProviderConnectionTester> providerTester;
    std::shared_ptr<const WallClock> clock;
    std::shared_ptr<FieldFocusSource> fieldFocus;
    std::shared_ptr<FieldFillService> fieldFill;
    std::shared_ptr<AgentService> agent;
    std::shared_ptr<ConversationStore> conversations;
    std::shared_ptr<DashboardProvider> dashboard;
    std::shared_ptr<GraphSnapshotProvider> graph;
    std::shared_ptr<VoiceStore> voiceStore;
    std::shared_ptr<VoiceWriting> voiceWriter;
    std::shared_ptr<TodoStoring> todos;
    std::shared_ptr<ReminderPlanning> reminderPlanner;
    std::shared_ptr<AboutYouStoring> aboutYou;
    std::shared_ptr<DropStoring> drops;
    std::shared_ptr<DictationControlling> dictation;
    std::shared_ptr<AccountServicing> account;
    /// Language-model requests go through the hosted model gateway of the account service;
    /// false in local-provider mode, with the user's own provider settings.
    bool usesManagedModels = false;
    std::shared_ptr<AboutYouCurating> aboutYouCurator;

    /// Stores each argument in the field of the same name and does nothing else: no service is
    /// started, checked or called. The curator comes after `aboutYou` here, although its field
    /// is the last.
    DaxelServices(std::shared_ptr<MemoryStore> store, std::shared_ptr<SettingsStore> settings,
                  std::shared_ptr<SecretStore> secrets, std::shared_ptr<CaptureController> capture,
                  std::shared_ptr<IngestPipelineControl> pipeline, std::shared_ptr<HybridRetriever> retriever,
                  std::shared_ptr<RecallService> recall, std::shared_ptr<WritingService> writing,
                  std::shared_ptr<StyleProfileLearner> styleLearner, std::shared_ptr<TextInserter> inserter,
                  std::shared_ptr<ProviderConnectionTester> providerTester, std::shared_ptr<const WallClock> clock,
                  std::shared_ptr<FieldFocusSource> fieldFocus, std::shared_ptr<FieldFillService> fieldFill,
                  std::shared_ptr<AgentService> agent, std::shared_ptr<ConversationStore> conversations,
                  std::shared_ptr<DashboardProvider> dashboard, std::shared_ptr<GraphSnapshotProvider> graph,
                  std::shared_ptr<VoiceStore> voiceStore, std::shared_ptr<VoiceWriting> voiceWriter,
                  std::shared_ptr<TodoStoring> todos, std::shared_ptr<ReminderPlanning> reminderPlanner,
                  std::shared_ptr<AboutYouStoring> aboutYou, std::shared_ptr<AboutYouCurating> aboutYouCurator,
                  std::shared_ptr<DropStoring> drops, std::shared_ptr<DictationControlling> dictation,
                  std::shared_ptr<AccountServicing> account, bool usesManagedModels)
        : store(std::move(store)),
          settings(std::move(settings)),
          secrets(std::move(secrets)),
          capture(std::move(capture)),
          pipeline(std::move(pipeline)),
          retriever(std::move(retriever)),
          recall(std::move(recall)),
          writing(std::move(writing)),
          styleLearner(std::move(styleLearner)),
          inserter(std::move(inserter)),
          providerTester(std::move(providerTester)),
          clock(std::move(clock)),
          fieldFocus(std::move(fieldFocus)),
          fieldFill(std::move(fieldFill)),
          agent(std::move(agent)),
          conversations(std::move(conversations)),
          dashboard(std::move(dashboard)),
          graph(std::move(graph)),
          voiceStore(std::move(voiceStore)),
          voiceWriter(std::move(voiceWriter)),
          todos(std::move(todos)),
          reminderPlanner(std::move(reminderPlanner)),
          aboutYou(std::move(aboutYou)),
          drops(std::move(drops)),
          dictation(std::move(dictation)),
          account(std::move(account)),
          usesManagedModels(usesManagedModels),
          aboutYouCurator(std::move(aboutYouCurator)) {}
};

}  // namespace daxel
