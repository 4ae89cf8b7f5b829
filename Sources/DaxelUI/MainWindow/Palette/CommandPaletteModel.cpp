#include "DaxelUI/MainWindow/Palette/CommandPaletteModel.hpp"

#include "DaxelCore/Support/Log.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/Chat/Model/ChatMarkdown.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowVocabulary.hpp"
#include "DaxelUI/MainWindow/Palette/PaletteRanking.hpp"

namespace daxel::ui {

namespace {

using D = NavigationDestination;

std::string trimmed(std::string_view text) { return std::string(Text::trimmingWhiteSpace(text)); }

/// The raw text with a capital first letter ("fact" gives "Fact").
std::string capitalised(std::string_view raw) {
    std::string out(raw);
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

std::string kindName(NodeKind kind) {
    if (kind == NodeKind::styleProfile) return "Style profile";
    return capitalised(enumText(kind));
}

PaletteItem commandRow(std::string id, std::string title, std::string symbol, std::optional<std::string> shortcut,
                       PaletteCommand command) {
    return {std::move(id), PaletteItem::Kind::action, std::move(title), std::nullopt, std::move(symbol),
            std::move(shortcut), PaletteAction::command(command)};
}

/// Runs one group's store calls; a failure leaves the group empty.
template <class Group>
void appendGroup(std::vector<PaletteItem>& out, std::string_view name, Group group) {
    try {
        auto rows = group();
        out.insert(out.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    } catch (const std::exception& error) {
        Log::warning("ui", "palette search of " + std::string(name) + " failed: " + error.what());
    }
}

}  // namespace

CommandPaletteModel::CommandPaletteModel(DaxelServices services, Availability availability, MainActor& mainActor,
                                         Scheduler& scheduler)
    : services_(std::move(services)),
      availability_(std::move(availability)),
      main_(mainActor),
      scheduler_(scheduler) {}

CommandPaletteModel::~CommandPaletteModel() { pause_.cancel(); }

std::optional<PaletteItem> CommandPaletteModel::selectedItem() const {
    const auto& rows = *items_;
    if (*selectedIndex_ >= 0 && static_cast<std::size_t>(*selectedIndex_) < rows.size()) return rows[*selectedIndex_];
    return std::nullopt;
}

void CommandPaletteModel::setQuery(std::string text) {
    if (!query_.set(std::move(text))) return;
    rebuild();
    scheduleSearch();
}

std::vector<PaletteItem> CommandPaletteModel::localItems() const { return localItems(availability_()); }

std::vector<PaletteItem> CommandPaletteModel::localItems(const MainWindowAvailability& availability) {
    std::vector<PaletteItem> rows;
    for (MainWindowSection s : availability.sections()) {
        std::optional<std::string> shortcut;
        if (auto key = commandKey(s)) shortcut = "⌘" + *key;
        rows.push_back({"section." + std::string(enumText(s)), PaletteItem::Kind::section, std::string(title(s)),
                        std::nullopt, std::string(symbolName(s)), shortcut,
                        PaletteAction::navigate(defaultDestination(s))});
    }
    if (availability.hasChat) {
        rows.push_back(commandRow("action.newChat", "New Chat", "square.and.pencil", "⌘N", PaletteCommand::newChat));
        rows.push_back(commandRow("action.chatWindow", "Open Chat in Window", "macwindow", "⇧⌘O",
                                  PaletteCommand::openChatWindow));
    }
    rows.push_back(commandRow("action.capture", "Pause or Resume Capture", "pause.circle", std::nullopt,
                              PaletteCommand::toggleCapture));
    rows.push_back(commandRow("action.export", "Export Everything…", "square.and.arrow.up", std::nullopt,
                              PaletteCommand::exportData));
    rows.push_back(commandRow("action.setup", "Setup Guide", "questionmark.circle", std::nullopt,
                              PaletteCommand::setupGuide));
    for (PrivacyPane pane : allCases<PrivacyPane>())
        rows.push_back({"privacy." + std::string(enumText(pane)), PaletteItem::Kind::section, std::string(title(pane)),
                        "Privacy & Data", std::string(symbolName(pane)), std::nullopt,
                        PaletteAction::navigate(D::privacy(pane))});
    for (SettingsPane pane : allCases<SettingsPane>())
        rows.push_back({"settings." + std::string(enumText(pane)), PaletteItem::Kind::section,
                        std::string(title(pane)), "Settings", std::string(symbolName(pane)),
                        pane == SettingsPane::general ? std::optional<std::string>("⌘,") : std::nullopt,
                        PaletteAction::navigate(D::settings(pane))});
    return rows;
}

void CommandPaletteModel::rebuild() {
    const std::string t = trimmed(*query_);
    std::vector<PaletteItem> rows;
    if (!t.empty()) {
        rows = PaletteRanking::rank(localItems(), t);
    } else {
        for (auto& row : localItems())
            if (!row.subtitle) rows.push_back(std::move(row));
    }
    const auto previous = selectedItem();
    rows.insert(rows.end(), remote_.begin(), remote_.end());
    int64_t index = 0;
    if (previous)
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == previous->id) {
                index = static_cast<int64_t>(i);
                break;
            }
    items_.set(std::move(rows));
    selectedIndex_.set(index);
}

void CommandPaletteModel::cancelSearch() {
    ++searchGeneration_;
    pause_.cancel();
}

void CommandPaletteModel::scheduleSearch() {
    cancelSearch();
    const uint64_t generation = searchGeneration_;
    const std::string t = trimmed(*query_);
    auto start = [weak = self_.handle(), generation, t] {
        CommandPaletteModel* model = weak.get();
        if (!model || model->searchGeneration_ != generation) return;
        CommandPaletteModel& self = *model;
        self.isSearching_.set(true);
        std::function<std::vector<PaletteItem>()> blocking =
            [services = self.services_, availability = self.availability_(), t] {
                return search(services, availability, t);
            };
        self.main_.runBlocking<std::vector<PaletteItem>>(std::move(blocking), [weak, generation](std::vector<PaletteItem> rows) {
            CommandPaletteModel* model = weak.get();
            if (!model || model->searchGeneration_ != generation) return;
            CommandPaletteModel& self = *model;
            self.remote_ = std::move(rows);
            self.isSearching_.set(false);
            self.rebuild();
        });
    };
    if (t.empty()) {
        main_.post(std::move(start));
    } else {
        pause_ = scheduler_.scheduleAfter(debounce, [&main = main_, start = std::move(start)]() mutable {
            main.post(std::move(start));
        });
    }
}

void CommandPaletteModel::reset() {
    cancelSearch();
    remote_.clear();
    setQuery("");
    rebuild();
    scheduleSearch();
}

void CommandPaletteModel::moveSelection(int64_t delta) {
    const auto count = static_cast<int64_t>(items_->size());
    if (count == 0) return;
    selectedIndex_.set((((*selectedIndex_ + delta) % count) + count) % count);
}

void CommandPaletteModel::select(const PaletteItem& item) {
    const auto& rows = *items_;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == item) {
            selectedIndex_.set(static_cast<int64_t>(i));
            return;
        }
}

std::vector<PaletteItem> CommandPaletteModel::search(const std::string& query) const {
    return search(services_, availability_(), query);
}

std::vector<PaletteItem> CommandPaletteModel::search(const DaxelServices& services,
                                                     const MainWindowAvailability& availability,
                                                     const std::string& q) {
    std::vector<PaletteItem> out;
    if (availability.hasChat && services.conversations) {
        appendGroup(out, "conversations", [&] {
            ConversationQuery query;
            if (!q.empty()) query.text = q;
            query.limit = q.empty() ? 5 : 6;
            std::vector<PaletteItem> rows;
            for (const auto& summary : services.conversations->conversations(query)) {
                const auto& c = summary.conversation;
                // The answer's words, without the Markdown its folded preview still holds.
                std::optional<std::string> preview;
                if (summary.lastMessagePreview) preview = ChatMarkdown::spokenLine(*summary.lastMessagePreview);
                rows.push_back({"conversation." + c.id.rawValue, PaletteItem::Kind::conversation,
                                ChatMarkdown::plainTitle(c.title),
                                preview, "bubble.left", std::nullopt,
                                PaletteAction::navigate(D::chat(c.id))});
            }
            return rows;
        });
    }
    if (q.empty() || !services.store) return out;
    appendGroup(out, "entities", [&] {
        NodeQuery query;
        query.namePrefix = q;
        query.limit = 6;
        query.offset = 0;
        std::vector<PaletteItem> rows;
        for (const auto& node : services.store->nodes(query))
            rows.push_back({"entity." + node.id.rawValue, PaletteItem::Kind::entity, node.name, kindName(node.kind),
                            std::string(MainWindowSymbols::nodeKind(node.kind)), std::nullopt,
                            PaletteAction::navigate(D::entity(node.id))});
        return rows;
    });
    appendGroup(out, "memories", [&] {
        TextSearchQuery query;
        query.text = q;
        query.filters.targetKinds = {SearchTargetKind::memory};
        query.filters.includeInactiveMemories = false;
        query.limit = 6;
        std::vector<TypedID<Memory>> ids;
        for (const auto& hit : services.store->searchText(query))
            if (auto* m = std::get_if<SearchTarget::MemoryTarget>(&hit.target.value)) ids.push_back(m->id);
        std::vector<PaletteItem> rows;
        if (ids.empty()) return rows;
        for (const auto& memory : services.store->memories(ids))
            rows.push_back({"memory." + memory.id.rawValue, PaletteItem::Kind::memory, memory.statement,
                            capitalised(enumText(memory.kind)), "text.alignleft", std::nullopt,
                            PaletteAction::navigate(D::memory(memory.id))});
        return rows;
    });
    return out;
}

}  // namespace daxel::ui
