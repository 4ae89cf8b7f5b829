#include "DaxelUI/Views/Daxel/DaxelRootView.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"

#include <mutex>

namespace daxel::ui {

void URLItemProvider::loadFileURL(std::function<void(std::optional<std::string>)> done) {
    if (!url_.isLocalFile()) return done(std::nullopt);
    done(url_.toString(QUrl::FullyEncoded).toStdString());
}

namespace {

/// The URLs of one drop as their loads finish, and how many loads are still out.
struct LockedURLs {
    std::mutex lock;
    std::vector<std::string> urls;
    std::size_t outstanding = 0;
};

}  // namespace

void DaxelRootView::receive(std::vector<std::shared_ptr<DropItemProvider>> providers, MainActor& main,
                            std::function<void(std::vector<std::string>)> then) {
    auto group = std::make_shared<LockedURLs>();
    std::vector<std::shared_ptr<DropItemProvider>> loading;
    for (auto& provider : providers)
        if (provider && provider->hasFileURL()) loading.push_back(provider);
    group->outstanding = loading.size() + 1;  // one more for the loop itself
    auto finish = [group, &main, then](std::optional<std::string> url) {
        std::lock_guard hold(group->lock);
        if (url) group->urls.push_back(std::move(*url));
        if (--group->outstanding > 0) return;
        main.post([group, then] {
            std::vector<std::string> urls;
            {
                std::lock_guard read(group->lock);
                urls = group->urls;
            }
            then(std::move(urls));
        });
    };
    for (auto& provider : loading) provider->loadFileURL(finish);
    finish(std::nullopt);
}

QString DaxelRootView::kind(const PillPresentation& presentation) {
    return std::visit(
        [](const auto& c) -> QString {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, PillPresentation::Idle>) return "idle";
            if constexpr (std::is_same_v<C, PillPresentation::Results>) return "results";
            if constexpr (std::is_same_v<C, PillPresentation::Hover>) return "hover";
            if constexpr (std::is_same_v<C, PillPresentation::Toast>) return "toast";
            if constexpr (std::is_same_v<C, PillPresentation::Reminder>) return "reminder";
            if constexpr (std::is_same_v<C, PillPresentation::Drop>) return "drop";
            if constexpr (std::is_same_v<C, PillPresentation::Dictation>) return "dictation";
        },
        presentation.value);
}

DaxelRootAdapter::DaxelRootAdapter(DaxelViewModel& model, DaxelLayoutModel& layout, MainActor& main,
                                   QObject* parent)
    : QObject(parent),
      model_(model),
      layout_(layout),
      main_(main),
      windowButton_({}, [weak = std::weak_ptr(self_)](const WindowRequest& request) {
          auto self = weak.lock();
          if (!self) return;
          // The router is not kept alive by the button.
          if (auto router = (*self)->model_.router.lock()) router->open(request);
      }) {
    // The chat tab's views use the chat's own QML types.
    ChatViews::install();
    const auto changed = [this](const auto&) { refresh(); };
    watching_.push_back(model_.state().observe(changed));
    watching_.push_back(model_.toast().observe(changed));
    watching_.push_back(model_.panelTab().observe(changed));
    watching_.push_back(model_.isDropTargeted().observe(changed));
    watching_.push_back(layout_.metrics.observe(changed));
    watching_.push_back(model_.focusToken().observe([this](int) { Q_EMIT focusTokenChanged(); }));
    if (const auto& status = model_.status()) {
        watching_.push_back(status->coverageNote().observe([this](const auto&) { Q_EMIT statusChanged(); }));
        // The status model keeps its observers for its whole life; they hold this adapter weakly.
        const std::weak_ptr weak(self_);
        status->addCaptureObserver([weak] {
            if (auto self = weak.lock()) Q_EMIT (*self)->statusChanged();
        });
        status->addPipelineObserver([weak](const PipelineStatus&) {
            if (auto self = weak.lock()) Q_EMIT (*self)->statusChanged();
        });
    }
    refresh();
}

DaxelRootAdapter::~DaxelRootAdapter() = default;

QObject* DaxelRootAdapter::chatSessions() {
    const auto* panel = dynamic_cast<const ChatSessionsForPanel*>(model_.chatSessions().get());
    if (!panel) return nullptr;
    if (!chat_ || chat_->sessions() != panel->store()) {
        const std::weak_ptr weak(self_);
        ChatSessionsAdapter::PanelHooks hooks{[weak] {
                                                  if (auto self = weak.lock()) (*self)->model_.dismiss();
                                              },
                                              [weak] {
                                                  if (auto self = weak.lock()) (*self)->model_.openChatWindow();
                                              }};
        chat_ = std::make_unique<ChatSessionsAdapter>(panel->store(), hooks);
    }
    return chat_.get();
}

void DaxelRootAdapter::refresh() {
    if (auto router = model_.router.lock()) windowButton_.setSections(router->mainWindowSections());
    Q_EMIT presentationChanged();
}

QString DaxelRootAdapter::kind() const { return DaxelRootView::kind(model_.presentation()); }

bool DaxelRootAdapter::activity() const {
    const auto presentation = model_.presentation();
    const auto* idle = std::get_if<PillPresentation::Idle>(&presentation.value);
    return idle && idle->activity;
}

double DaxelRootAdapter::pillWidth() const { return DaxelGeometry::size(model_.presentation(), metrics()).width; }
double DaxelRootAdapter::pillHeight() const { return DaxelGeometry::size(model_.presentation(), metrics()).height; }
bool DaxelRootAdapter::isOpen() const { return model_.state()->phase == DaxelPhase::open; }
QString DaxelRootAdapter::toastText() const {
    const auto& toast = *model_.toast();
    return toast ? displayQString(*toast) : QString();
}
QString DaxelRootAdapter::notice() const {
    const auto notice = model_.panelNotice();
    return notice ? displayQString(*notice) : QString();
}

QString DaxelRootAdapter::accessibleName() const {
    if (std::holds_alternative<PillPresentation::Idle>(model_.presentation().value))
        return "Daxel, " + captureTitle();
    return "Daxel";
}

QString DaxelRootAdapter::panelTab() const { return *model_.panelTab() == PanelTab::files ? "files" : "chat"; }
void DaxelRootAdapter::setPanelTab(const QString& tab) {
    model_.setPanelTab(tab == "files" ? PanelTab::files : PanelTab::chat);
}
bool DaxelRootAdapter::isDropTargeted() const { return *model_.isDropTargeted(); }
void DaxelRootAdapter::setDropTargeted(bool targeted) { model_.setDropTargeted(targeted); }

bool DaxelRootAdapter::hasCoverageNote() const {
    return model_.status() && model_.status()->coverageNote()->has_value();
}
QString DaxelRootAdapter::coverageTitle() const {
    return hasCoverageNote() ? displayQString((*model_.status()->coverageNote())->title) : QString();
}
QString DaxelRootAdapter::coverageDetail() const {
    return hasCoverageNote() ? displayQString((*model_.status()->coverageNote())->detail) : QString();
}
QString DaxelRootAdapter::captureTitle() const {
    return model_.status() ? displayQString(model_.status()->presentation().title) : QString();
}
bool DaxelRootAdapter::pipelineBusy() const {
    return model_.status() && model_.status()->pipeline()->phase != PipelineStatus::Phase::idle;
}

void DaxelRootAdapter::click() {
    if (std::holds_alternative<PillPresentation::Reminder>(model_.presentation().value)) return;
    if (model_.state()->phase != DaxelPhase::open) model_.open();
}

void DaxelRootAdapter::accessibilityPress() {
    if (model_.state()->phase != DaxelPhase::open) model_.open();
}

bool DaxelRootAdapter::acceptsDrag(const QList<QUrl>& urls) const {
    for (const QUrl& url : urls)
        if (url.isLocalFile()) return true;
    return false;
}

bool DaxelRootAdapter::drop(const QList<QUrl>& urls) {
    std::vector<std::shared_ptr<DropItemProvider>> providers;
    for (const QUrl& url : urls) providers.push_back(std::make_shared<URLItemProvider>(url));
    DaxelRootView::receive(std::move(providers), main_, [weak = std::weak_ptr(self_)](std::vector<std::string> urls) {
        auto self = weak.lock();
        if (!self) return;
        auto& model = (*self)->model_;
        model.setPanelTab(PanelTab::files);
        if (const auto& drops = model.drops()) drops->drop(std::move(urls));
    });
    return showsTabs();
}

}  // namespace daxel::ui
