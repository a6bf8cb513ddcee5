/*
 * Loads and saves the store's support files, turning failures into diagnostic lines. One flag
 * owned by the caller links the two directions: a failed read raises it, and the next save acts on
 * it and lowers it.
 */
#include "Core/Visibility/SilenceRuleStoreFiles.hpp"

#include <nlohmann/json.hpp>

#include <exception>
#include <string>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

std::optional<std::string> readSupportFile(const std::filesystem::path& file, bool& keepAside) {
    std::error_code error;
    auto data = readFile(file, error);
    // A missing file leaves the flag alone and logs nothing, as there is nothing to keep aside.
    if (!data && error != std::errc::no_such_file_or_directory) {
        keepAside = true;
        diagnostic("store: could not read " + file.filename().string() + ": " + error.message());
    }
    return data;
}

void replaceSupportFile(const std::filesystem::path& file, const nlohmann::json& value,
                        bool& keepAside) {
    const std::string data = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::error_code ignored;
    createPrivateFolders(file.parent_path(), ignored);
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
            // Not reached when the rename throws: the flag then stays set and the new data
            // unwritten, so the next save tries the rename again.
            keepAside = false;
        }
        writeFileAtomicallyWithMode(file, data, 0600);
    } catch (const std::exception& failure) {
        diagnostic("store: could not write " + file.filename().string() + ": " + failure.what());
    }
}

}  // namespace brimlatch
