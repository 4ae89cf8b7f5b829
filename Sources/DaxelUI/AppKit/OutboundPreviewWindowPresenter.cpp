#include "DaxelUI/AppKit/OutboundPreviewWindowPresenter.hpp"

#include <algorithm>
#include <cassert>

namespace daxel::ui {

bool OutboundPreviewWindowPresenter::isInteractive(LLMPurpose purpose) {
    return purpose == LLMPurpose::recall || purpose == LLMPurpose::writing || purpose == LLMPurpose::agentChat ||
           purpose == LLMPurpose::fieldAssist;
}

OutboundPreviewWindowPresenter::OutboundPreviewWindowPresenter(MainActor& main, std::unique_ptr<ReviewPanelHost> host)
    : main_(main), host_(std::move(host)) {}

OutboundPreviewWindowPresenter::~OutboundPreviewWindowPresenter() {
    if (pending_) pending_->resume(false);
    for (auto& r : queue_) r->resume(false);
    for (auto& r : backlog_) r->resume(false);
}

void OutboundPreviewWindowPresenter::Request::resume(bool approved) {
    {
        std::lock_guard lock(mutex);
        if (answer) return;
        answer = approved;
    }
    answered.notify_all();
}

bool OutboundPreviewWindowPresenter::present(const OutboundPreview& preview, std::stop_token token) {
    // The caller waits; the main actor must stay free to show the panel.
    assert(!main_.isMain());
    if (token.stop_requested()) return false;
    auto request = std::make_shared<Request>();
    request->id = nextID_++;
    request->preview = preview;
    const std::weak_ptr<OutboundPreviewWindowPresenter> weak = weak_from_this();
    main_.post([weak, request] {
        if (auto self = weak.lock()) self->enqueue(request);
        else request->resume(false);
    });
    std::unique_lock lock(request->mutex);
    if (!request->answered.wait(lock, token, [&] { return request->answer.has_value(); })) {
        // Withdrawn: the caller is answered at once, the panel or the waiting entry goes on the
        // main actor.
        request->answer = false;
        main_.post([weak, id = request->id] {
            if (auto self = weak.lock()) self->cancel(id);
        });
        return false;
    }
    return *request->answer;
}

void OutboundPreviewWindowPresenter::enqueue(RequestRef request) {
    if (isInteractive(request->preview.purpose)) {
        queue_.push_back(std::move(request));
    } else {
        backlog_.push_back(std::move(request));
        backlogChanged();
    }
    showNextIfIdle();
}

void OutboundPreviewWindowPresenter::backlogChanged() {
    if (onBacklogChange) onBacklogChange(backlogCount());
}

OutboundPreviewWindowPresenter::RequestRef OutboundPreviewWindowPresenter::nextRequest() {
    if (!queue_.empty()) {
        auto r = queue_.front();
        queue_.pop_front();
        return r;
    }
    if (isReviewingBacklog_ && !backlog_.empty()) {
        auto r = backlog_.front();
        backlog_.pop_front();
        backlogChanged();
        return r;
    }
    return nullptr;
}

void OutboundPreviewWindowPresenter::showNextIfIdle() {
    if (pending_) return;
    auto request = nextRequest();
    if (!request) {
        isReviewingBacklog_ = false;
        if (isShowingRun_) {
            isShowingRun_ = false;
            host_->restoreFocus();
        }
        return;
    }
    if (!isShowingRun_) {
        isShowingRun_ = true;
        host_->rememberFocus();
    }
    pending_ = request;
    const std::weak_ptr<OutboundPreviewWindowPresenter> weak = weak_from_this();
    // A panel's answers count only while it is the one on screen.
    host_->show(
        request->preview,
        [weak, request](bool approved) {
            if (auto self = weak.lock(); self && self->pending_ == request) self->resolve(approved);
        },
        [weak, request] {
            if (auto self = weak.lock(); self && self->pending_ == request) self->resolve(false);
        });
}

void OutboundPreviewWindowPresenter::resolve(bool approved) {
    if (!pending_) return;
    auto request = std::exchange(pending_, nullptr);
    request->resume(approved);
    host_->close();
    showNextIfIdle();
}

void OutboundPreviewWindowPresenter::cancel(uint64_t id) {
    if (pending_ && pending_->id == id) return resolve(false);
    auto take = [id](std::deque<RequestRef>& list) {
        auto it = std::find_if(list.begin(), list.end(), [id](const RequestRef& r) { return r->id == id; });
        if (it == list.end()) return false;
        (*it)->resume(false);
        list.erase(it);
        return true;
    };
    if (take(queue_)) return;
    if (take(backlog_)) backlogChanged();
}

void OutboundPreviewWindowPresenter::reviewBacklog() {
    if (backlog_.empty()) return;
    isReviewingBacklog_ = true;
    showNextIfIdle();
}

}  // namespace daxel::ui
