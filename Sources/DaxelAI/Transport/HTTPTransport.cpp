#include "DaxelAI/Transport/HTTPTransport.hpp"

#include "DaxelCore/Support/Cancellation.hpp"

namespace daxel {

std::string HTTPStreamResponse::collectBody(std::stop_token token) {
    std::string body;
    while (auto line = lines.next(token)) {
        body += *line;
        body += '\n';
    }
    checkCancellation(token);  // a stop ends next() like the end of the body would
    return body;
}

}  // namespace daxel
