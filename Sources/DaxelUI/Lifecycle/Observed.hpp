#pragma once
// A field of a view model that tells its observers when it really changes: setting an equal
// value notifies nobody. Main actor only, like the models that hold it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace daxel::ui {

/// Keeps an observation alive; dropping it stops the notifications.
class Observation {
public:
    Observation() = default;
    explicit Observation(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Observation(Observation&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    Observation& operator=(Observation&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(cancel_, {})) c();
    }

private:
    std::function<void()> cancel_;
};

template <class T>
class Observed {
public:
    using Observer = std::function<void(const T&)>;

    Observed() = default;
    explicit Observed(T value) : value_(std::move(value)) {}
    Observed(const Observed&) = delete;
    Observed& operator=(const Observed&) = delete;

    const T& get() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    /// Stores `value`; observers hear of it only when it differs from the value held. Returns
    /// whether it changed. The value is compared where the caller holds it, before any copy.
    bool set(const T& value) {
        if (value == value_) return false;
        value_ = value;
        notify();
        return true;
    }
    bool set(T&& value) {
        if (value == value_) return false;
        value_ = std::move(value);
        notify();
        return true;
    }

    /// Edits the value in place and tells every observer, whether or not it changed: for
    /// collections whose single-entry edits always count as a change.
    template <class Edit>
    void modify(Edit&& edit) {
        edit(value_);
        notify();
    }

    [[nodiscard]] Observation observe(Observer observer) const {
        auto id = observers_->next++;
        observers_->map.emplace(id, std::move(observer));
        return Observation([weak = std::weak_ptr<Observers>(observers_), id] {
            if (auto o = weak.lock()) o->map.erase(id);
        });
    }

private:
    void notify() {
        // Observers may add or drop observations while they are told.
        auto observers = observers_->map;
        for (auto& [id, observer] : observers)
            if (observers_->map.contains(id)) observer(value_);
    }

    struct Observers {
        std::uint64_t next = 0;
        std::map<std::uint64_t, Observer> map;
    };
    T value_{};
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

}  // namespace daxel::ui
