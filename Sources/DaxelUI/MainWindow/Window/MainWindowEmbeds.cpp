#include "DaxelUI/MainWindow/Window/MainWindowEmbeds.hpp"

#include "DaxelCore/Support/Hashing.hpp"

namespace daxel::ui {

namespace {
template <class ID>
size_t hashRequest(const std::optional<ID>& id, int64_t number) {
    size_t seed = 0;
    if (id) {
        hashCombine(seed, 1);
        hashCombine(seed, id->rawValue);
    } else {
        hashCombine(seed, 0);
    }
    hashCombine(seed, number);
    return seed;
}
}  // namespace

size_t hashValue(const ChatSectionRequest& r) { return hashRequest(r.conversation, r.newChatSerial); }
size_t hashValue(const GraphSectionRequest& r) { return hashRequest(r.focus, r.serial); }

}  // namespace daxel::ui
