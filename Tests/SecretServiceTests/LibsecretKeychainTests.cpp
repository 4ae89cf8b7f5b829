// The Secret Service backend against a real gnome-keyring-daemon (run by with-secret-service.sh),
// and against a bus where no service answers.

#include <gtest/gtest.h>

#include <string>

#include "DaxelCore/Support/UUID.hpp"
#include "DaxelPlatform/Keychain/LibsecretKeychain.hpp"

namespace daxel {
namespace {

/// A service name of its own for each test, so runs never see each other's items.
std::string freshService() { return "vud.corvanelle.daxel.test." + UUID::make().lowercasedString(); }

class LibsecretKeychainTest : public ::testing::Test {
protected:
    LibsecretKeychain keychain;
    std::string service = freshService();
    KeychainItem item(const std::string& account, const std::string& data) {
        return {service, account, data, "Label of " + account, KeychainAccessibility::afterFirstUnlockThisDeviceOnly};
    }
    void TearDown() override {
        for (const char* account : {"one", "two"}) keychain.remove({service, account});
    }
};

TEST_F(LibsecretKeychainTest, AddReadUpdateDeleteKeepIdentityAndLabel) {
    EXPECT_EQ(keychain.copyMatching({service, "one"}).status, KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.update({service, "one"}, "x"), KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.copyMatching({service, "one"}).status, KeychainStatus::itemNotFound)
        << "an update of a missing item adds nothing";

    ASSERT_EQ(keychain.add(item("one", "first secret")), KeychainStatus::success);
    auto read = keychain.copyMatching({service, "one"});
    ASSERT_EQ(read.status, KeychainStatus::success);
    ASSERT_TRUE(read.item);
    EXPECT_EQ(read.item->data, "first secret");
    EXPECT_EQ(read.item->label, "Label of one");
    EXPECT_EQ(read.item->service, service);
    EXPECT_EQ(read.item->account, "one");

    ASSERT_EQ(keychain.update({service, "one"}, "second secret"), KeychainStatus::success);
    read = keychain.copyMatching({service, "one"});
    ASSERT_TRUE(read.item);
    EXPECT_EQ(read.item->data, "second secret");
    EXPECT_EQ(read.item->label, "Label of one") << "an update keeps the label";

    EXPECT_EQ(keychain.copyMatching({service, "two"}).status, KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.copyMatching({freshService(), "one"}).status, KeychainStatus::itemNotFound)
        << "another service does not see the item";

    EXPECT_EQ(keychain.remove({service, "one"}), KeychainStatus::success);
    EXPECT_EQ(keychain.copyMatching({service, "one"}).status, KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.remove({service, "one"}), KeychainStatus::itemNotFound);
}

TEST_F(LibsecretKeychainTest, DataIsKeptByteForByte) {
    const std::string bytes("\x00\xff\xfe line\nbreak \xc3\xa9", 18);
    ASSERT_EQ(keychain.add(item("two", bytes)), KeychainStatus::success);
    auto read = keychain.copyMatching({service, "two"});
    ASSERT_TRUE(read.item);
    EXPECT_EQ(read.item->data, bytes);
}

TEST_F(LibsecretKeychainTest, AddingATakenIdentityLeavesOneItem) {
    ASSERT_EQ(keychain.add(item("one", "a")), KeychainStatus::success);
    ASSERT_EQ(keychain.add(item("one", "b")), KeychainStatus::success);
    ASSERT_EQ(keychain.remove({service, "one"}), KeychainStatus::success);
    EXPECT_EQ(keychain.copyMatching({service, "one"}).status, KeychainStatus::itemNotFound);
}

// Run with a session bus address where nothing listens.
TEST(NoSecretService, EveryOperationAnswersNotAvailable) {
    LibsecretKeychain keychain;
    const KeychainQuery query{"vud.corvanelle.daxel.test", "one"};
    EXPECT_EQ(keychain.copyMatching(query).status, KeychainStatus::notAvailable);
    EXPECT_EQ(keychain.update(query, "x"), KeychainStatus::notAvailable);
    EXPECT_EQ(keychain.add({query.service, query.account, "x", "label", {}}), KeychainStatus::notAvailable);
    EXPECT_EQ(keychain.remove(query), KeychainStatus::notAvailable);
}

}  // namespace
}  // namespace daxel
