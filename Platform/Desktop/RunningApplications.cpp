#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch {

std::shared_ptr<RunningApplications> RunningApplications::system() {
    return std::make_shared<FixedRunningApplications>();
}

}  // namespace brimlatch
