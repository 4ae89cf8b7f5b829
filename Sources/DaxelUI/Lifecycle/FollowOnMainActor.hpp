#pragma once
// Following a service's feed from the main actor: a thread takes each value of the stream until
// it ends or the thread is stopped, and hands it to `apply` on the main actor. `apply` holds its
// model weakly and does nothing once the model is gone.

#include "DaxelCore/Support/AsyncStream.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"

#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace daxel::ui {

template <class T, class Apply>
std::jthread followOnMainActor(MainActor& main, AsyncStream<T> stream, Apply apply) {
    auto updates = std::make_shared<AsyncStream<T>>(std::move(stream));
    return std::jthread([updates, &main, apply = std::move(apply)](std::stop_token stop) {
        for (;;) {
            std::optional<T> value;
            try {
                value = updates->next(stop);
            } catch (...) {
                return;
            }
            if (!value) return;
            main.post([apply, value = std::move(*value)]() mutable { apply(std::move(value)); });
        }
    });
}

}  // namespace daxel::ui
