/*
 * Parses window description text into CMarkup's flat vector of elements and answers CMarkupNode
 * lookups over it. MarkupParser walks the text with one position and appends each element as its
 * start tag is read; parent, first child, last child and next sibling are indices into the vector,
 * -1 for none, and lastChild lets a new child be linked without walking the siblings. The root is
 * index 0. Load empties the vector on any error and records the error text plus up to 50
 * characters from where parsing stopped. A CMarkupNode holds the CMarkup pointer and an index, so
 * it reads whatever that CMarkup currently holds.
 */
#include "ui/markup/markup.h"

#include <cwctype>

#include "platform/codepage/codepage.h"
#include "platform/kernel/resources.h"
#include "ui/skin/skin_source.h"

namespace SkinUI {

// Parses one document into CMarkup's element list. Nesting is tracked on an explicit stack, so
// a deeply nested document cannot exhaust the call stack.
class MarkupParser {
 public:
  // Holds a view of the text and a reference to the element vector; both must outlive the parser.
  MarkupParser(std::wstring_view text, std::vector<CMarkup::Element>& elements) : text_(text), elements_(elements) {}

  // Answers the error text, or null on success.
  const wchar_t* Parse();
  // Where parsing stopped; Load takes the error location from here.
  std::size_t position() const { return pos_; }

 private:
  // iswalnum follows the C locale, so letters outside ASCII count as name characters only where
  // the locale classifies them so.
  static bool IsNameChar(wchar_t c) { return std::iswalnum(static_cast<wint_t>(c)) || c == L'_' || c == L':'; }
  bool AtEnd() const { return pos_ >= text_.size(); }
  // substr stops at the end of the text, so near the end the comparison fails instead of reading
  // past it.
  bool LookingAt(std::wstring_view s) const { return text_.substr(pos_, s.size()) == s; }
  void SkipWhitespace() {
    while (!AtEnd() && std::iswspace(static_cast<wint_t>(text_[pos_]))) ++pos_;
  }
  // Skips "<?...?>" and "<!...->" (to the end of the text when unterminated). Answers whether it did.
  bool SkipDeclarationOrComment();
  std::wstring_view ReadName();
  const wchar_t* ParseStartTag(int parent, bool& selfClosed);
  const wchar_t* ParseAttributes(CMarkup::Element& element);
  static std::wstring DecodeEntities(std::wstring_view raw);

  std::wstring_view text_;
  std::vector<CMarkup::Element>& elements_;
  std::size_t pos_ = 0;
};

bool MarkupParser::SkipDeclarationOrComment() {
  std::wstring_view terminator;
  if (LookingAt(L"<?"))
    terminator = L"?>";
  else if (LookingAt(L"<!"))
    terminator = L"->";
  else
    return false;
  // The search begins after the two opening characters, so "<?>" does not end itself. Without a
  // terminator the position jumps to the end: before the root that gives "Expected start tag",
  // inside elements "Expected end-tag start".
  const std::size_t end = text_.find(terminator, pos_ + 2);
  pos_ = end == std::wstring_view::npos ? text_.size() : end + terminator.size();
  return true;
}

std::wstring_view MarkupParser::ReadName() {
  const std::size_t start = pos_;
  while (!AtEnd() && IsNameChar(text_[pos_])) ++pos_;
  return text_.substr(start, pos_ - start);
}

std::wstring MarkupParser::DecodeEntities(std::wstring_view raw) {
  static constexpr std::pair<std::wstring_view, wchar_t> kEntities[] = {
      {L"&amp;", L'&'}, {L"&apos;", L'\''}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}};
  std::wstring out;
  out.reserve(raw.size());
  // Scans left to right and never rescans output, so "&amp;lt;" becomes "&lt;" and not "<"; an '&'
  // that begins none of the five names is copied as it stands.
  for (std::size_t i = 0; i < raw.size();) {
    bool decoded = false;
    if (raw[i] == L'&') {
      for (const auto& [entity, ch] : kEntities) {
        if (raw.substr(i, entity.size()) == entity) {
          out += ch;
          i += entity.size();
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out += raw[i++];
  }
  return out;
}

const wchar_t* MarkupParser::ParseAttributes(CMarkup::Element& element) {
  for (;;) {
    SkipWhitespace();
    // Anything that cannot start a name ends the attributes; the tag's end is checked after.
    if (AtEnd() || !IsNameChar(text_[pos_])) return nullptr;
    const std::wstring_view name = ReadName();
    SkipWhitespace();
    // A name must be followed by '=', with white space allowed around it; an attribute without a
    // value fails.
    if (AtEnd() || text_[pos_] != L'=') return L"Error while parsing attributes";
    ++pos_;
    SkipWhitespace();
    // Only double quotes open a value here, unlike the lists read by ForEachListedAttribute.
    if (AtEnd() || text_[pos_] != L'"') return L"Expected attribute value";
    // The value runs to the next double quote, so a quote inside a value must be written as
    // &quot;.
    const std::size_t close = text_.find(L'"', pos_ + 1);
    if (close == std::wstring_view::npos) return L"Error while parsing attribute string";
    // Duplicate names are all kept in order; GetAttributeValue by name answers the first of them.
    element.attributes.emplace_back(std::wstring(name), DecodeEntities(text_.substr(pos_ + 1, close - pos_ - 1)));
    pos_ = close + 1;
  }
}

// At "<name": appends the element under `parent` and reads its attributes and the tag's end.
const wchar_t* MarkupParser::ParseStartTag(int parent, bool& selfClosed) {
  ++pos_;  // '<'
  const std::wstring_view name = ReadName();
  if (name.empty()) return L"Error parsing element name";
  // The index is taken before push_back. The reference stays valid only until the vector grows
  // again, and nothing is appended before the attributes are read.
  const int index = static_cast<int>(elements_.size());
  elements_.push_back({});
  CMarkup::Element& element = elements_.back();
  element.name = name;
  element.parent = parent;
  if (parent >= 0) {
    // The parent is looked up after push_back, since growing the vector may have moved the
    // elements.
    CMarkup::Element& p = elements_[parent];
    // Links the new element after the parent's last child: a third child at index 5 becomes the
    // old last child's next, and then the parent's lastChild.
    if (p.lastChild >= 0)
      elements_[p.lastChild].next = index;
    else
      p.firstChild = index;
    p.lastChild = index;
  }
  if (const wchar_t* error = ParseAttributes(elements_.back())) return error;
  // The attributes ended at a character that cannot start a name; only "/>" or ">" may stand
  // there.
  if (LookingAt(L"/>")) {
    pos_ += 2;
    selfClosed = true;
    return nullptr;
  }
  if (LookingAt(L">")) {
    ++pos_;
    selfClosed = false;
    return nullptr;
  }
  return L"Expected start-tag closing";
}

const wchar_t* MarkupParser::Parse() {
  // Prologue: white space, declarations and comments before the root element.
  for (;;) {
    SkipWhitespace();
    if (!SkipDeclarationOrComment()) break;
  }
  // The root must start here; an empty text, or one of only comments and declarations, fails.
  if (AtEnd() || text_[pos_] != L'<') return L"Expected start tag";

  std::vector<int> open;  // elements whose end tag is still due
  bool selfClosed = false;
  if (const wchar_t* error = ParseStartTag(-1, selfClosed)) return error;
  // A self-closed root ends parsing at once, and whatever follows it is never read.
  if (!selfClosed) open.push_back(0);

  while (!open.empty()) {
    const std::size_t tag = text_.find(L'<', pos_);  // text between elements is dropped
    if (tag == std::wstring_view::npos) {
      pos_ = text_.size();
      return L"Expected end-tag start";
    }
    pos_ = tag;
    // Comments and declarations may appear anywhere between elements.
    if (SkipDeclarationOrComment()) continue;
    if (LookingAt(L"</")) {
      pos_ += 2;
      const std::wstring_view name = ReadName();
      SkipWhitespace();
      // The end tag must name the innermost open element exactly, case included; white space is
      // allowed before '>'.
      if (name != elements_[open.back()].name || AtEnd() || text_[pos_] != L'>') return L"Unmatched closing tag";
      ++pos_;
      open.pop_back();
      continue;
    }
    const int parent = open.back();
    if (const wchar_t* error = ParseStartTag(parent, selfClosed)) return error;
    // The new element is the last in the vector, so its index is size - 1.
    if (!selfClosed) open.push_back(static_cast<int>(elements_.size()) - 1);
  }
  // Reached once the root's end tag is matched; text after it is not read.
  return nullptr;
}

bool CMarkup::Load(std::wstring_view text) {
  // Release clears the earlier elements and error text, so a failed load never leaves an older
  // tree behind.
  Release();
  MarkupParser parser(text, elements_);
  if (const wchar_t* error = parser.Parse()) {
    elements_.clear();
    errorMessage_ = error;
    // substr takes at most 50 characters from the stopping point.
    errorLocation_ = std::wstring(text.substr(std::min(parser.position(), text.size()), 50));
    return false;
  }
  return true;
}

bool CMarkup::LoadFromMem(std::string_view utf8) {
  // Only the UTF-8 byte-order mark is removed; the rest is converted to wide text before parsing.
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  return Load(platform::FromUtf8(utf8));
}

bool CMarkup::LoadFromFile(std::wstring_view name, const SkinSource& source) {
  Release();
  std::string bytes;
  std::wstring error;
  // The source applies the size limit and fills `error` when reading fails.
  if (!source.Read(name, kMaxDescriptionSize, bytes, error)) {
    errorMessage_ = std::move(error);
    errorLocation_ = name;
    return false;
  }
  return LoadFromMem(bytes);
}

bool CMarkup::LoadFromResource(HINSTANCE instance, long id) {
  Release();
  // Ids outside 1..65535 cannot name an integer resource, so they skip the lookup and report
  // "Error opening file".
  const bool number = id > 0 && id <= 0xFFFF;  // what a resource id can be
  const HRSRC found = number ? FindResourceW(instance, MAKEINTRESOURCEW(static_cast<WORD>(id)), L"xml") : nullptr;
  const DWORD size = found ? SizeofResource(instance, found) : 0;
  const auto* bytes = found ? static_cast<const char*>(LockResource(LoadResource(instance, found))) : nullptr;
  if (!bytes)
    errorMessage_ = L"Error opening file";
  else if (size == 0)
    errorMessage_ = L"File is empty";
  else if (size > kMaxDescriptionSize)
    errorMessage_ = L"File too large";
  else
    return LoadFromMem(std::string_view(bytes, size));
  // The location names the resource id, such as "#101".
  errorLocation_ = L"#" + std::to_wstring(id);
  return false;
}

void CMarkup::Release() {
  elements_.clear();
  errorMessage_.clear();
  errorLocation_.clear();
}

// An empty vector means no successful load, so the root is then an invalid node.
CMarkupNode CMarkup::GetRoot() const { return elements_.empty() ? CMarkupNode() : CMarkupNode(this, 0); }

CMarkupNode CMarkupNode::GetParent() const {
  // The accessors read through markup_ without checking it, so each of them requires a valid node.
  const int parent = markup_->elements_[index_].parent;
  return parent < 0 ? CMarkupNode() : CMarkupNode(markup_, parent);
}

CMarkupNode CMarkupNode::GetSibling() const {
  const int next = markup_->elements_[index_].next;
  return next < 0 ? CMarkupNode() : CMarkupNode(markup_, next);
}

CMarkupNode CMarkupNode::GetChild() const {
  const int child = markup_->elements_[index_].firstChild;
  return child < 0 ? CMarkupNode() : CMarkupNode(markup_, child);
}

bool CMarkupNode::HasChildren() const { return markup_->elements_[index_].firstChild >= 0; }

std::wstring_view CMarkupNode::GetName() const { return markup_->elements_[index_].name; }

int CMarkupNode::GetAttributeCount() const { return static_cast<int>(markup_->elements_[index_].attributes.size()); }

std::wstring_view CMarkupNode::GetAttributeName(int index) const {
  // at() throws std::out_of_range for an index outside 0..GetAttributeCount() - 1.
  return markup_->elements_[index_].attributes.at(static_cast<std::size_t>(index)).first;
}

std::wstring_view CMarkupNode::GetAttributeValue(int index) const {
  return markup_->elements_[index_].attributes.at(static_cast<std::size_t>(index)).second;
}

std::wstring_view CMarkupNode::GetAttributeValue(std::wstring_view name) const {
  for (const auto& [n, v] : markup_->elements_[index_].attributes)
    if (n == name) return v;
  // An absent attribute and an empty one both answer an empty view; HasAttribute tells them apart.
  return {};
}

bool CMarkupNode::HasAttribute(std::wstring_view name) const {
  for (const auto& attribute : markup_->elements_[index_].attributes)
    if (attribute.first == name) return true;
  return false;
}

}  // namespace SkinUI
