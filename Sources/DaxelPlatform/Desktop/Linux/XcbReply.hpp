#pragma once
// An xcb reply (or any malloc'ed xcb value) freed at the end of its scope.

#include <cstdlib>

namespace daxel::desktop::linux_desktop {

template <class T>
struct Reply {
    T* p = nullptr;
    explicit Reply(T* value) : p(value) {}
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

}  // namespace daxel::desktop::linux_desktop
