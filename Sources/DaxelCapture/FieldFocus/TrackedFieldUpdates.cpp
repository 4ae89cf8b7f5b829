// Following a field once it is found: its text re-read after edits, its frame checked on moves,
// resizes and scrolls and polled while there is activity, blurred when it leaves view and
// described anew when it comes back.

#include "DaxelCapture/FieldFocus/AXFieldFocusTrackerPrivate.hpp"
#include "DaxelCapture/FieldFocus/FieldText.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

using Private = AXFieldFocusTracker::Private;
using Published = Private::Published;

namespace {

double secondsBetween(MonotonicClock::Instant from, MonotonicClock::Instant to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

void Private::scheduleUpdate() {
    if (!tracked) return;
    retire(updateTimer);
    const uint64_t ticket = ++updateTicket;
    updateTimer = after(timing.updateDebounce, [ticket](Private& p) {
        Step step(p);
        if (ticket == p.updateTicket) p.refreshContent();
    });
}

void Private::refreshContent() {
    retire(updateTimer);
    const auto* d = published.focusedDescriptor();
    if (!running || !tracked || !tracked->isVisible || !d) return;
    const auto& element = tracked->element;
    if (!element->fieldRole()) {
        scheduleEvaluate(0);
        return;
    }
    if (isTerminal(*tracked)) {
        checkFrame();
        return;
    }
    FieldDescriptor next = *d;
    const auto limit = reader.limits.maxValueCharacters;
    next.currentText = FieldText::prefix(element->fieldString(FieldAXAttribute::value), limit);
    next.selectedText = FieldText::prefix(element->fieldString(FieldAXAttribute::selectedText), limit);
    next.selectedRange = element->textRange(FieldAXAttribute::selectedTextRange);
    next.observedAt = clock.now();
    if (liveContentDiffers(*d, next)) {
        tracked->descriptor = next;
        storePublished(Published::focused(next), {FieldFocusEvent::updated(next)});
    }
    checkFrame();
}

void Private::checkFrameSoon() {
    const Instant now = scheduler.now();
    if (lastMoveCheck && secondsBetween(*lastMoveCheck, now) < timing.moveCheckInterval) return;
    lastMoveCheck = now;
    checkFrame();
}

void Private::checkFrame() {
    if (!tracked) return;
    const auto& element = tracked->element;
    auto frame = element->screenFrame();
    if (!frame || frame->width <= 0 || frame->height <= 0) {
        if (tracked->isVisible || !element->fieldRole()) scheduleEvaluate(0);
        return;
    }
    // A terminal's field is followed by its prompt line.
    auto placed = [&](const ScreenRect& read) {
        return isTerminal(*tracked) ? FieldDescriptorReader::terminalPromptFrame(element, read, tracked->clip) : read;
    };
    auto seen = [&](const ScreenRect& f) {
        return FieldDescriptorReader::visibility(f, tracked->clip, system->screenFrames(),
                                                 reader.limits.minimumFrameHeight) == FieldVisibility::visible;
    };
    frame = placed(*frame);
    bool visible = seen(*frame);
    // The field and its clip are read one after the other, so a window move between the two reads
    // can show the field outside its window: a field about to be hidden is read once more, after
    // the clip, and the second reading holds.
    if (tracked->isVisible && !visible) {
        if (auto again = element->screenFrame(); again && again->width > 0 && again->height > 0) {
            frame = placed(*again);
            visible = seen(*frame);
        }
    }
    const auto& stored = tracked->descriptor.frame;
    if (stored && !differsByAPoint(*stored, *frame) && visible == tracked->isVisible) return;

    lastFrameActivity = scheduler.now();
    tracked->descriptor.frame = frame;
    const bool wasVisible = tracked->isVisible;
    if (wasVisible && !visible) {
        tracked->isVisible = false;
        setPublished(Published::none());
    } else if (wasVisible) {
        if (const auto* d = published.focusedDescriptor()) {
            FieldDescriptor moved = *d;
            moved.frame = frame;
            storePublished(Published::focused(moved), {FieldFocusEvent::moved(moved.id, *frame)});
        }
    } else if (visible) {
        redescribeTracked();
    }
}

void Private::resumePolling() {
    lastFrameActivity = scheduler.now();
    if (polling || !tracked || !running) return;
    polling = true;
    schedulePoll();
}

void Private::schedulePoll() {
    retire(pollTimer);
    const uint64_t ticket = ++pollTicket;
    pollTimer = after(timing.pollInterval, [ticket](Private& p) { p.pollTick(ticket); });
}

void Private::pollTick(uint64_t ticket) {
    Step step(*this);
    if (ticket != pollTicket) return;
    if (!running || !tracked) {
        polling = false;
        return;
    }
    checkFrame();
    if (ticket != pollTicket) return;  // the check ended or restarted the polling
    if (!tracked || secondsBetween(lastFrameActivity, scheduler.now()) > timing.pollIdleTimeout) {
        polling = false;
        retire(pollTimer);
        return;
    }
    schedulePoll();
}

void Private::redescribeTracked() {
    if (!tracked) {
        scheduleEvaluate(0);
        return;
    }
    const auto role = tracked->element->fieldRole();
    if (!role) {
        scheduleEvaluate(0);
        return;
    }
    const int32_t processID = tracked->processID;
    const AppIdentity app = tracked->app;
    const auto element = tracked->element;
    const auto result = reader.describe(element, *role, app, system->applicationElement(processID), settings,
                                        system->screenFrames(), FieldReadDetail::focus, cache, clock.now());
    publishRead(result, processID, app);
}

}  // namespace daxel
