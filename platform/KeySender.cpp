#include "platform/KeySender.h"

namespace platform {

std::string describe(const KeyStep& step) {
    switch (step.kind) {
        case KeyStep::Kind::press:
            return "press " + describe(step.combo);
        case KeyStep::Kind::text:
            return "type \"" + step.text + "\"";
        case KeyStep::Kind::pause:
            return "pause " + std::to_string(step.duration.count()) + "us";
    }
    return {};
}

}  // namespace platform
