#include "DaxelUI/Chat/ViewModels/ConversationListModel.hpp"

#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <algorithm>

namespace daxel::ui {

ConversationListModel::ConversationListModel(MainActor& main, Scheduler& scheduler,
                                             std::shared_ptr<ConversationStore> conversations,
                                             std::shared_ptr<const WallClock> clock, MonotonicClock::Duration searchDelay)
    : main_(main),
      scheduler_(scheduler),
      conversations_(std::move(conversations)),
      clock_(std::move(clock)),
      searchDelay_(searchDelay) {}

bool ConversationListModel::isSearching() const { return !Text::trimmingSpacesAndTabs(*searchText_).empty(); }

std::vector<ConversationSection> ConversationListModel::sections() const {
    return ConversationGrouping::sections(*items_, clock_->now(), GregorianCalendar::current());
}

void ConversationListModel::setSearchText(std::string text) {
    if (searchText_.set(std::move(text))) scheduleSearch();
}

void ConversationListModel::scheduleSearch() {
    searchTask_.cancel();
    const uint64_t search = ++searchGeneration_;
    auto run = [weak = self_.handle(), search] {
        ConversationListModel* model = weak.get();
        if (!model || model->searchGeneration_ != search) return;
        model->refresh();
    };
    if (searchDelay_ <= MonotonicClock::Duration::zero()) {
        main_.post(std::move(run));
        return;
    }
    searchTask_ = scheduler_.scheduleAfter(searchDelay_, [&main = main_, run = std::move(run)]() mutable {
        main.post(std::move(run));
    });
}

void ConversationListModel::refresh(Done done) {
    const uint64_t generation = ++generation_;
    const std::string text(Text::trimmingWhiteSpace(*searchText_));
    isLoading_.set(true);
    ConversationQuery query;
    if (!text.empty()) query.text = text;
    query.limit = limit;
    auto weak = self_.handle();
    std::function<std::vector<ConversationSummary>()> blocking = [store = conversations_, query] {
        return store->conversations(query);
    };
    main_.runBlocking<std::vector<ConversationSummary>>(
        std::move(blocking),
        [weak, generation, done](std::vector<ConversationSummary> rows) {
            ConversationListModel* model = weak.get();
            if (model && model->generation_ == generation) {
                const auto& highlighted = *model->highlightedID_;
                const bool stillListed =
                    highlighted && std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.id() == *highlighted; });
                model->items_.set(std::move(rows));
                model->errorMessage_.set(std::nullopt);
                if (highlighted && !stillListed) model->highlightedID_.set(std::nullopt);
                model->isLoading_.set(false);
            }
            if (done) done();
        },
        [weak, generation, done](std::exception_ptr error) {
            ConversationListModel* model = weak.get();
            if (model && model->generation_ == generation) {
                model->errorMessage_.set("Couldn't load chats: " + DisplayText::errorMessage(error));
                model->isLoading_.set(false);
            }
            if (done) done();
        });
}

void ConversationListModel::focusSearch() { searchFocusToken_.set(*searchFocusToken_ + 1); }

void ConversationListModel::moveHighlight(int64_t offset) {
    std::vector<TypedID<Conversation>> order;
    for (const auto& section : sections())
        for (const auto& summary : section.items) order.push_back(summary.id());
    if (order.empty()) return;
    const auto count = static_cast<int64_t>(order.size());
    int64_t target = 0;
    const auto found = *highlightedID_ ? std::find(order.begin(), order.end(), **highlightedID_) : order.end();
    if (found != order.end())
        target = (found - order.begin()) + offset;
    else
        target = offset > 0 ? offset - 1 : count + offset;
    highlightedID_.set(order[static_cast<std::size_t>(std::clamp<int64_t>(target, 0, count - 1))]);
}

const ConversationSummary* ConversationListModel::item(const TypedID<Conversation>& id) const {
    for (const auto& summary : *items_)
        if (summary.id() == id) return &summary;
    return nullptr;
}

void ConversationListModel::rename(const TypedID<Conversation>& id, const std::string& title, Done done) {
    const std::string_view trimmed = Text::trimmingWhiteSpace(title);
    const ConversationSummary* summary = trimmed.empty() ? nullptr : item(id);
    if (!summary) {
        if (done) main_.post(std::move(done));
        return;
    }
    Conversation changed = summary->conversation;
    changed.title = std::string(Text::graphemePrefix(trimmed, maximumTitleLength));
    changed.isTitleUserSet = true;
    save(std::move(changed), std::move(done));
}

void ConversationListModel::togglePin(const TypedID<Conversation>& id, Done done) {
    const ConversationSummary* summary = item(id);
    if (!summary) {
        if (done) main_.post(std::move(done));
        return;
    }
    Conversation changed = summary->conversation;
    changed.isPinned = !changed.isPinned;
    save(std::move(changed), std::move(done));
}

void ConversationListModel::save(Conversation conversation, Done done) {
    auto weak = self_.handle();
    std::function<Conversation()> blocking = [store = conversations_, conversation] {
        return store->updateConversation(conversation);
    };
    main_.runBlocking<Conversation>(
        std::move(blocking),
        [weak, conversation, done](Conversation) {
            ConversationListModel* model = weak.get();
            if (!model) {
                if (done) done();
                return;
            }
            if (model->onChanged) model->onChanged(conversation);
            if ((model = weak.get())) model->refresh(done);
            else if (done) done();
        },
        [weak, done](std::exception_ptr error) {
            if (ConversationListModel* model = weak.get())
                model->errorMessage_.set("Couldn't save the change: " + DisplayText::errorMessage(error));
            if (done) done();
        });
}

void ConversationListModel::remove(const TypedID<Conversation>& id, Done done) {
    auto weak = self_.handle();
    main_.runBlocking(
        [store = conversations_, id] { store->deleteConversation(id); },
        [weak, id, done] {
            if (ConversationListModel* model = weak.get()) {
                auto rows = *model->items_;
                std::erase_if(rows, [&](const ConversationSummary& s) { return s.id() == id; });
                model->items_.set(std::move(rows));
                if (*model->highlightedID_ == id) model->highlightedID_.set(std::nullopt);
                // A refresh still on its way may have read the rows before the deletion: its
                // answer would bring the row back, so a new one replaces it.
                if (*model->isLoading_) model->refresh();
                if (model->onDeleted) model->onDeleted(id);
            }
            if (done) done();
        },
        [weak, done](std::exception_ptr error) {
            if (ConversationListModel* model = weak.get())
                model->errorMessage_.set("Couldn't delete the chat: " + DisplayText::errorMessage(error));
            if (done) done();
        });
}

}  // namespace daxel::ui
