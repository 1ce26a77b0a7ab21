/*
 * Exercises XML parsing, navigation, editing, writing and error reporting through the public
 * document and element types. The first two tests share the kXliff sample: one only reads it,
 * while the other edits a freshly parsed tree, writes it out and parses the result again, so its
 * checks cover what survives a round trip. The remaining tests build small inputs of their own for
 * error positions, very deep nesting and document type entities. Tests that touch the disk work in
 * the gtest temporary directory and delete their file at the end.
 */
#include "platform/engine/io/xml.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/io/file.h"

namespace ostrel {
namespace {

// Must stay identical to the xmlns value inside kXliff, or the lookups by namespace below find
// nothing.
constexpr const char* kXliffNs = "urn:oasis:names:tc:xliff:document:1.2";

// The sample combines a default namespace, a prefixed attribute, inline markup within text, an
// escaped ampersand and a CDATA section. The raw string opens directly with the XML declaration
// because XML allows nothing before it.
constexpr const char* kXliff = R"(<?xml version="1.0" encoding="utf-8"?>
<xliff xmlns="urn:oasis:names:tc:xliff:document:1.2" xmlns:v="urn:varn:extras" version="1.2">
  <file source-language="en-US" target-language="fr-FR" datatype="plaintext" original="Menus">
    <body>
      <trans-unit id="1234567" v:kind="button">
        <source xml:lang="en-US">New <g id="1">game</g> &amp; more</source>
        <target xml:lang="fr-FR" state="needs-translation">Nouvelle partie</target>
      </trans-unit>
      <trans-unit id="42"><source xml:lang="en-US"><![CDATA[<b>raw</b>]]></source></trans-unit>
    </body>
  </file>
</xliff>
)";

TEST(XmlTest, ReadsAnXliffDocumentWithNamespaces) {
  XmlError error;
  auto document = XmlDocument::Parse(kXliff, &error, "Localization/fr-FR.xlf");
  // ASSERT leaves the test on failure, so the dereferences below never see an empty result.
  ASSERT_TRUE(document) << error.message;
  EXPECT_EQ(document->FileName(), "fr-FR.xlf");
  const XmlElement root = document->Root();
  EXPECT_EQ(root.Name(), "xliff");
  EXPECT_EQ(root.NamespaceUri(), kXliffNs);
  const XmlElement file = root.FirstChild("file", kXliffNs);
  ASSERT_TRUE(file);
  EXPECT_EQ(file.Attribute("target-language"), "fr-FR");
  EXPECT_FALSE(file.Attribute("missing"));
  EXPECT_EQ(file.AttributeOr("missing", "x"), "x");
  const auto units = file.FirstChild("body").Children("trans-unit");
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].NamespaceUri(), kXliffNs);  // the default namespace is inherited
  EXPECT_EQ(units[0].Attribute("kind", "urn:varn:extras"), "button");
  EXPECT_EQ(units[0].Attribute("v:kind"), "button");
  // A match needs both local name and namespace: kind belongs to the URI bound to v, so asking
  // under the XLIFF one fails.
  EXPECT_FALSE(units[0].Attribute("kind", kXliffNs));
  const XmlElement source = units[0].FirstChild("source");
  EXPECT_EQ(source.Attribute("xml:lang"), "en-US");
  // The XML standard itself binds the xml prefix, which is why the sample can use it without
  // declaring it.
  EXPECT_EQ(source.Attribute("lang", kXmlNamespace), "en-US");
  // Inner text joins every descendant text, not just the first.
  EXPECT_EQ(source.InnerText(), "New game & more");
  EXPECT_EQ(units[1].FirstChild("source").InnerText(), "<b>raw</b>");
  EXPECT_EQ(units[0].NextSibling("trans-unit"), units[1]);
  EXPECT_EQ(units[0].Parent().Name(), "body");
  // A default-constructed element acts as a null handle that can still be queried, so chained
  // FirstChild calls need no check at every step.
  EXPECT_FALSE(XmlElement().FirstChild());
  EXPECT_EQ(XmlElement().InnerText(), "");

  XmlError none;
  auto prefixed = XmlDocument::Parse(
      R"(<x:a xmlns:x="urn:one"><x:b/><b/><y:b xmlns:y="urn:one"/></x:a>)", &none);
  ASSERT_TRUE(prefixed) << none.message;
  EXPECT_EQ(prefixed->Root().LocalName(), "a");
  EXPECT_EQ(prefixed->Root().Prefix(), "x");
  // Prefixes x and y are bound to the same URI, so both elements count here. The bare b is in no
  // namespace, as no default one is declared.
  EXPECT_EQ(prefixed->Root().Children("b", "urn:one").size(), 2u);
  EXPECT_EQ(prefixed->Root().Children("b", "").size(), 1u);
  EXPECT_FALSE(prefixed->Root().LookupNamespace("z"));
}

TEST(XmlTest, EditsAndWritesBackStably) {
  auto document = XmlDocument::Parse(kXliff);
  ASSERT_TRUE(document);
  XmlElement body = document->Root().FirstChild("file").FirstChild("body");
  const auto units = body.Children("trans-unit");
  // The new unit lands between the two originals, which fixes the order checked after the second
  // parse.
  XmlElement added = body.InsertChildAfter("trans-unit", units[0]);
  added.SetAttribute("xmlns", kXliffNs);
  added.SetAttribute("id", "99");
  XmlElement source = added.AppendChild("source");
  source.SetAttribute("xml:lang", "en-US");
  source.SetText("Quit <now> & \"then\"");
  units[0].SetAttribute("id", "7");  // keeps its place before v:kind
  EXPECT_TRUE(units[1].FirstChild("source").RemoveAttribute("xml:lang"));
  // The copy is taken after the id became 7, so it needs its own id. Its source text is read back
  // later, which shows that children are copied too.
  XmlElement copy = body.AppendCopy(units[0]);
  copy.SetAttribute("id", "8");
  // The second call passes the same element, which is no longer a child of body, and so reports
  // false.
  EXPECT_TRUE(body.RemoveChild(units[1]));
  EXPECT_FALSE(body.RemoveChild(units[1]));

  const std::string text = document->ToString();
  XmlError error;
  auto again = XmlDocument::Parse(text, &error);
  ASSERT_TRUE(again) << error.message;
  EXPECT_EQ(again->ToString(), text);  // writing is stable
  const auto reread = again->Root().FirstChild("file").FirstChild("body").Children("trans-unit");
  // Two original units, one inserted, one copied and one removed leave three, in the order 7, 99,
  // 8.
  ASSERT_EQ(reread.size(), 3u);
  EXPECT_EQ(reread[0].Attributes(),
            (std::vector<std::pair<std::string, std::string>>{{"id", "7"}, {"v:kind", "button"}}));
  EXPECT_EQ(reread[1].Attribute("id"), "99");
  EXPECT_EQ(reread[1].FirstChild("source").InnerText(), "Quit <now> & \"then\"");
  EXPECT_EQ(reread[2].Attribute("id"), "8");
  EXPECT_EQ(reread[2].FirstChild("source").InnerText(), "New game & more");
  // With a start position of 0, rfind can only match at the very beginning, which makes this a
  // starts-with check.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\"", 0), 0u);
  // Inserted elements must be indented by their depth, six spaces for the unit and eight for its
  // source, although the test adds no whitespace itself.
  EXPECT_NE(text.find("\n      <trans-unit xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" id=\"99\">\n        <source"), std::string::npos) << text;

  XmlDocument fresh;
  XmlElement root = fresh.CreateRoot("ListBucketResult");
  root.SetAttribute("xmlns", "http://s3.amazonaws.com/doc/2006-03-01/");
  root.AppendChild("Name").SetText("bucket");
  EXPECT_EQ(fresh.ToString(false),
            "<?xml version=\"1.0\"?>\n<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
            "<Name>bucket</Name></ListBucketResult>");

  const std::string path = ::testing::TempDir() + "/xml_test_save.xml";
  ASSERT_TRUE(fresh.Save(path));
  auto loaded = XmlDocument::Load(path);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->sourceUri(), path);
  EXPECT_EQ(loaded->Root().FirstChild("Name").InnerText(), "bucket");
  File::Delete(path);
}

TEST(XmlTest, MalformedDocumentsReportWhere) {
  struct Case {
    const char* text;
    int line;
    int column;
  };
  const Case cases[] = {
      {"<a>\n  <b>\n</a>", 3, 3},
      {"<a x=\"1\" x2=1/>", 1, 13},
      {"<a>\n<b></c></a>", 2, 6},
      {"", 1, 1},
      {"<!-- only a comment -->", 1, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    XmlError error;
    EXPECT_FALSE(XmlDocument::Parse(c.text, &error, "menu.xlf"));
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.column, c.column);
    EXPECT_NE(error.message.find("line " + std::to_string(c.line)), std::string::npos) << error.message;
    EXPECT_NE(error.message.find("menu.xlf"), std::string::npos) << error.message;
  }
  XmlError missing;
  EXPECT_FALSE(XmlDocument::Load("/nonexistent/file.xml", &missing));
  EXPECT_NE(missing.message.find("/nonexistent/file.xml"), std::string::npos);
  EXPECT_TRUE(XmlDocument::Parse("<a/>", nullptr));
}

TEST(XmlTest, DeepDocumentsNeitherCrashNorOverflow) {
  std::string text;
  // Code that recursed once per level while parsing, joining text, writing or releasing the tree
  // would risk exhausting the call stack at this depth.
  constexpr int kDepth = 200000;
  for (int i = 0; i < kDepth; ++i) text += "<n>";
  text += "deep";
  for (int i = 0; i < kDepth; ++i) text += "</n>";
  auto document = XmlDocument::Parse(text);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->Root().InnerText(), "deep");
  // Indented output would grow with the square of the depth, so the compact form is used. Its
  // length must equal the declaration line plus the input.
  EXPECT_EQ(document->ToString(false).size(), std::string("<?xml version=\"1.0\"?>\n").size() + text.size());
}

TEST(XmlTest, EntitiesFromADocumentTypeAreNeverExpanded) {
  // The external entity names a file that really exists, so if it were loaded its text would show
  // up in the output.
  const std::string secretPath = ::testing::TempDir() + "/xml_test_secret.txt";
  ASSERT_TRUE(File::WriteAllText(secretPath, "TOP-SECRET"));
  const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE a [\n  <!ENTITY xxe SYSTEM \"file://" + secretPath +
                           "\">\n  <!ENTITY lol \"lol\">\n  <!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;\">\n]>\n"
                           "<a><b>&xxe;</b><c>&lol2;</c><d>&#65;&lt;</d></a>";
  auto document = XmlDocument::Parse(text);
  ASSERT_TRUE(document);
  // References to entities declared in the document type stay as literal text, while the character
  // reference and the predefined lt entity are still decoded.
  EXPECT_EQ(document->Root().FirstChild("b").InnerText(), "&xxe;");
  EXPECT_EQ(document->Root().FirstChild("c").InnerText(), "&lol2;");
  EXPECT_EQ(document->Root().FirstChild("d").InnerText(), "A<");
  EXPECT_EQ(document->ToString().find("TOP-SECRET"), std::string::npos);
  EXPECT_EQ(document->ToString().find("ENTITY"), std::string::npos);
  File::Delete(secretPath);
}

}  // namespace
}  // namespace ostrel
