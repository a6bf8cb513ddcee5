/*
 * Builds the set on the first call and hands out that same one afterwards.
 */
#include "Ingestion/Indexes/CodexThread.hpp"

namespace brimlatch {

const std::set<std::string>& CodexThread::helperThreadSources() {
    static const std::set<std::string> sources = {"subagent", "guardian_review"};
    return sources;
}

}  // namespace brimlatch
