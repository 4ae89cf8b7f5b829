#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TextNormTests/TextNormTesting.hpp"
#include "tn/en/Classes.hpp"

namespace textnorm::tn::en {
namespace {

using textnorm::testing::Pair;
using textnorm::testing::taken;

TEST(TnElectronic, ReadsAddresses) {
    const Pair cases[] = {
        {"john.smith@mail.com", "john dot smith at mail dot com"},
        {"John.Smith@Mail.VUD", "john dot smith at mail dot vud"},
        {"info@company.de", "info at company dot DE"},
        {"user@host.xyz", "user at host dot XYZ"},
        {"first_name+tag@mail.co.uk", "first underscore name plus tag at mail dot co dot UK"},
        {"nvidiadeveloper@site.com", "NVIDIA developer at site dot com"},
        {"earlyaccess@site.io", "early access at site dot io"},
        {"cuda@nvidia.com", "CUDA at NVIDIA dot com"},
        {"user2@host.com", "user two at host dot com"},
        {"a..b@x.com", "a dot  dot b at x dot com"},
        // The longest known prefix is taken ("program", not "pro"); a rest that no known word opens
        // leaves the label whole.
        {"programhelp@x.com", "program help at x dot com"},
        {"prohelpx@x.com", "prohelpx at x dot com"},
        {"https://www.site.com/docs/index.html", "HTTPS colon slash slash WWW dot site dot com slash docs slash index dot HTML"},
        {"HTTP://site.com", "HTTP colon slash slash site dot com"},
        {"ftp://files.site.net/a", "FTP colon slash slash files dot site dot net slash a"},
        {"file:///tmp/a.txt", "file colon slash slash slash tmp slash a dot txt"},
        {"www.site.com", "WWW dot site dot com"},
        {"www.site.com/page.PHP", "WWW dot site dot com slash page dot PHP"},
        {"site.com", "site dot com"},
        {"site.de", "site dot DE"},
        {"site.xyz", "site dot xyz"},
        {"dgx.site.com/cuda", "dgx dot site dot com slash cuda"},
        {"photos.site.org/img/cat.jpg", "photos dot site dot org slash img slash cat dot jpeg"},
        {"site.com/", "site dot com slash "},
        {"192.168.0.1", "one nine two dot one six eight dot zero dot one"},
        {"999.1.1.1", "nine nine nine dot one dot one dot one"},
        {"yes/no", "yes slash no"},
        {"Input/Output", "input slash output"},
        {"and/or", std::nullopt},
        {"AND/Or", std::nullopt},
        {"24/7", std::nullopt},
        {"site.c", std::nullopt},
        {"123.com", std::nullopt},
        {"1.2.3", std::nullopt},
        {"site.com.", std::nullopt},
        {"site.com?", std::nullopt},
        {"my site.com", std::nullopt},
        {"user@", std::nullopt},
        {"a@b@c.com", std::nullopt},
        {"hello", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(electronic::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnElectronic, SentencesThroughTheFlatInterface) {
    EXPECT_EQ(taken(textnorm_tn_normalize_sentence("write to john.smith@mail.com today")),
              "write to john dot smith at mail dot com today");
}

}  // namespace
}  // namespace textnorm::tn::en
