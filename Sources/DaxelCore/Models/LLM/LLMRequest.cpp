#include "DaxelCore/Models/LLM/LLMRequest.hpp"

namespace daxel {

bool isUserInitiated(LLMPurpose purpose) {
    switch (purpose) {
        case LLMPurpose::recall:
        case LLMPurpose::writing:
        case LLMPurpose::agentChat:
        case LLMPurpose::fieldAssist: return true;
        default: return false;
    }
}

}  // namespace daxel
