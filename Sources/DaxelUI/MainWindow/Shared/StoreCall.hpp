#pragma once
// One awaited call of a main-actor model into a store: `work` runs on a thread of its own, then
// `then` or `failed` runs on the main actor, only while the model still exists.

#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"

#include <exception>
#include <functional>
#include <memory>

namespace daxel::ui {

template <class R, class Model, class Store>
void callStore(MainActor& main, typename WeakSelf<Model>::Handle weak, std::shared_ptr<Store> store,
               std::function<R(Store&)> work, std::function<void(Model&, R)> then,
               std::function<void(Model&, std::exception_ptr)> failed) {
    main.runBlocking<R>([store = std::move(store), work = std::move(work)] { return work(*store); },
                        [weak, then = std::move(then)](R result) {
                            if (auto* model = weak.get()) then(*model, std::move(result));
                        },
                        [weak, failed = std::move(failed)](std::exception_ptr error) {
                            if (auto* model = weak.get()) failed(*model, error);
                        });
}

}  // namespace daxel::ui
