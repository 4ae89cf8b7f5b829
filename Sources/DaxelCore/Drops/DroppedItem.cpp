#include "DaxelCore/Drops/DroppedItem.hpp"

#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel {

std::string DroppedItem::storedURL() const {
    URLComponents url;
    url.setScheme("file");
    url.setHost(std::string());
    url.setPath(storedPath);
    return url.string().value_or("file://" + storedPath);
}

}  // namespace daxel
