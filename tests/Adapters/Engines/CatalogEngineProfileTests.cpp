/*
 * Checks the profile made from catalogue entries: where its hooks are installed, that it only
 * observes, and which transcript parser it offers. The temporary home is set up before any profile
 * is made, so the paths resolve under it.
 */
#include <gtest/gtest.h>

#include "Adapters/Engines/CatalogEngineProfile.hpp"
#include "Ingestion/Install/HookInstaller.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

TEST(CatalogEngineProfile, CatalogueAgentsAreObservedWithTheirOwnFilesAndParser) {
    testing::TempHome home;
    for (const auto& spec : AgentCatalog::hookAgents()) {
        CatalogEngineProfile profile(spec);
        SCOPED_TRACE(spec.engineNamespace);
        auto target = profile.installTarget();
        // Just the last component of the entry's directory counts, placed directly under the home.
        EXPECT_EQ(target.configURL, home / spec.configDirectory.filename() / "settings.json");
        EXPECT_EQ(target.engineNamespace, spec.engineNamespace);
        EXPECT_EQ(target.decideOn, "__brimlatch_observe__");
        EXPECT_TRUE(target.decideEvents.empty());
        EXPECT_EQ(target.style, HookInstallStyle::claudeStyle);
        EXPECT_EQ(static_cast<bool>(profile.transcriptLineParser()),
                  spec.engineNamespace == "qoder");
        EXPECT_FALSE(profile.sessionTitleProvider());
    }
}

TEST(CatalogEngineProfile, QoderReadsClaudeCodeTranscripts) {
    testing::TempHome home;
    // Index 2 has to be the qoder entry. Reordering the catalogue breaks this test, though the
    // profile may still be right.
    CatalogEngineProfile qoder(AgentCatalog::hookAgents()[2]);
    auto parse = qoder.transcriptLineParser();
    ASSERT_TRUE(parse);
    const std::string line =
        R"({"type":"assistant","uuid":"u1","timestamp":"2026-01-01T00:00:00Z",)"
        R"("message":{"id":"m1","role":"assistant","content":[{"type":"text","text":"Done."}]}})";
    EXPECT_FALSE(parse(line).empty());
    EXPECT_FALSE(CatalogEngineProfile::lineParser(AgentKind::detected));
}

}  // namespace
}  // namespace brimlatch
