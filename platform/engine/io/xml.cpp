/*
 * Wraps pugixml in light element handles and a document that owns the tree. Text comes in through
 * Parse, which Load also uses after reading a file, and goes out through ToString, which Save also
 * uses. In between, handles search and edit the tree in place; a lookup that finds nothing, or a
 * call on an empty handle, gives an empty result. Namespace lookups split a name at its colon and
 * search upward for the matching declaration.
 */
#include "platform/engine/io/xml.h"

#include <sstream>

#include "platform/engine/io/file.h"

namespace ostrel {

namespace {

// Splits at the first colon: "xliff:file" gives "xliff" and "file", and a name without a colon
// gets an empty prefix. The views point into the caller's characters.
std::pair<std::string_view, std::string_view> SplitName(std::string_view name) {
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos) return {{}, name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

bool Matches(pugi::xml_node node, std::string_view name) {
  return node.type() == pugi::node_element && (name.empty() || name == node.name());
}

bool MatchesNs(const XmlElement& element, std::string_view localName, std::string_view namespaceUri) {
  return element.LocalName() == localName && element.NamespaceUri() == namespaceUri;
}

// Walks the tree depth first through parent and sibling links. From a leaf it climbs until a node
// has a next sibling or it is back at the starting node, which ends the loop. An element holding
// x, a child with y, then z gives "xyz".
void CollectText(pugi::xml_node node, std::string& out) {
  // Iterative, so that a deep document cannot exhaust the stack.
  pugi::xml_node current = node.first_child();
  while (current && current != node) {
    if (current.type() == pugi::node_pcdata || current.type() == pugi::node_cdata) out += current.value();
    if (current.first_child()) {
      current = current.first_child();
      continue;
    }
    while (current != node && !current.next_sibling()) current = current.parent();
    if (current != node) current = current.next_sibling();
  }
}

}  // namespace

std::string_view XmlElement::LocalName() const { return SplitName(Name()).second; }
std::string_view XmlElement::Prefix() const { return SplitName(Name()).first; }

std::optional<std::string> XmlElement::LookupNamespace(std::string_view prefix) const {
  if (prefix == "xml") return std::string(kXmlNamespace);
  const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
  // The nearest declaration wins, so an inner element can rebind a prefix. The walk ends at the
  // document node, which is not an element.
  for (pugi::xml_node n = node_; n && n.type() == pugi::node_element; n = n.parent()) {
    if (pugi::xml_attribute a = n.attribute(attribute.c_str())) return std::string(a.value());
  }
  // Having no default namespace is a normal state and gives an empty string; an undeclared prefix
  // gives nullopt, so callers can tell them apart.
  if (prefix.empty()) return std::string();
  return std::nullopt;
}

std::string XmlElement::NamespaceUri() const {
  if (!node_) return {};
  return LookupNamespace(Prefix()).value_or(std::string());
}

std::optional<std::string_view> XmlElement::Attribute(std::string_view name) const {
  for (pugi::xml_attribute a : node_.attributes()) {
    // The view points into the document's memory, so it must not be used after the attribute is
    // changed or removed.
    if (name == a.name()) return std::string_view(a.value());
  }
  return std::nullopt;
}

std::optional<std::string_view> XmlElement::Attribute(std::string_view localName,
                                                      std::string_view namespaceUri) const {
  for (pugi::xml_attribute a : node_.attributes()) {
    const auto [prefix, local] = SplitName(a.name());
    // Declarations are not data: xmlns:x splits into prefix "xmlns" and local name "x", while a
    // plain xmlns has no prefix.
    if (local != localName || prefix == "xmlns" || (prefix.empty() && local == "xmlns")) continue;
    // Unprefixed attributes are in no namespace.
    const std::string uri = prefix.empty() ? std::string() : LookupNamespace(prefix).value_or(std::string());
    if (uri == namespaceUri) return std::string_view(a.value());
  }
  return std::nullopt;
}

std::string XmlElement::AttributeOr(std::string_view name, std::string_view fallback) const {
  return std::string(Attribute(name).value_or(fallback));
}

std::vector<std::pair<std::string, std::string>> XmlElement::Attributes() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (pugi::xml_attribute a : node_.attributes()) out.emplace_back(a.name(), a.value());
  return out;
}

void XmlElement::SetAttribute(std::string_view name, std::string_view value) const {
  if (!node_) return;
  const std::string key(name);
  pugi::xml_attribute a = node_.attribute(key.c_str());
  if (!a) a = node_.append_attribute(key.c_str());
  a.set_value(std::string(value).c_str());
}

bool XmlElement::RemoveAttribute(std::string_view name) const {
  return node_ && node_.remove_attribute(std::string(name).c_str());
}

XmlElement XmlElement::FirstChild(std::string_view name) const {
  for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling()) {
    if (Matches(c, name)) return XmlElement(c);
  }
  return {};
}

XmlElement XmlElement::FirstChild(std::string_view localName, std::string_view namespaceUri) const {
  for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && MatchesNs(XmlElement(c), localName, namespaceUri)) return XmlElement(c);
  }
  return {};
}

std::vector<XmlElement> XmlElement::Children(std::string_view name) const {
  // The handles are gathered up front, so the caller can remove these elements from the document
  // while going through the list.
  std::vector<XmlElement> out;
  for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling()) {
    if (Matches(c, name)) out.emplace_back(c);
  }
  return out;
}

std::vector<XmlElement> XmlElement::Children(std::string_view localName, std::string_view namespaceUri) const {
  std::vector<XmlElement> out;
  for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && MatchesNs(XmlElement(c), localName, namespaceUri)) out.emplace_back(c);
  }
  return out;
}

XmlElement XmlElement::NextSibling(std::string_view name) const {
  for (pugi::xml_node c = node_.next_sibling(); c; c = c.next_sibling()) {
    if (Matches(c, name)) return XmlElement(c);
  }
  return {};
}

std::string XmlElement::InnerText() const {
  std::string out;
  if (node_) CollectText(node_, out);
  return out;
}

// Child elements go too, not just text, and handles to them become invalid. Attributes stay.
void XmlElement::SetText(std::string_view text) const {
  if (!node_) return;
  while (node_.first_child()) node_.remove_child(node_.first_child());
  node_.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

XmlElement XmlElement::AppendChild(std::string_view name) const {
  if (!node_) return {};
  return XmlElement(node_.append_child(std::string(name).c_str()));
}

XmlElement XmlElement::InsertChildBefore(std::string_view name, const XmlElement& reference) const {
  // The reference must be a direct child of this element. An empty reference is refused by the
  // same test, as its null parent cannot equal a non-empty node.
  if (!node_ || reference.node_.parent() != node_) return {};
  pugi::xml_node n = node_.insert_child_before(pugi::node_element, reference.node_);
  n.set_name(std::string(name).c_str());
  return XmlElement(n);
}

XmlElement XmlElement::InsertChildAfter(std::string_view name, const XmlElement& reference) const {
  if (!node_ || reference.node_.parent() != node_) return {};
  pugi::xml_node n = node_.insert_child_after(pugi::node_element, reference.node_);
  n.set_name(std::string(name).c_str());
  return XmlElement(n);
}

XmlElement XmlElement::AppendCopy(const XmlElement& source) const {
  if (!node_ || !source) return {};
  return XmlElement(node_.append_copy(source.node_));
}

XmlElement XmlElement::InsertCopyAfter(const XmlElement& source, const XmlElement& reference) const {
  if (!node_ || !source || reference.node_.parent() != node_) return {};
  return XmlElement(node_.insert_copy_after(source.node_, reference.node_));
}

bool XmlElement::RemoveChild(const XmlElement& child) const {
  // Removal frees the child and its subtree, so handles into it must not be used afterwards.
  return node_ && child && child.node_.parent() == node_ && node_.remove_child(child.node_);
}

// The pugixml document lives on the heap, so moving an XmlDocument moves a pointer and element
// handles stay valid.
XmlDocument::XmlDocument() : document_(std::make_unique<pugi::xml_document>()) {}

std::optional<XmlDocument> XmlDocument::Parse(std::string_view text, XmlError* error, std::string sourceUri) {
  auto fail = [&](std::string reason, size_t offset) -> std::optional<XmlDocument> {
    if (!error) return std::nullopt;
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    }
    error->line = line;
    error->column = static_cast<int>(offset - lineStart) + 1;
    error->offset = offset;
    error->message = "XML error at line " + std::to_string(line) + ", column " +
                     std::to_string(error->column) + (sourceUri.empty() ? "" : " of " + sourceUri) +
                     ": " + reason;
    return std::nullopt;
  };
  if (text.size() > kMaxTextBytes) return fail("the document is larger than the limit", 0);
  XmlDocument document;
  // No parse_doctype: the declaration is skipped and nothing in it is used.
  const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
  // load_buffer works on its own copy, so text need not outlive the call. parse_ws_pcdata_single
  // keeps whitespace-only text when it is the sole child of its parent and drops it between
  // elements.
  const pugi::xml_parse_result result =
      document.document_->load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
  if (!result) {
    return fail(result.description(), static_cast<size_t>(result.offset < 0 ? 0 : result.offset));
  }
  if (!document.Root()) return fail("no root element", text.size());
  // Moved last, because fail reads sourceUri by reference for its message.
  document.sourceUri_ = std::move(sourceUri);
  return document;
}

std::optional<XmlDocument> XmlDocument::Load(const std::string& path, XmlError* error) {
  const auto size = File::Size(path);
  // Checked before reading so that an oversized file is not loaded into memory. An unknown size
  // falls through to the read, which has its own failure path.
  if (size && *size > kMaxTextBytes) {
    if (error) *error = XmlError{"XML error: " + path + " is larger than the limit", 0, 0, 0};
    return std::nullopt;
  }
  const auto text = File::ReadAllText(path);
  if (!text) {
    if (error) *error = XmlError{"XML error: cannot read " + path + ": " + File::LastError(), 0, 0, 0};
    return std::nullopt;
  }
  return Parse(*text, error, path);
}

XmlElement XmlDocument::Root() const { return XmlElement(document_->document_element()); }

XmlElement XmlDocument::CreateRoot(std::string_view name) {
  // Frees the old tree, so handles taken from it become invalid; sourceUri_ is kept.
  document_->reset();
  return XmlElement(document_->append_child(std::string(name).c_str()));
}

std::string XmlDocument::FileName() const {
  const size_t slash = sourceUri_.find_last_of("/\\");
  return slash == std::string::npos ? sourceUri_ : sourceUri_.substr(slash + 1);
}

std::string XmlDocument::ToString(bool pretty) const {
  std::ostringstream out;
  const unsigned flags = pretty ? pugi::format_indent : pugi::format_raw;
  document_->save(out, "  ", flags, pugi::encoding_utf8);
  std::string text = out.str();
  if (!pretty) {
    // Raw output runs the declaration into the root; keep a line break there.
    const size_t end = text.find("?>");
    // The first "?>" closes the declaration only if the text starts with one. With "?>" at index
    // 19, the newline goes in at 21.
    if (end != std::string::npos && text.compare(0, 5, "<?xml") == 0) text.insert(end + 2, "\n");
  }
  return text;
}

bool XmlDocument::Save(const std::string& path, bool pretty) const {
  // The temporary string lives until the full expression ends, so the view stays valid during the
  // write.
  return File::WriteAllAtomic(path, std::string_view(ToString(pretty)));
}

}  // namespace ostrel
