#include "DaxelUI/FieldAssist/FieldAssistCoordinator.hpp"

#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelUI/FieldAssist/State/FieldAssistStateMachine.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <cmath>
#include <limits>

namespace daxel::ui {

FieldAssistCoordinator::FieldAssistCoordinator(MainActor& mainActor, Scheduler& scheduler,
                                               std::shared_ptr<FieldFocusSource> focus,
                                               std::shared_ptr<FieldFillService> fill,
                                               std::shared_ptr<SettingsStore> settings,
                                               std::shared_ptr<const WallClock> clock,
                                               FieldAssistSettings initialSettings,
                                               MonotonicClock::Duration refocusDelay)
    : main_(mainActor),
      scheduler_(scheduler),
      focus_(std::move(focus)),
      fill_(std::move(fill)),
      settingsStore_(std::move(settings)),
      clock_(std::move(clock)),
      refocusDelay_(refocusDelay),
      state_(FieldAssistState::initial(std::move(initialSettings))),
      presentation_(FieldAssistPresentation::make(state_.get())) {}

FieldAssistCoordinator::~FieldAssistCoordinator() {
    readStop_.request_stop();
    stopStreams();
    for (auto& [id, source] : fillTasks_) source.request_stop();
}

// MARK: - Inputs

void FieldAssistCoordinator::send(FieldAssistInput input) {
    if (sending_) {
        queued_.push_back(std::move(input));
        return;
    }
    sending_ = true;
    handle(input);
    while (!queued_.empty()) {
        auto next = std::move(queued_.front());
        queued_.pop_front();
        handle(next);
    }
    sending_ = false;
}

void FieldAssistCoordinator::handle(const FieldAssistInput& input) {
    if (const auto* focus = input.as<FieldAssistInput::Focus>())
        if (const auto* suppressed = focus->event.as<FieldFocusEvent::Suppressed>())
            if (suppressed->reason.is<FieldSuppressionReason::NoAccessibility>()) noteAppWithoutFieldAccess();

    FieldAssistState next = state_.get();
    const auto effects = FieldAssistStateMachine::reduce(next, input);
    state_.set(std::move(next));
    presentation_.set(FieldAssistPresentation::make(state_.get()));
    if (auto surface = surface_.lock()) surface->render(state_.get(), presentation_.get());
    for (const auto& effect : effects) perform(effect);
}

void FieldAssistCoordinator::noteAppWithoutFieldAccess() {
    const auto app = frontmostApp ? frontmostApp() : std::nullopt;
    if (!app) return;
    if (app->bundleID && *app->bundleID == DaxelPaths::bundleIdentifier) return;
    for (const auto& known : appsWithoutFieldAccess_.get())
        if (known.bundleID == app->bundleID && known.name == app->name) return;
    auto apps = appsWithoutFieldAccess_.get();
    apps.push_back(AppIdentity{app->bundleID, app->name, std::nullopt});
    appsWithoutFieldAccess_.set(std::move(apps));
}

// MARK: - Effects

void FieldAssistCoordinator::perform(const FieldAssistEffect& effect) {
    using E = FieldAssistEffect;
    if (const auto* read = effect.as<E::ReadField>()) return readField(read->intent, read->afterRefocus);
    if (const auto* start = effect.as<E::StartFill>()) return startFill(start->request, start->id);
    if (const auto* cancel = effect.as<E::CancelFill>()) return cancelFill(cancel->id);
    if (const auto* u = effect.as<E::Undo>()) return undo(u->receipt);
    if (const auto* reset = effect.as<E::ScheduleReset>()) return scheduleReset(reset->after, reset->generation);
    if (const auto* a = effect.as<E::Announce>()) return announce(a->text);
}

void FieldAssistCoordinator::readField(const FieldAssistIntent& intent, bool afterRefocus) {
    // Never cancelled: the state machine drops a reading it no longer waits for.
    const std::weak_ptr<FieldAssistCoordinator> weak = weak_from_this();
    auto deliver = [weak, intent](std::optional<FieldDescriptor> field) {
        if (auto self = weak.lock())
            self->send(FieldAssistInput::fieldRead(std::move(field), intent, self->clock_->now()));
    };
    // The shortcut's key grab takes the focus from the field's window until the keys are
    // released, and the instruction editor hands the keyboard back to it through the window
    // manager, which some managers (xfwm4, metacity) do a little later than the refocus delay: a
    // reading that finds no field then tries again until the field is focused anew.
    const auto patience = intent.gesture == FieldAssistGesture::keyboard || afterRefocus ? shortcutRefocusWait_
                                                                                          : MonotonicClock::Duration{};
    main_.runBlocking<std::optional<FieldDescriptor>>(
        [focus = focus_, scheduler = &scheduler_, delay = afterRefocus ? refocusDelay_ : MonotonicClock::Duration{},
         patience, stop = readStop_.get_token()] {
            // A wait that fails (or is stopped) changes nothing about the reading.
            const auto wait = [scheduler, stop](MonotonicClock::Duration d) {
                if (stop.stop_requested()) return false;
                try {
                    scheduler->sleep(d, stop);
                    return true;
                } catch (...) {
                    return false;
                }
            };
            // Focus goes back from the popover to the other application meanwhile.
            if (delay > MonotonicClock::Duration{}) wait(delay);
            auto field = focus->currentField();
            constexpr auto step = std::chrono::milliseconds(50);
            for (auto waited = MonotonicClock::Duration{}; !field && waited < patience; waited += step) {
                if (!wait(step)) break;
                field = focus->currentField();
            }
            return field;
        },
        deliver, [deliver](std::exception_ptr) { deliver(std::nullopt); });
}

void FieldAssistCoordinator::startFill(const FieldFillRequest& request, const UUID& id) {
    std::stop_source source;
    fillTasks_[id] = source;
    const std::weak_ptr<FieldAssistCoordinator> weak = weak_from_this();
    // Each report becomes its own input on the main actor; the handler keeps the coordinator.
    FieldFillService::Progress progress = [self = shared_from_this(), id](FieldFillPhase phase) {
        self->main_.post([self, id, phase] { self->send(FieldAssistInput::progress(id, phase)); });
    };
    auto deliver = [weak, id](FieldFillResult result) {
        if (auto self = weak.lock()) {
            self->fillTasks_.erase(id);
            self->send(FieldAssistInput::finished(id, std::move(result)));
        }
    };
    main_.runBlocking<FieldFillResult>(
        [fill = fill_, request, progress = std::move(progress), token = source.get_token()] {
            return fill->fill(request, progress, token);
        },
        deliver,
        [deliver, request, clock = clock_](std::exception_ptr error) {
            // The service reports every problem as an outcome; should it throw anyway, the fill
            // still ends, with the error's text.
            const Date now = clock->now();
            deliver(FieldFillResult{request.field.id, request.variant,
                                    FieldFillOutcome::failed(FieldFillFailure::other(DisplayText::errorMessage(error))),
                                    {}, now, now});
        });
}

void FieldAssistCoordinator::cancelFill(const UUID& id) {
    auto it = fillTasks_.find(id);
    if (it == fillTasks_.end()) return;
    it->second.request_stop();
    fillTasks_.erase(it);
}

void FieldAssistCoordinator::undo(const FieldInsertionReceipt& receipt) {
    const std::weak_ptr<FieldAssistCoordinator> weak = weak_from_this();
    auto deliver = [weak](FieldUndoOutcome outcome) {
        if (auto self = weak.lock()) self->send(FieldAssistInput::undoFinished(std::move(outcome)));
    };
    main_.runBlocking<FieldUndoOutcome>([fill = fill_, receipt] { return fill->undo(receipt); }, deliver,
                                        [deliver](std::exception_ptr error) {
                                            deliver(FieldUndoOutcome::unavailable(DisplayText::errorMessage(error)));
                                        });
}

MonotonicClock::Duration FieldAssistCoordinator::resetDelay(double seconds) {
    using Milliseconds = std::chrono::duration<int64_t, std::milli>;
    if (!(seconds > 0)) return {};  // NaN, zero and negative delays
    const double milliseconds = std::trunc(seconds * 1000);
    const auto longest = std::chrono::duration_cast<Milliseconds>(MonotonicClock::Duration::max());
    if (!(milliseconds < static_cast<double>(longest.count()))) return MonotonicClock::Duration::max();
    return std::chrono::duration_cast<MonotonicClock::Duration>(Milliseconds(static_cast<int64_t>(milliseconds)));
}

void FieldAssistCoordinator::scheduleReset(double seconds, int generation) {
    const uint64_t serial = ++resetSerial_;
    const std::weak_ptr<FieldAssistCoordinator> weak = weak_from_this();
    resetTimer_ = scheduler_.scheduleAfter(resetDelay(seconds), [weak, main = &main_, serial, generation] {
        main->post([weak, serial, generation] {
            auto self = weak.lock();
            // A timer replaced or cancelled after it fired sends nothing.
            if (self && self->resetSerial_ == serial) self->send(FieldAssistInput::resetTimerFired(generation));
        });
    });
}

void FieldAssistCoordinator::announce(const std::string& text) {
    if (auto surface = surface_.lock()) surface->announce(text);
}

// MARK: - Start and stop

void FieldAssistCoordinator::start(Done done) {
    if (isStarted_) {
        if (done) done();
        return;
    }
    isStarted_ = true;
    const uint64_t run = ++runGeneration_;
    const std::weak_ptr<FieldAssistCoordinator> weak = weak_from_this();
    auto begin = [weak, run, done](std::optional<AppSettings> current) {
        auto self = weak.lock();
        if (!self || self->runGeneration_ != run) {
            if (done) done();
            return;
        }
        if (current) self->send(FieldAssistInput::settingsChanged(current->fieldAssist));
        self->followStreams(run);
        self->main_.runBlocking([focus = self->focus_] { focus->start(); }, [done] {
            if (done) done();
        }, [done](std::exception_ptr) {
            if (done) done();
        });
    };
    main_.runBlocking<std::optional<AppSettings>>([store = settingsStore_] { return std::optional(store->current()); },
                                                  begin, [begin](std::exception_ptr) { begin(std::nullopt); });
}

void FieldAssistCoordinator::followStreams(uint64_t run) {
    const std::weak_ptr<FieldAssistCoordinator> weak = weak_from_this();
    MainActor* main = &main_;
    streamTasks_.emplace_back([stream = focus_->events(), weak, main, run](std::stop_token token) mutable {
        while (auto event = stream.next(token)) {
            main->post([weak, run, event = std::move(*event)] {
                auto self = weak.lock();
                if (self && self->runGeneration_ == run) self->send(FieldAssistInput::focus(event));
            });
        }
    });
    streamTasks_.emplace_back([stream = settingsStore_->updates(), weak, main, run](std::stop_token token) mutable {
        while (auto settings = stream.next(token)) {
            main->post([weak, run, section = std::move(settings->fieldAssist)] {
                auto self = weak.lock();
                if (!self || self->runGeneration_ != run) return;
                if (section != self->state_->settings) self->send(FieldAssistInput::settingsChanged(section));
            });
        }
    });
}

void FieldAssistCoordinator::stopStreams() {
    for (auto& task : streamTasks_) task.request_stop();
    streamTasks_.clear();
}

void FieldAssistCoordinator::stop(Done done) {
    if (!isStarted_) {
        if (done) done();
        return;
    }
    isStarted_ = false;
    ++runGeneration_;
    // A reading waiting for the field to come back ends its wait.
    readStop_.request_stop();
    readStop_ = std::stop_source();
    stopStreams();
    for (auto& [id, source] : fillTasks_) source.request_stop();
    fillTasks_.clear();
    resetTimer_.cancel();
    ++resetSerial_;
    send(FieldAssistInput::focus(FieldFocusEvent::blurred(std::nullopt)));
    main_.runBlocking([focus = focus_] { focus->stop(); }, [done] {
        if (done) done();
    }, [done](std::exception_ptr) {
        if (done) done();
    });
}

// MARK: - Operations

void FieldAssistCoordinator::fillFocusedField() {
    send(FieldAssistInput::activate(
        FieldAssistIntent{UUID::make(), FieldFillVariant::initial(), FieldAssistGesture::keyboard, std::nullopt}));
}

void FieldAssistCoordinator::chipTapped() {
    const auto& chip = presentation_->chip;
    if (!chip) return;
    if (const auto* open = chip->action.as<FieldAssistChipAction::OpenPopover>())
        send(FieldAssistInput::openPopover(open->mode));
    else if (chip->action.as<FieldAssistChipAction::Undo>())
        send(FieldAssistInput::undo());
}

void FieldAssistCoordinator::askAgent() {
    if (!state_->field) return;
    const FieldDescriptor field = *state_->field;
    send(FieldAssistInput::closePopover());
    if (openWindow) openWindow(WindowRequest::fieldAssistChat(field));
}

void FieldAssistCoordinator::copyLastFill() {
    if (!state_->lastFill) return;
    const std::string text = state_->lastFill->text;
    if (copyToClipboard) copyToClipboard(text);
    send(FieldAssistInput::closePopover());
    announce("Copied.");
}

void FieldAssistCoordinator::updateSettings(std::function<void(AppSettings&)> change, Done done) {
    send(FieldAssistInput::closePopover());
    const std::weak_ptr<FieldAssistCoordinator> weak = weak_from_this();
    main_.runBlocking<AppSettings>(
        [store = settingsStore_, change = std::move(change)] { return store->update(change); },
        [weak, done](AppSettings stored) {
            if (auto self = weak.lock()) self->send(FieldAssistInput::settingsChanged(stored.fieldAssist));
            if (done) done();
        },
        [weak, done](std::exception_ptr) {
            if (auto self = weak.lock()) self->announce("Couldn't save the setting.");
            if (done) done();
        });
}

void FieldAssistCoordinator::hideForApp(Done done) {
    const auto& field = state_->field;
    if (!field || !field->app.bundleID) {
        if (done) done();
        return;
    }
    updateSettings([bundleID = *field->app.bundleID](AppSettings& s) { s.fieldAssist.disabledBundleIDs.insert(bundleID); },
                   std::move(done));
}

void FieldAssistCoordinator::hideForSite(Done done) {
    const auto host = siteHost();
    if (!host) {
        if (done) done();
        return;
    }
    updateSettings([host = *host](AppSettings& s) { s.fieldAssist.disabledHosts.insert(host); }, std::move(done));
}

void FieldAssistCoordinator::turnOff(Done done) {
    updateSettings([](AppSettings& s) { s.fieldAssist.isEnabled = false; }, std::move(done));
}

std::optional<std::string> FieldAssistCoordinator::siteHost() const {
    if (!state_->field || !state_->field->url) return std::nullopt;
    return DisplayText::normalizedHost(*state_->field->url);
}

}  // namespace daxel::ui
