#pragma once
// Asks the user before a request leaves this machine. One review panel at a time: requests the
// user started (recall, writing, agent chat, Rader Ivadev) are shown at once, one after another;
// background requests wait, suspended, in a backlog until the user chooses to review them.
// Consecutive reviews form one run, and focus goes back once, when the run ends.
//
// `present` is called off the main actor and blocks its caller until the answer; all other state
// lives on the main actor.

#include "DaxelAI/Transparency/ConfirmingOutboundDataGate.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace daxel::ui {

/// Where review panels appear: the window system's side of the presenter.
class ReviewPanelHost {
public:
    virtual ~ReviewPanelHost() = default;
    /// Makes and shows the panel "Send to <provider>?" for the request. `decide` gets the
    /// user's answer; `closed` hears that the user closed the panel.
    virtual void show(const OutboundPreview& preview, std::function<void(bool)> decide, std::function<void()> closed) = 0;
    /// Closes the panel shown last without reporting it as closed by the user.
    virtual void close() = 0;
    /// Remembers the window that has the keyboard focus now.
    virtual void rememberFocus() = 0;
    /// Gives the focus back to the remembered window when it can still take it.
    virtual void restoreFocus() = 0;
};

class OutboundPreviewWindowPresenter final : public OutboundPreviewPresenting,
                                             public std::enable_shared_from_this<OutboundPreviewWindowPresenter> {
public:
    /// True for the purposes shown at once.
    static bool isInteractive(LLMPurpose purpose);

    OutboundPreviewWindowPresenter(MainActor& main, std::unique_ptr<ReviewPanelHost> host);
    /// Answers every request still waiting with false.
    ~OutboundPreviewWindowPresenter() override;

    /// Blocks until the user decides; false when declined, closed or withdrawn through `token`.
    /// Never called on the main actor.
    bool present(const OutboundPreview& preview, std::stop_token token) override;

    // Main actor.
    void reviewBacklog();
    int backlogCount() const { return static_cast<int>(backlog_.size()); }
    /// Interactive requests waiting behind the panel on screen.
    int queuedCount() const { return static_cast<int>(queue_.size()); }
    bool isReviewingBacklog() const { return isReviewingBacklog_; }
    bool isShowing() const { return pending_ != nullptr; }
    std::function<void(int)> onBacklogChange;

private:
    struct Request {
        uint64_t id = 0;
        OutboundPreview preview;
        std::mutex mutex;
        std::condition_variable_any answered;
        std::optional<bool> answer;
        /// Resumes the waiting caller; only the first answer counts.
        void resume(bool approved);
    };
    using RequestRef = std::shared_ptr<Request>;

    void enqueue(RequestRef request);
    RequestRef nextRequest();
    void showNextIfIdle();
    void resolve(bool approved);
    void cancel(uint64_t id);
    void backlogChanged();

    MainActor& main_;
    std::unique_ptr<ReviewPanelHost> host_;
    std::deque<RequestRef> queue_;
    std::deque<RequestRef> backlog_;
    bool isReviewingBacklog_ = false;
    RequestRef pending_;
    bool isShowingRun_ = false;
    std::atomic<uint64_t> nextID_{1};
};

}  // namespace daxel::ui
