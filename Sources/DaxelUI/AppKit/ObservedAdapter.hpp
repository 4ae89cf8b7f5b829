#pragma once
// Views read view models through thin QObject adapters: a property per observed field whose
// notify signal fires when, and only when, the field really changes.

#include "DaxelUI/Lifecycle/Observed.hpp"

namespace daxel::ui {

/// Emits `signal` of `adapter` on every change of `field`, for as long as the observation lives
/// (the adapter keeps it as a member).
template <class T, class Adapter>
[[nodiscard]] Observation notifyOnChange(Observed<T>& field, Adapter* adapter, void (Adapter::*signal)()) {
    return field.observe([adapter, signal](const T&) { (adapter->*signal)(); });
}

}  // namespace daxel::ui
