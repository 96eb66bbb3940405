// The window description reader: a small XML dialect parsed into a tree of elements.
//
// What it reads: an optional UTF-8 byte-order mark; declarations "<?...?>" and comments
// "<!...->" (skipped); elements named with letters, digits, "_" and ":"; attribute values in
// double quotes with the entities amp, apos, lt, gt and quot decoded (everything else, white space
// included, is kept as written); empty elements "/>" and nested ones; text between elements is
// dropped. A failure leaves no tree and records one fixed error text (GetLastErrorMessage).
// One CMarkup belongs to one thread; its nodes are views that live as long as it does.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace SkinUI {

class CMarkup;
class SkinSource;

// A view of one element of a parsed description.
class CMarkupNode {
 public:
  CMarkupNode() = default;

  bool IsValid() const { return markup_ != nullptr; }
  CMarkupNode GetParent() const;
  CMarkupNode GetSibling() const;  // the next element with the same parent
  CMarkupNode GetChild() const;    // the first child element
  bool HasChildren() const;

  std::wstring_view GetName() const;
  int GetAttributeCount() const;
  std::wstring_view GetAttributeName(int index) const;
  std::wstring_view GetAttributeValue(int index) const;
  // The value of the first attribute with exactly that name, or "" when there is none.
  std::wstring_view GetAttributeValue(std::wstring_view name) const;
  bool HasAttribute(std::wstring_view name) const;

 private:
  friend class CMarkup;
  CMarkupNode(const CMarkup* markup, int index) : markup_(markup), index_(index) {}

  const CMarkup* markup_ = nullptr;
  int index_ = -1;
};

class CMarkup {
 public:
  // Parses wide text. Answers false and records the error text on failure.
  bool Load(std::wstring_view text);
  // Parses UTF-8 bytes (a leading byte-order mark is skipped).
  bool LoadFromMem(std::string_view utf8);
  // Reads a description of at most 4 MiB from the source and parses it; a read failure records
  // the source's error text.
  bool LoadFromFile(std::wstring_view name, const SkinSource& source);
  // Parses the executable resource of type "xml" with the numeric id `id` (at most 4 MiB): a
  // missing one (or an id no resource can have) records "Error opening file", an empty one "File
  // is empty", a larger one "File too large".
  bool LoadFromResource(HINSTANCE instance, long id);

  void Release();
  bool IsValid() const { return !elements_.empty(); }
  CMarkupNode GetRoot() const;

  std::wstring_view GetLastErrorMessage() const { return errorMessage_; }
  // A little of the text where parsing stopped.
  std::wstring_view GetLastErrorLocation() const { return errorLocation_; }

 private:
  friend class CMarkupNode;
  friend class MarkupParser;

  struct Element {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    int parent = -1;
    int firstChild = -1;
    int lastChild = -1;
    int next = -1;
  };

  std::vector<Element> elements_;
  std::wstring errorMessage_;
  std::wstring errorLocation_;
};

}  // namespace SkinUI
