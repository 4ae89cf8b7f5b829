#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

namespace daxel::ui {

namespace {

/// Takes every element of `stream` until it ends or the task is stopped, handing each to
/// `apply` on the main actor while the model lives.
template <class T, class Apply>
std::jthread follow(MainActor& main, AsyncStream<T> stream, std::weak_ptr<AppStatusModel> model, Apply apply) {
    return std::jthread([&main, stream = std::move(stream), model, apply](std::stop_token token) mutable {
        while (auto value = stream.next(token)) {
            main.post([model, apply, value = std::move(*value)] {
                if (auto m = model.lock()) apply(*m, value);
            });
        }
    });
}

}  // namespace

AppStatusModel::AppStatusModel(MainActor& mainActor, DaxelServices services, CoverageProbe coverageProbe)
    : main_(mainActor), services_(std::move(services)), coverageProbe_(std::move(coverageProbe)) {}

AppStatusModel::~AppStatusModel() { stopObserving(); }

std::shared_ptr<AppStatusModel> AppStatusModel::retained() {
    auto self = weak_from_this().lock();
    // A model not owned by a shared_ptr must outlive its own calls.
    return self ? self : std::shared_ptr<AppStatusModel>(std::shared_ptr<AppStatusModel>(), this);
}

void AppStatusModel::setCaptureState(CaptureState state) {
    if (captureState_.set(std::move(state))) notifyCaptureObservers();
}

void AppStatusModel::setSettings(AppSettings settings) {
    const bool switchChanged = settings.capture.isEnabled != settings_->capture.isEnabled;
    settings_.set(std::move(settings));
    if (switchChanged) notifyCaptureObservers();
}

void AppStatusModel::applyPipelineStatus(const PipelineStatus& status) {
    pipeline_.set(status);
    // Observers registered while they are told hear of the next status.
    const auto observers = pipelineObservers_;
    for (const auto& observer : observers) observer(status);
}

void AppStatusModel::notifyCaptureObservers() {
    const auto observers = captureObservers_;
    for (const auto& observer : observers) observer();
}

CaptureStatusPresentation AppStatusModel::presentation() const {
    return CaptureStatusPresentation::make(*captureState_, *settings_, *pipeline_);
}

void AppStatusModel::updateSettings(std::function<void(AppSettings&)> change,
                                    std::function<void(const AppSettings&)> done, Failed failed) {
    auto self = retained();
    auto store = services_.settings;
    // Two quick changes must not end with the first one's answer shown: each write and the post
    // of its result happen under one lock, so results reach the main actor in the store's order.
    main_.runBlocking(
        [self, store, change = std::move(change), done = std::move(done)] {
            std::lock_guard lane(self->settingsWrites_);
            AppSettings stored = store->update(change);
            self->main_.post([self, stored = std::move(stored), done] {
                self->setSettings(stored);
                if (done) done(self->settings_.get());
            });
        },
        [] {},
        [self, failed = std::move(failed)](std::exception_ptr error) {
            if (failed) failed(error);
        });
}

void AppStatusModel::readCaptureState(Done done) {
    auto self = retained();
    auto capture = services_.capture;
    main_.runBlocking<CaptureState>([capture] { return capture->state(); },
                                    [self, done = std::move(done)](CaptureState state) {
                                        self->setCaptureState(std::move(state));
                                        if (done) done();
                                    });
}

void AppStatusModel::toggleCapture(Done done) {
    if (*isLocked_) {
        if (done) done();
        return;
    }
    auto self = retained();
    auto capture = services_.capture;
    auto finish = [self, done = std::move(done)]() mutable { self->readCaptureState(std::move(done)); };
    switch (presentation().toggleAction) {
        case CaptureStatusPresentation::ToggleAction::pause:
            updateSettings([](AppSettings& s) { s.capture.isEnabled = false; },
                           [finish](const AppSettings&) mutable { finish(); },
                           [self, capture, finish](std::exception_ptr) mutable {
                               // The engine follows the stored switch; without a stored switch
                               // it is paused directly.
                               self->main_.runBlocking([capture] { capture->pause(PauseReason::user); }, finish,
                                                       [finish](std::exception_ptr) mutable { finish(); });
                           });
            return;
        case CaptureStatusPresentation::ToggleAction::resume: {
            auto resume = [self, capture, finish]() mutable {
                self->main_.runBlocking([capture] { capture->resume(); }, finish,
                                        [finish](std::exception_ptr) mutable { finish(); });
            };
            if (settings_->capture.isEnabled) return resume();
            updateSettings([](AppSettings& s) { s.capture.isEnabled = true; },
                           [resume](const AppSettings&) mutable { resume(); },
                           [resume](std::exception_ptr) mutable { resume(); });
            return;
        }
        case CaptureStatusPresentation::ToggleAction::start:
            main_.runBlocking([capture] { capture->start(); }, finish,
                              [finish](std::exception_ptr) mutable { finish(); });
            return;
        case CaptureStatusPresentation::ToggleAction::grantPermission:
            if (auto r = router()) r->requestAccessibilityAccess();
            finish();
            return;
    }
}

void AppStatusModel::refresh(Done done) {
    struct Reading {
        CaptureState capture;
        AppSettings settings;
        PipelineStatus pipeline;
    };
    auto self = retained();
    auto services = services_;
    main_.runBlocking(
        [self, services, done = std::move(done)] {
            auto capture = services.capture->state();
            auto pipeline = services.pipeline->status();
            // The settings are read and handed on in the writes' lane: a write that ends after
            // this read is shown after it, so a refresh never brings back a document overwritten
            // meanwhile.
            std::lock_guard lane(self->settingsWrites_);
            Reading reading{std::move(capture), services.settings->current(), std::move(pipeline)};
            self->main_.post([self, reading = std::move(reading), done] {
                self->setCaptureState(reading.capture);
                self->setSettings(reading.settings);
                self->applyPipelineStatus(reading.pipeline);
                if (done) done();
            });
        },
        [] {},
        [done](std::exception_ptr) {
            if (done) done();
        });
}

void AppStatusModel::refreshCoverage(std::optional<AppIdentity> app, Done done) {
    if (!captureState_->isCapturing() || !coverageProbe_) {
        coverageNote_.set(std::nullopt);
        if (done) done();
        return;
    }
    auto self = retained();
    main_.runBlocking<std::optional<ProbeResult>>(
        [probe = coverageProbe_] { return probe(); },
        [self, app = std::move(app), done = std::move(done)](std::optional<ProbeResult> reading) {
            std::optional<CoverageNote> note;
            // A reading of another application than the one meant is dropped.
            if (reading && (!app || app->bundleID == reading->app.bundleID))
                note = CoverageNote::make(reading->app, reading->coverage);
            self->coverageNote_.set(std::move(note));
            if (done) done();
        },
        [self, done](std::exception_ptr) {
            self->coverageNote_.set(std::nullopt);
            if (done) done();
        });
}

void AppStatusModel::startObserving() {
    if (!tasks_.empty()) return;
    const std::weak_ptr<AppStatusModel> model = weak_from_this();
    tasks_.push_back(follow(main_, services_.capture->stateUpdates(), model,
                            [](AppStatusModel& m, const CaptureState& s) { m.setCaptureState(s); }));
    tasks_.push_back(follow(main_, services_.pipeline->statusUpdates(), model,
                            [](AppStatusModel& m, const PipelineStatus& s) { m.applyPipelineStatus(s); }));
    tasks_.push_back(follow(main_, services_.settings->updates(), model,
                            [](AppStatusModel& m, const AppSettings& s) { m.setSettings(s); }));
}

void AppStatusModel::stopObserving() {
    for (auto& task : tasks_) task.request_stop();
    tasks_.clear();
}

void AppStatusModel::addPipelineObserver(std::function<void(const PipelineStatus&)> observer) {
    pipelineObservers_.push_back(observer);
    observer(*pipeline_);
}

void AppStatusModel::addCaptureObserver(std::function<void()> observer) {
    captureObservers_.push_back(std::move(observer));
}

}  // namespace daxel::ui
