#pragma once
// XML documents: a thin layer over pugixml for reading localization files and
// service listings and for writing documents back in a stable form.
//
// Names are exact and prefix-inclusive ("xliff:file"); the namespace-aware
// lookups resolve prefixes through the xmlns declarations in scope. Only the
// five predefined entities and character references are expanded: a document
// type declaration is skipped and its entities are never read, so a document
// cannot pull in files or grow itself.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace ostrel {

inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

struct XmlError {
  std::string message;  // "XML error at line 3, column 7: ..." 
  int line = 0;         // 1-based
  int column = 0;       // 1-based, in bytes
  size_t offset = 0;    // bytes from the start of the text
};

// A handle to an element of a document; it stays valid while the element is
// in its document. An empty handle reads as false and answers every query
// with nothing.
class XmlElement {
 public:
  XmlElement() = default;
  explicit XmlElement(pugi::xml_node node) : node_(node.type() == pugi::node_element ? node : pugi::xml_node()) {}

  explicit operator bool() const { return !node_.empty(); }
  bool operator==(const XmlElement& other) const { return node_ == other.node_; }

  std::string_view Name() const { return node_.name(); }
  std::string_view LocalName() const;
  std::string_view Prefix() const;
  // The namespace the element's prefix (or the default namespace) stands for; "" for none.
  std::string NamespaceUri() const;
  // The namespace a prefix stands for at this element ("" for the default).
  std::optional<std::string> LookupNamespace(std::string_view prefix) const;

  std::optional<std::string_view> Attribute(std::string_view name) const;
  // An attribute by namespace and local name ("lang" in kXmlNamespace is xml:lang).
  std::optional<std::string_view> Attribute(std::string_view localName, std::string_view namespaceUri) const;
  std::string AttributeOr(std::string_view name, std::string_view fallback) const;
  // In document order.
  std::vector<std::pair<std::string, std::string>> Attributes() const;
  // An existing attribute keeps its place; a new one goes last.
  void SetAttribute(std::string_view name, std::string_view value) const;
  bool RemoveAttribute(std::string_view name) const;

  XmlElement Parent() const { return XmlElement(node_.parent()); }
  // Handles are like pointers: changing the element does not change the handle.
  // Element children only; an empty name matches any.
  XmlElement FirstChild(std::string_view name = {}) const;
  XmlElement FirstChild(std::string_view localName, std::string_view namespaceUri) const;
  std::vector<XmlElement> Children(std::string_view name = {}) const;
  std::vector<XmlElement> Children(std::string_view localName, std::string_view namespaceUri) const;
  XmlElement NextSibling(std::string_view name = {}) const;

  // All text and CDATA below the element, in document order.
  std::string InnerText() const;
  // Replaces the children with one text node.
  void SetText(std::string_view text) const;

  XmlElement AppendChild(std::string_view name) const;
  XmlElement InsertChildBefore(std::string_view name, const XmlElement& reference) const;
  XmlElement InsertChildAfter(std::string_view name, const XmlElement& reference) const;
  // A deep copy of an element (from any document).
  XmlElement AppendCopy(const XmlElement& source) const;
  XmlElement InsertCopyAfter(const XmlElement& source, const XmlElement& reference) const;
  bool RemoveChild(const XmlElement& child) const;

  pugi::xml_node node() const { return node_; }

 private:
  mutable pugi::xml_node node_;  // a handle: changing the element is not changing the handle
};

class XmlDocument {
 public:
  // Texts above this size are refused.
  static constexpr size_t kMaxTextBytes = 64u << 20;

  XmlDocument();
  XmlDocument(XmlDocument&&) noexcept = default;
  XmlDocument& operator=(XmlDocument&&) noexcept = default;

  // Empty on malformed text, with the reason and position in `error`.
  static std::optional<XmlDocument> Parse(std::string_view text, XmlError* error = nullptr,
                                          std::string sourceUri = {});
  // Reads a file (UTF-8, UTF-16 with a mark); the path becomes the source URI.
  static std::optional<XmlDocument> Load(const std::string& path, XmlError* error = nullptr);

  XmlElement Root() const;
  // Replaces any content with a new root element.
  XmlElement CreateRoot(std::string_view name);

  const std::string& sourceUri() const { return sourceUri_; }
  // The last part of the source URI.
  std::string FileName() const;

  // With an XML declaration; pretty output indents by two spaces and puts
  // each element on its own line. Attributes keep their document order.
  std::string ToString(bool pretty = true) const;
  // Atomic (see File::WriteAllAtomic).
  bool Save(const std::string& path, bool pretty = true) const;

 private:
  std::unique_ptr<pugi::xml_document> document_;
  std::string sourceUri_;
};

}  // namespace ostrel
