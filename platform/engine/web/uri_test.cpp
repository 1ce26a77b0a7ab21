#include "platform/engine/web/uri.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel {
namespace {

TEST(UriTest, ParsesEveryComponent) {
  const auto uri = Uri::Parse("HTTPS://user:pa%20ss@Example.COM:8443/a/b%2Fc;p?x=1&y=a+b%26c&flag#frag/ment?");
  ASSERT_TRUE(uri);
  EXPECT_EQ(uri->scheme, "https");
  EXPECT_EQ(uri->userInfo, "user:pa%20ss");
  EXPECT_EQ(uri->host, "Example.COM");
  EXPECT_EQ(uri->port, 8443);
  EXPECT_EQ(uri->path, "/a/b%2Fc;p");
  EXPECT_EQ(uri->query, "x=1&y=a+b%26c&flag");
  EXPECT_EQ(uri->fragment, "frag/ment?");
  EXPECT_EQ(uri->Authority(), "user:pa%20ss@Example.COM:8443");
  EXPECT_EQ(uri->ToString(), "https://user:pa%20ss@Example.COM:8443/a/b%2Fc;p?x=1&y=a+b%26c&flag#frag/ment?");
  EXPECT_EQ(uri->QueryParameters(), (std::vector<std::pair<std::string, std::string>>{
                                        {"x", "1"}, {"y", "a b&c"}, {"flag", ""}}));
  EXPECT_EQ(uri->QueryParameter("y"), "a b&c");
  EXPECT_FALSE(uri->QueryParameter("z"));

  struct Case {
    const char* text;
    const char* scheme;
    std::optional<std::string> host;
    std::optional<int> port;
    const char* path;
  };
  const Case cases[] = {
      {"http://[2001:db8::7]:80/c", "http", "[2001:db8::7]", 80, "/c"},
      {"http://host:/p", "http", "host", std::nullopt, "/p"},
      {"file:///etc/hosts", "file", "", std::nullopt, "/etc/hosts"},
      {"mailto:someone@example.com", "mailto", std::nullopt, std::nullopt, "someone@example.com"},
      {"urn:oasis:names:tc", "urn", std::nullopt, std::nullopt, "oasis:names:tc"},
      {"//cdn.example/x", "", "cdn.example", std::nullopt, "/x"},
      {"../up?q", "", std::nullopt, std::nullopt, "../up"},
      {"", "", std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = Uri::Parse(c.text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->scheme, c.scheme);
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->port, c.port);
    EXPECT_EQ(parsed->path, c.path);
    if (std::string(c.text) != "http://host:/p") {
      EXPECT_EQ(parsed->ToString(), c.text);
    }
  }
}

TEST(UriTest, RefusesTextThatIsNoUri) {
  for (const char* bad : {"http://exa mple.com/", "http://host/%zz", "http://host/%4", "http://host:65536/",
                          "http://host:8x/", "http://a@b@evil.com/", "http://evil.com\\@good.com/",
                          "http://host/<script>", "1http://host/", "http://ho^st/", "a:b/c:d\n",
                          "http://[::1/", "http://host:123456/", "http://[zz::1]/"}) {
    EXPECT_FALSE(Uri::Parse(bad)) << bad;
  }
  EXPECT_TRUE(Uri::Parse("./rel:ative"));
  EXPECT_EQ(Uri::Parse("rel:ative")->scheme, "rel");  // a scheme, not a path
}

TEST(UriTest, ResolvesTheRfcExamples) {
  const char* base = "http://a/b/c/d;p?q";
  const std::pair<const char*, const char*> cases[] = {
      // Normal examples.
      {"g:h", "g:h"}, {"g", "http://a/b/c/g"}, {"./g", "http://a/b/c/g"}, {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"}, {"//g", "http://g"}, {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"}, {"g#s", "http://a/b/c/g#s"}, {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"}, {"g;x", "http://a/b/c/g;x"}, {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"}, {".", "http://a/b/c/"}, {"./", "http://a/b/c/"}, {"..", "http://a/b/"},
      {"../", "http://a/b/"}, {"../g", "http://a/b/g"}, {"../..", "http://a/"}, {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      // Abnormal examples.
      {"../../../g", "http://a/g"}, {"../../../../g", "http://a/g"}, {"/./g", "http://a/g"},
      {"/../g", "http://a/g"}, {"g.", "http://a/b/c/g."}, {".g", "http://a/b/c/.g"}, {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"}, {"./../g", "http://a/b/g"}, {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"}, {"g/../h", "http://a/b/c/h"}, {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"}, {"g?y/./x", "http://a/b/c/g?y/./x"}, {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"}, {"g#s/../x", "http://a/b/c/g#s/../x"}, {"http:g", "http:g"},
  };
  for (const auto& [reference, expected] : cases) {
    const auto resolved = Uri::Resolve(base, reference);
    ASSERT_TRUE(resolved) << reference;
    EXPECT_EQ(resolved->ToString(), expected) << reference;
  }
  EXPECT_EQ(Uri::Resolve("http://a", "g")->ToString(), "http://a/g");
  EXPECT_FALSE(Uri::Resolve("relative/base", "g"));
  EXPECT_FALSE(Uri::Resolve(base, "http://bad host/"));
}

TEST(UriTest, ComparesOrigins) {
  const auto home = *Uri::Parse("https://api.example.com/v1/users?page=1");
  struct Case {
    const char* other;
    bool same;
  };
  const Case cases[] = {
      {"https://api.example.com/v1/users?page=2", true},
      {"HTTPS://API.Example.com:443/other", true},
      {"https://user@api.example.com/", true},
      {"http://api.example.com/v1/users", false},       // scheme
      {"https://api.example.com:8443/v1/users", false},  // port
      {"https://evil.example.com/v1/users", false},      // host
      {"https://api.example.com.evil.net/", false},
      {"/v1/users", false},  // relative: no origin of its own
      {"mailto:api.example.com", false},
  };
  for (const Case& c : cases) {
    const auto other = Uri::Parse(c.other);
    ASSERT_TRUE(other) << c.other;
    EXPECT_EQ(home.SameOrigin(*other), c.same) << c.other;
  }
  // A relative "next" link resolved against the page stays on the origin.
  EXPECT_TRUE(home.SameOrigin(home.Resolve(*Uri::Parse("/v1/users?page=3"))));
  EXPECT_FALSE(home.SameOrigin(home.Resolve(*Uri::Parse("//evil.net/v1/users"))));
  EXPECT_EQ(home.Origin(), "https://api.example.com");
  EXPECT_EQ(Uri::Parse("http://Host:8080/x")->Origin(), "http://host:8080");
  EXPECT_EQ(Uri::Parse("http://host:80/x")->EffectivePort(), 80);
  EXPECT_EQ(Uri::Parse("wss://host/x")->EffectivePort(), 443);
  EXPECT_EQ(Uri::Parse("foo://host/x")->EffectivePort(), -1);
}

TEST(UriTest, BuildsAndEncodes) {
  Uri uri;
  uri.scheme = "https";
  uri.host = "example.com";
  uri.path = "/search/" + Uri::PercentEncode("a b/ü", "/");
  uri.AddQueryParameter("q", "x&y=z").AddQueryParameter("näme", "1+1");
  uri.fragment = "top";
  EXPECT_EQ(uri.ToString(), "https://example.com/search/a%20b/%C3%BC?q=x%26y%3Dz&n%C3%A4me=1%2B1#top");
  const auto back = Uri::Parse(uri.ToString());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, uri);
  EXPECT_EQ(back->QueryParameter("näme"), "1+1");
  EXPECT_EQ(back->QueryParameter("q"), "x&y=z");
  EXPECT_EQ(Uri::PercentDecode("a%2Fb%zz%4"), "a/b%zz%4");
  EXPECT_EQ(Uri::PercentDecode("a+b"), "a+b");
  EXPECT_EQ(Uri::PercentDecode("a+b", true), "a b");
  EXPECT_EQ(Uri::PercentEncode("100%", "%"), "100%25");  // '%' is always encoded
  EXPECT_EQ(Uri::RemoveDotSegments("/a/b/c/./../../g"), "/a/g");
  EXPECT_EQ(Uri::RemoveDotSegments("mid/content=5/../6"), "mid/6");
}

}  // namespace
}  // namespace ostrel
