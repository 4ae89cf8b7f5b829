#include <gtest/gtest.h>

#include <cstdlib>

#include "../Support/LogCapture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "TegloAudio/ModelRegistry.hpp"

namespace teglo {
namespace {

using testing::ScopedEnvironment;

// The set base address stays set for the process, so it is tested last in its own program
// (the hub tests set it once); here only the environment decides.
TEST(ModelRegistryTest, BaseAddressComesFromTheEnvironmentInOrder) {
    ScopedEnvironment env;
    const struct {
        const char* registry;
        const char* modelRegistry;
        std::string expected;
    } cases[] = {
        {nullptr, nullptr, "https://huggingface.co"},
        {"http://a.test", "http://b.test", "http://a.test"},
        {nullptr, "http://b.test", "http://b.test"},
        {"", "http://b.test", ""},  // present counts, even empty
    };
    for (const auto& c : cases) {
        env.set("REGISTRY_URL", c.registry);
        env.set("MODEL_REGISTRY_URL", c.modelRegistry);
        EXPECT_EQ(ModelRegistry::baseURL(), c.expected);
    }
    env.set("REGISTRY_URL", nullptr);
    env.set("MODEL_REGISTRY_URL", nullptr);
    EXPECT_EQ(ModelRegistry::apiModels("o/r", "tree/main"), "https://huggingface.co/api/models/o/r/tree/main");
    EXPECT_EQ(ModelRegistry::resolveModel("o/r", "a/b.bin", "main"), "https://huggingface.co/o/r/resolve/main/a/b.bin");
    EXPECT_EQ(ModelRegistry::resolveDatasetBase("d/s", "v1"), "https://huggingface.co/datasets/d/s/resolve/v1");
    EXPECT_EQ(ModelRegistry::apiDatasets("d/s", "x"), "https://huggingface.co/api/datasets/d/s/x");
}

TEST(ModelRegistryTest, AnAddressThatDoesNotParseIsRefusedWithItsText) {
    ScopedEnvironment env;
    env.set("REGISTRY_URL", "1http:/bad");
    try {
        (void)ModelRegistry::apiModels("o/r", "tree/main");
        FAIL() << "no error";
    } catch (const ModelRegistry::Error& e) {
        EXPECT_EQ(e.invalidURL(), "1http:/bad/api/models/o/r/tree/main");
        EXPECT_STREQ(e.what(), "Invalid URL construction: 1http:/bad/api/models/o/r/tree/main");
    }
}

TEST(ModelRegistryTest, OverridesMatchWholeSegmentsLongestKeyFirst) {
    ModelRegistry::setRepoOverrides({{"owner", "mirror"}, {"owner/repo", "other/fork"}, {"a/b", "c/d"}});
    ModelRegistry::setRevisionOverrides({{"owner", "v1"}, {"owner/repo", "v2"}});
    const struct {
        std::string path;
        std::string repo;
        std::string revision;
    } cases[] = {
        {"owner/repo", "other/fork", "v2"},
        {"owner/repo/sub", "other/fork/sub", "v2"},
        {"owner/repository", "mirror/repository", "v1"},
        {"owner", "mirror", "v1"},
        {"a/bc", "a/bc", "main"},
        {"ownerx/r", "ownerx/r", "main"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModelRegistry::mapRepoPath(c.path), c.repo) << c.path;
        EXPECT_EQ(ModelRegistry::mapRevision(c.path, "main"), c.revision) << c.path;
    }
    ModelRegistry::setRepoOverrides({});
    ModelRegistry::setRevisionOverrides({});
}

TEST(ModelRegistryTest, ProxyVariablesBecomeProxyEntries) {
    ScopedEnvironment env;
    testing::LogCapture capture;
    env.set("HTTPS_PROXY", "http://upper.test:1");
    env.set("HTTP_PROXY", "http://upper.test:2");
    env.set("https_proxy", nullptr);
    env.set("http_proxy", nullptr);
    EXPECT_FALSE(ModelRegistry::configureProxySettings()) << "upper-case names are not read";

    env.set("https_proxy", "http://proxy.test:3128");
    env.set("http_proxy", "http://user:secret@noport.test");
    const auto proxies = ModelRegistry::configureProxySettings();
    ASSERT_TRUE(proxies);
    EXPECT_EQ(proxies->size(), 3u);
    EXPECT_EQ(std::get<bool>(proxies->at(kCFNetworkProxiesHTTPSEnable)), true);
    EXPECT_EQ(std::get<std::string>(proxies->at(kCFNetworkProxiesHTTPSProxy)), "proxy.test");
    EXPECT_EQ(std::get<int64_t>(proxies->at(kCFNetworkProxiesHTTPSPort)), 3128);

    std::string lines;
    for (const auto& entry : capture.log->entries()) lines += entry.message + "\n";
    EXPECT_NE(lines.find("Configured HTTPS proxy: proxy.test:3128"), std::string::npos);
    EXPECT_NE(lines.find("Invalid HTTP proxy URL: http://***@noport.test"), std::string::npos);
    EXPECT_EQ(lines.find("secret"), std::string::npos) << "the password never reaches the log";
}

}  // namespace
}  // namespace teglo
