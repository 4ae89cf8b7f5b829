#pragma once
// The CLIPBOARD selection of X11 as the general pasteboard, on an xcb connection and a thread of
// its own. It holds one item: the owner's targets (TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS and
// DELETE left out) with their bytes, fetched target by target (INCR transfers included); a target
// not delivered within a second reads as no data, an unowned clipboard as no item. The change
// count counts owner changes as XFixes reports them.
//
// Written text is served as UTF8_STRING, text/plain;charset=utf-8, STRING and TEXT; an item
// marked transient also carries the markers clipboard managers skip ("x-kde-passwordManagerHint"
// "secret" among them). Restored items are served byte for byte under their own target names,
// and an empty restore gives the selection up. A selection dies with its owner, so at the end
// owned content (not a transient one) is handed to a running clipboard manager (SAVE_TARGETS).

#include "DaxelPlatform/Desktop/Pasteboard.hpp"

#include <memory>

namespace daxel::desktop::linux_desktop {

class X11Clipboard final : public Pasteboard {
public:
    /// How long one target may take to arrive (each INCR chunk likewise).
    static constexpr double deliveryTimeout = 1.0;

    /// Connects to the display; without one (or without XFixes) the clipboard stays empty and
    /// writes do nothing.
    X11Clipboard();
    ~X11Clipboard() override;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    bool isConnected() const;
    /// Hands owned content to a running clipboard manager; whether the manager took it.
    bool handOverToManager();

    int64_t changeCount() override;
    std::size_t itemCount() override;
    std::vector<std::string> types(std::size_t item) override;
    std::optional<std::string> data(std::size_t item, const std::string& type) override;
    int64_t replaceContents(const std::vector<PasteboardItem>& items) override;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace daxel::desktop::linux_desktop
