#include "DaxelPlatform/Desktop/Linux/X11Clipboard.hpp"

#include "DaxelPlatform/Desktop/Linux/XcbReply.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace daxel::desktop::linux_desktop {

namespace {

using Clock = std::chrono::steady_clock;

/// The targets that describe the selection rather than hold its content.
bool isMetaTarget(std::string_view name) {
    return name == "TARGETS" || name == "MULTIPLE" || name == "TIMESTAMP" || name == "SAVE_TARGETS" || name == "DELETE";
}

constexpr const char* passwordHint = "x-kde-passwordManagerHint";

/// UTF-8 as ISO 8859-1 (the STRING target); characters it lacks become "?".
std::string latin1(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = lead;
        size_t n = 1;
        if (lead >= 0xF0) n = 4, cp = lead & 0x07;
        else if (lead >= 0xE0) n = 3, cp = lead & 0x0F;
        else if (lead >= 0xC0) n = 2, cp = lead & 0x1F;
        for (size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
        i += n;
    }
    return out;
}

}  // namespace

struct X11Clipboard::Impl {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    uint8_t fixesEvent = 0;
    uint32_t maxChunk = 65536;
    int wake = -1;
    std::thread thread;

    std::mutex queueMutex;
    std::deque<std::function<void()>> queue;  // guarded by queueMutex
    bool stopping = false;                    // guarded by queueMutex

    // Touched on the clipboard thread only.
    xcb_atom_t clipboard = 0, targets = 0, timestamp = 0, incr = 0, atomType = 0, integer = 0, utf8 = 0,
               manager = 0, saveTargets = 0, transferProperty = 0, timeProperty = 0, saveProperty = 0;
    std::map<std::string, xcb_atom_t, std::less<>> atoms;
    std::map<xcb_atom_t, std::string> names;
    int64_t changes = 0;
    /// What this program serves while it owns the selection, in target order.
    std::vector<std::pair<std::string, std::string>> content;
    bool owns = false;
    xcb_timestamp_t ownedSince = 0;
    bool sawOwnOwnership = false;
    std::optional<xcb_selection_notify_event_t> notified;
    bool newValue = false;
    std::optional<xcb_timestamp_t> propertyTime;
    struct Outgoing {
        xcb_window_t requestor;
        xcb_atom_t property, type;
        std::string bytes;
        size_t offset = 0;
    };
    std::vector<Outgoing> outgoing;

    ~Impl() {
        if (wake >= 0) ::close(wake);
        if (c) xcb_disconnect(c);
    }

    xcb_atom_t atom(std::string_view name) {
        if (auto found = atoms.find(name); found != atoms.end()) return found->second;
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
        const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
        atoms.emplace(std::string(name), a);
        names.emplace(a, std::string(name));
        return a;
    }

    std::string nameOf(xcb_atom_t a) {
        if (auto found = names.find(a); found != names.end()) return found->second;
        Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr));
        std::string name = reply ? std::string(xcb_get_atom_name_name(reply.p), xcb_get_atom_name_name_length(reply.p)) : "";
        names.emplace(a, name);
        atoms.emplace(name, a);
        return name;
    }

    // MARK: The thread

    void run() {
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake, POLLIN, 0}};
        while (true) {
            drainEvents();
            if (xcb_connection_has_error(c)) {
                failQueue();
                return;
            }
            std::deque<std::function<void()>> work;
            {
                std::lock_guard lock(queueMutex);
                work.swap(queue);
                if (work.empty() && stopping) return;
            }
            for (auto& task : work) task();
            if (!work.empty()) continue;
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents & POLLIN) {
                uint64_t n = 0;
                if (::read(wake, &n, sizeof n) < 0) {
                    // Nothing to do: the queue is read either way.
                }
            }
        }
    }

    /// Runs queued work after the connection broke, so no caller waits for ever.
    void failQueue() {
        while (true) {
            std::deque<std::function<void()>> work;
            {
                std::lock_guard lock(queueMutex);
                work.swap(queue);
                if (work.empty()) return;
            }
            for (auto& task : work) task();
        }
    }

    template <class F>
    auto call(F&& work) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(work));
        auto answer = task->get_future();
        {
            std::lock_guard lock(queueMutex);
            queue.push_back([task] { (*task)(); });
        }
        const uint64_t one = 1;
        if (::write(wake, &one, sizeof one) < 0) {
            // The thread reads its queue at its next wake-up anyway.
        }
        return answer.get();
    }

    void drainEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            handle(event);
            std::free(event);
        }
    }

    /// Serves and counts events until `done` holds or `seconds` pass; whether it held.
    template <class P>
    bool pumpUntil(P&& done, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        xcb_flush(c);
        while (true) {
            drainEvents();
            if (done()) return true;
            if (xcb_connection_has_error(c)) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 50)));
        }
    }

    /// A round trip, after which every event caused before it has arrived.
    void sync() {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        drainEvents();
    }

    // MARK: Events

    void handle(xcb_generic_event_t* event) {
        const uint8_t type = event->response_type & 0x7f;
        if (fixesEvent && type == fixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            auto* e = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            if (e->selection != clipboard) return;
            ++changes;
            if (e->owner == window && e->selection_timestamp == ownedSince) sawOwnOwnership = true;
            return;
        }
        switch (type) {
            case XCB_SELECTION_REQUEST: serve(*reinterpret_cast<xcb_selection_request_event_t*>(event)); return;
            case XCB_SELECTION_CLEAR: {
                auto* e = reinterpret_cast<xcb_selection_clear_event_t*>(event);
                if (e->selection == clipboard) {
                    owns = false;
                    content.clear();
                }
                return;
            }
            case XCB_SELECTION_NOTIFY: notified = *reinterpret_cast<xcb_selection_notify_event_t*>(event); return;
            case XCB_PROPERTY_NOTIFY: {
                auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (e->window == window) {
                    if (e->atom == transferProperty && e->state == XCB_PROPERTY_NEW_VALUE) newValue = true;
                    if (e->atom == timeProperty) propertyTime = e->time;
                    return;
                }
                if (e->state == XCB_PROPERTY_DELETE) continueTransfer(e->window, e->atom);
                return;
            }
            default: return;
        }
    }

    // MARK: Serving

    std::vector<xcb_atom_t> offeredTargets() {
        std::vector<xcb_atom_t> out{targets, timestamp, saveTargets};
        for (const auto& [name, bytes] : content) out.push_back(atom(name));
        return out;
    }

    void serve(const xcb_selection_request_event_t& request) {
        xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
        if (request.selection != clipboard || !owns) {
            property = XCB_NONE;
        } else if (request.target == targets) {
            const auto list = offeredTargets();
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, atomType, 32,
                                static_cast<uint32_t>(list.size()), list.data());
        } else if (request.target == timestamp) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, integer, 32, 1, &ownedSince);
        } else if (request.target == saveTargets) {
            // Answered for a clipboard manager's sake; there is nothing to convert.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_NONE, 32, 0, nullptr);
        } else {
            const std::string targetName = nameOf(request.target);
            auto found = std::find_if(content.begin(), content.end(), [&](const auto& r) { return r.first == targetName; });
            if (found == content.end()) {
                property = XCB_NONE;
            } else {
                const xcb_atom_t type = targetName == "TEXT" ? utf8 : request.target;
                send(request.requestor, property, type, found->second);
            }
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(c);
    }

    void send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, const std::string& bytes) {
        if (bytes.size() <= maxChunk) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                                static_cast<uint32_t>(bytes.size()), bytes.data());
            return;
        }
        // Too large for one request: the requestor takes it in chunks, deleting each.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &mask);
        const auto size = static_cast<uint32_t>(bytes.size());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, incr, 32, 1, &size);
        outgoing.push_back({requestor, property, type, bytes, 0});
    }

    void continueTransfer(xcb_window_t requestor, xcb_atom_t property) {
        auto found = std::find_if(outgoing.begin(), outgoing.end(),
                                  [&](const Outgoing& o) { return o.requestor == requestor && o.property == property; });
        if (found == outgoing.end()) return;
        const size_t n = std::min<size_t>(maxChunk, found->bytes.size() - found->offset);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, found->type, 8, static_cast<uint32_t>(n),
                            found->bytes.data() + found->offset);
        found->offset += n;
        // The closing chunk is empty.
        if (n == 0) {
            const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
            xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &none);
            outgoing.erase(found);
        }
        xcb_flush(c);
    }

    // MARK: Reading another owner

    xcb_window_t owner(xcb_atom_t selection) {
        Reply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
        return reply ? reply->owner : XCB_NONE;
    }

    /// The bytes and type of one target of the selection, or none when it is not delivered in time.
    std::optional<std::pair<xcb_atom_t, std::string>> convert(xcb_atom_t target) {
        notified.reset();
        xcb_delete_property(c, window, transferProperty);
        xcb_convert_selection(c, window, clipboard, target, transferProperty, XCB_CURRENT_TIME);
        if (!pumpUntil([&] { return notified && notified->target == target; }, deliveryTimeout)) return std::nullopt;
        if (notified->property == XCB_NONE) return std::nullopt;
        newValue = false;
        auto first = readProperty(true);
        if (!first) return std::nullopt;
        if (first->first != incr) return first;
        // An incremental transfer: each deletion asks for the next chunk, an empty one ends it.
        std::string bytes;
        xcb_atom_t type = XCB_NONE;
        while (true) {
            if (!pumpUntil([&] { return newValue; }, deliveryTimeout)) return std::nullopt;
            newValue = false;
            auto chunk = readProperty(true);
            if (!chunk) return std::nullopt;
            if (chunk->second.empty()) return std::pair{type, std::move(bytes)};
            type = chunk->first;
            bytes += chunk->second;
        }
    }

    std::optional<std::pair<xcb_atom_t, std::string>> readProperty(bool remove) {
        std::string bytes;
        xcb_atom_t type = XCB_NONE;
        uint32_t offset = 0;
        while (true) {
            Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, transferProperty, XCB_GET_PROPERTY_TYPE_ANY, offset, 1u << 24), nullptr));
            if (!reply) return std::nullopt;
            type = reply->type;
            const int length = xcb_get_property_value_length(reply.p);
            bytes.append(static_cast<const char*>(xcb_get_property_value(reply.p)), static_cast<size_t>(length));
            if (reply->bytes_after == 0) break;
            offset += static_cast<uint32_t>(length) / 4;
        }
        if (remove) {
            xcb_delete_property(c, window, transferProperty);
            xcb_flush(c);
        }
        return std::pair{type, std::move(bytes)};
    }

    std::vector<std::string> ownerTargets() {
        if (owns) {
            std::vector<std::string> out;
            for (const auto& [name, bytes] : content) out.push_back(name);
            return out;
        }
        if (owner(clipboard) == XCB_NONE) return {};
        auto list = convert(targets);
        // An owner that cannot list its targets is asked for text all the same.
        if (!list || list->first != atomType) return {"UTF8_STRING", "STRING"};
        std::vector<std::string> out;
        for (size_t at = 0; at + 4 <= list->second.size(); at += 4) {
            xcb_atom_t a = 0;
            std::memcpy(&a, list->second.data() + at, 4);
            std::string name = nameOf(a);
            if (name.empty() || isMetaTarget(name) || std::find(out.begin(), out.end(), name) != out.end()) continue;
            out.push_back(std::move(name));
        }
        return out;
    }

    // MARK: Owning

    /// A server time from a change of a property of our own.
    xcb_timestamp_t serverTime() {
        propertyTime.reset();
        xcb_change_property(c, XCB_PROP_MODE_APPEND, window, timeProperty, XCB_ATOM_STRING, 8, 0, nullptr);
        pumpUntil([&] { return propertyTime.has_value(); }, deliveryTimeout);
        return propertyTime.value_or(XCB_CURRENT_TIME);
    }

    int64_t own(std::vector<std::pair<std::string, std::string>> next) {
        if (next.empty()) {
            if (owns) {
                owns = false;
                content.clear();
                const int64_t before = changes;
                xcb_set_selection_owner(c, XCB_NONE, clipboard, serverTime());
                pumpUntil([&] { return changes > before; }, deliveryTimeout);
            }
            sync();
            return changes;
        }
        content = std::move(next);
        ownedSince = serverTime();
        sawOwnOwnership = false;
        xcb_set_selection_owner(c, window, clipboard, ownedSince);
        owns = owner(clipboard) == window;
        if (!owns) content.clear();
        else pumpUntil([&] { return sawOwnOwnership; }, deliveryTimeout);
        sync();
        return changes;
    }

    bool handOver() {
        if (!owns || content.empty()) return false;
        const bool transient = std::any_of(content.begin(), content.end(),
                                           [](const auto& r) { return r.first == PasteboardType::transient; });
        if (transient || owner(manager) == XCB_NONE) return false;
        std::vector<xcb_atom_t> list;
        for (const auto& [name, bytes] : content) list.push_back(atom(name));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, saveProperty, atomType, 32,
                            static_cast<uint32_t>(list.size()), list.data());
        notified.reset();
        xcb_convert_selection(c, window, manager, saveTargets, saveProperty, serverTime());
        // The manager fetches the targets from us meanwhile, which the pump serves.
        if (!pumpUntil([&] { return notified && notified->target == saveTargets; }, 3.0)) return false;
        return notified->property != XCB_NONE;
    }
};

X11Clipboard::X11Clipboard() : impl_(std::make_shared<Impl>()) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return;
    }
    const auto* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    Reply<xcb_xfixes_query_version_reply_t> version(
        fixes && fixes->present ? xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr) : nullptr);
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!version || !screens.rem) {
        xcb_disconnect(c);
        return;
    }
    Impl& impl = *impl_;
    impl.c = c;
    impl.fixesEvent = fixes->first_event;
    impl.maxChunk = std::max<uint32_t>(4096, std::min<uint32_t>(xcb_get_maximum_request_length(c) * 4 / 2, 262144));
    impl.window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, impl.window, screens.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    impl.clipboard = impl.atom("CLIPBOARD");
    impl.targets = impl.atom("TARGETS");
    impl.timestamp = impl.atom("TIMESTAMP");
    impl.incr = impl.atom("INCR");
    impl.atomType = XCB_ATOM_ATOM;
    impl.integer = XCB_ATOM_INTEGER;
    impl.utf8 = impl.atom("UTF8_STRING");
    impl.manager = impl.atom("CLIPBOARD_MANAGER");
    impl.saveTargets = impl.atom("SAVE_TARGETS");
    impl.transferProperty = impl.atom("DAXEL_SELECTION");
    impl.timeProperty = impl.atom("DAXEL_TIME");
    impl.saveProperty = impl.atom("DAXEL_SAVE");
    xcb_xfixes_select_selection_input(c, impl.window, impl.clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    impl.sync();
    impl.wake = ::eventfd(0, EFD_CLOEXEC);
    Impl* raw = impl_.get();
    impl.thread = std::thread([raw] { raw->run(); });
}

X11Clipboard::~X11Clipboard() {
    if (!impl_->c) return;
    handOverToManager();
    {
        std::lock_guard lock(impl_->queueMutex);
        impl_->stopping = true;
    }
    const uint64_t one = 1;
    if (::write(impl_->wake, &one, sizeof one) < 0) {
        // The thread still ends at its next wake-up.
    }
    if (impl_->thread.joinable()) impl_->thread.join();
}

bool X11Clipboard::isConnected() const { return impl_->c != nullptr; }

bool X11Clipboard::handOverToManager() {
    if (!impl_->c) return false;
    auto impl = impl_;
    return impl->call([impl] { return impl->handOver(); });
}

int64_t X11Clipboard::changeCount() {
    if (!impl_->c) return 0;
    auto impl = impl_;
    return impl->call([impl] {
        impl->sync();
        return impl->changes;
    });
}

std::size_t X11Clipboard::itemCount() {
    if (!impl_->c) return 0;
    auto impl = impl_;
    return impl->call([impl]() -> std::size_t { return impl->owns || impl->owner(impl->clipboard) != XCB_NONE ? 1 : 0; });
}

std::vector<std::string> X11Clipboard::types(std::size_t item) {
    if (!impl_->c || item != 0) return {};
    auto impl = impl_;
    return impl->call([impl] { return impl->ownerTargets(); });
}

std::optional<std::string> X11Clipboard::data(std::size_t item, const std::string& type) {
    if (!impl_->c || item != 0 || isMetaTarget(type)) return std::nullopt;
    auto impl = impl_;
    return impl->call([impl, type]() -> std::optional<std::string> {
        if (impl->owns) {
            for (const auto& [name, bytes] : impl->content)
                if (name == type) return bytes;
            return std::nullopt;
        }
        auto converted = impl->convert(impl->atom(type));
        if (!converted) return std::nullopt;
        return std::move(converted->second);
    });
}

int64_t X11Clipboard::replaceContents(const std::vector<PasteboardItem>& items) {
    if (!impl_->c) return 0;
    // One item on X11: the first representation of each target wins.
    std::vector<std::pair<std::string, std::string>> next;
    auto add = [&](const std::string& target, const std::string& bytes) {
        if (isMetaTarget(target)) return;
        if (std::none_of(next.begin(), next.end(), [&](const auto& r) { return r.first == target; }))
            next.emplace_back(target, bytes);
    };
    bool transient = false;
    for (const auto& item : items)
        for (const auto& r : item) {
            if (r.type == PasteboardType::plainText) {
                add("UTF8_STRING", r.data);
                add("text/plain;charset=utf-8", r.data);
                add("STRING", latin1(r.data));
                add("TEXT", r.data);
            } else {
                add(r.type, r.data);
            }
            transient = transient || r.type == PasteboardType::transient;
        }
    if (transient) add(passwordHint, "secret");
    auto impl = impl_;
    return impl->call([impl, next = std::move(next)]() mutable { return impl->own(std::move(next)); });
}

}  // namespace daxel::desktop::linux_desktop
