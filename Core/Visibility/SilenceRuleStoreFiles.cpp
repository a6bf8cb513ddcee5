#include "Core/Visibility/SilenceRuleStoreFiles.hpp"

#include <exception>
#include <string>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

void replaceSupportFile(const std::filesystem::path& file, std::string_view data, bool& keepAside) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    try {
        if (keepAside) {
            std::error_code missing;
            if (std::filesystem::exists(file, missing)) {
                auto aside = file;
                aside += ".unreadable";
                std::filesystem::rename(file, aside);
                diagnostic("store: kept the unreadable " + file.filename().string() + " as " +
                           aside.filename().string());
            }
            keepAside = false;
        }
        writeFileAtomically(file, data);
    } catch (const std::exception& failure) {
        diagnostic("store: could not write " + file.filename().string() + ": " + failure.what());
    }
}

}  // namespace brimlatch
