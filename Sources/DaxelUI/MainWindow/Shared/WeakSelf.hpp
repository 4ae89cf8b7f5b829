#pragma once
// A main-actor object's weak handle on itself for the work and closures it hands out: they find
// out that the object is gone instead of reaching a dead one. Main actor only (the handle is
// locked and used on the thread that destroys the object).

#include <memory>

namespace daxel::ui {

template <class T>
class WeakSelf {
public:
    explicit WeakSelf(T* self) : token_(std::make_shared<T*>(self)) {}
    WeakSelf(const WeakSelf&) = delete;
    WeakSelf& operator=(const WeakSelf&) = delete;

    class Handle {
    public:
        explicit Handle(std::weak_ptr<T*> token) : token_(std::move(token)) {}
        /// The object, or null once it is gone.
        T* get() const {
            auto strong = token_.lock();
            return strong ? *strong : nullptr;
        }

    private:
        std::weak_ptr<T*> token_;
    };

    Handle handle() const { return Handle(token_); }

private:
    std::shared_ptr<T*> token_;
};

}  // namespace daxel::ui
