#pragma once
// The application's main actor: the Qt GUI thread. Posted work runs from the event loop.

#include "DaxelUI/Lifecycle/MainActor.hpp"

#include <memory>

class QObject;

namespace daxel::ui {

class QtMainActor final : public MainActor {
public:
    /// Made on the GUI thread once the application object exists.
    QtMainActor();
    ~QtMainActor() override;

    void post(std::function<void()> work) override;
    bool isMain() const override;

private:
    std::unique_ptr<QObject> context_;
};

}  // namespace daxel::ui
