/*
 * Keeps an in-memory registry as eight trees of Node, one per root and view. Writers go through
 * Make, which creates the missing nodes along a path; readers go through Find, which only walks
 * existing nodes, and wrap the node they reach in a MemoryKey. A MemoryKey holds a reference to
 * its node rather than a copy, so it reads the tree as it stands. Names are matched through their
 * upper-case form, both in the sub-key map and in the value scan.
 */
#include "common/testing/memory_registry.h"

#include <optional>

#include "common/limits.h"
#include "common/path_text.h"

namespace tuvora::test {

struct MemoryRegistry::Node {
  std::wstring name;
  // Access belongs to this node alone: Find walks through a Closed parent to reach its child.
  KeyAccess access = KeyAccess::Full;
  // By upper-case name: the order the system lists sub-keys in.
  std::map<std::wstring, std::unique_ptr<Node>> children;
  // In the order they were made.
  std::vector<std::pair<std::wstring, RegRawValue>> values;

  // A linear scan that returns the first match. SetValue never adds a second value whose name
  // matches one already held, so at most one can match.
  const RegRawValue* FindValue(const std::wstring& wanted) const {
    const std::wstring upper = UpperLatinLetters(wanted);
    for (const auto& [made, value] : values) {
      if (UpperLatinLetters(made) == upper) return &value;
    }
    return nullptr;
  }
};

namespace {

using Node = MemoryRegistry::Node;

// The names along a path; nothing for a path with an empty name inside it.
std::optional<std::vector<std::wstring>> NamesAlong(const std::wstring& path) {
  std::wstring_view rest = path;
  // Only one leading and one trailing backslash are removed. For example, "\Software\X\" yields
  // {"Software", "X"}, and "\" yields an empty list, meaning the key itself.
  if (rest.starts_with(L'\\')) rest.remove_prefix(1);
  if (rest.ends_with(L'\\')) rest.remove_suffix(1);
  std::vector<std::wstring> names;
  if (rest.empty()) return names;
  for (;;) {
    const size_t slash = rest.find(L'\\');
    const std::wstring_view name = rest.substr(0, slash);
    // Two backslashes in a row, e.g. "A\\B", give an empty name, so the whole path is refused.
    if (name.empty()) return std::nullopt;
    names.emplace_back(name);
    if (slash == std::wstring_view::npos) return names;
    rest.remove_prefix(slash + 1);
  }
}

const Node* Find(const Node& from, const std::wstring& path) {
  const std::optional<std::vector<std::wstring>> names = NamesAlong(path);
  if (!names) return nullptr;
  const Node* node = &from;
  for (const std::wstring& name : *names) {
    const auto child = node->children.find(UpperLatinLetters(name));
    if (child == node->children.end()) return nullptr;
    node = child->second.get();
  }
  return node;
}

bool Opens(const Node& node, RegAccess access) {
  if (node.access == KeyAccess::Closed) return false;
  // Read opens both Full and ReadOnly keys; Full opens only Full keys.
  return access == RegAccess::Read || node.access == KeyAccess::Full;
}

class MemoryKey final : public RegistryKey {
 public:
  explicit MemoryKey(const Node& node) : node_(node) {}

  std::unique_ptr<RegistryKey> Open(const std::wstring& subKey, RegAccess access) const override {
    const Node* sub = Find(node_, subKey);
    if (!sub || !Opens(*sub, access)) return nullptr;
    return std::make_unique<MemoryKey>(*sub);
  }

  std::optional<RegRawValue> Read(const std::wstring& name) const override {
    const RegRawValue* value = node_.FindValue(name);
    // The size cap applies only here, so HasValue still answers true for a value too large to
    // read.
    if (!value || value->data.size() > limits::kMaxRegValueBytes) return std::nullopt;
    return *value;
  }

  bool HasValue(const std::wstring& name) const override { return node_.FindValue(name) != nullptr; }

  std::vector<std::wstring> SubKeyNames() const override {
    std::vector<std::wstring> names;
    // The map is keyed by upper-case name but the name returned is the one the node was made with.
    for (const auto& [upper, child] : node_.children) names.push_back(child->name);
    return names;
  }

  std::vector<std::wstring> ValueNames() const override {
    std::vector<std::wstring> names;
    for (const auto& [name, value] : node_.values) names.push_back(name);
    return names;
  }

  std::optional<RegKeyCounts> Counts() const override {
    // Always answers, unlike a system key that may fail to report its counts.
    return RegKeyCounts{static_cast<uint32_t>(node_.children.size()), static_cast<uint32_t>(node_.values.size())};
  }

 private:
  const Node& node_;
};

size_t TreeIndex(RegRoot root, RegView view) {
  // Roots give 0 to 3 and views 0 or 1, e.g. CurrentUser in Wow32 gives 1*2+1 = 3. This is why
  // roots_ has eight slots.
  return static_cast<size_t>(root) * 2 + (view == RegView::Wow32 ? 1 : 0);
}

std::wstring Latin1(std::string_view bytes) {
  std::wstring text;
  // Casting through unsigned char keeps bytes of 0x80 and above positive, e.g. 0xE9 becomes
  // U+00E9.
  for (char byte : bytes) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
  return text;
}

}  // namespace

MemoryRegistry::MemoryRegistry() {
  // Every slot gets an empty root node, so Find and Make never dereference null.
  for (std::unique_ptr<Node>& tree : roots_) tree = std::make_unique<Node>();
}

MemoryRegistry::~MemoryRegistry() = default;

Node& MemoryRegistry::Make(RegRoot root, const std::wstring& keyPath, RegView view) {
  const std::optional<std::vector<std::wstring>> names = NamesAlong(keyPath);
  Node* node = roots_[TreeIndex(root, view)].get();
  for (const std::wstring& name : names.value_or(std::vector<std::wstring>())) {
    // When a key already exists under another case, it is reused and keeps the name it was first
    // made with.
    std::unique_ptr<Node>& child = node->children[UpperLatinLetters(name)];
    if (!child) {
      child = std::make_unique<Node>();
      child->name = name;
    }
    node = child.get();
  }
  return *node;
}

void MemoryRegistry::AddKey(RegRoot root, const std::wstring& keyPath, RegView view) { Make(root, keyPath, view); }

void MemoryRegistry::SetValue(RegRoot root, const std::wstring& keyPath, const std::wstring& name,
                              RegRawValue value, RegView view) {
  Node& node = Make(root, keyPath, view);
  const std::wstring upper = UpperLatinLetters(name);
  for (auto& [made, held] : node.values) {
    if (UpperLatinLetters(made) == upper) {
      // The value is replaced in place, keeping its position and the case of its first name.
      held = std::move(value);
      return;
    }
  }
  node.values.emplace_back(name, std::move(value));
}

void MemoryRegistry::SetString(RegRoot root, const std::wstring& keyPath, const std::wstring& name,
                               const std::wstring& text, uint32_t type) {
  // Passes no view, so SetString, SetDword and SetBinary write only the native tree.
  SetValue(root, keyPath, name, RegRawValue{type, Utf16Bytes(text)});
}

void MemoryRegistry::SetDword(RegRoot root, const std::wstring& keyPath, const std::wstring& name, uint32_t value) {
  SetValue(root, keyPath, name,
           RegRawValue{kRegDword,
                       {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)}});
}

void MemoryRegistry::SetBinary(RegRoot root, const std::wstring& keyPath, const std::wstring& name,
                               std::string_view bytes) {
  SetValue(root, keyPath, name, RegRawValue{kRegBinary, std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

void MemoryRegistry::SetAccess(RegRoot root, const std::wstring& keyPath, KeyAccess access) {
  // Also only the native tree: a Wow32 key keeps full access.
  Make(root, keyPath, RegView::Native).access = access;
}

std::unique_ptr<RegistryKey> MemoryRegistry::Open(RegRoot root, const std::wstring& keyPath, RegAccess access,
                                                  RegView view) const {
  const Node* node = Find(*roots_[TreeIndex(root, view)], keyPath);
  if (!node || !Opens(*node, access)) return nullptr;
  return std::make_unique<MemoryKey>(*node);
}

AnsiDecoder MemoryRegistry::ansiDecoder() const { return Latin1; }

std::vector<uint8_t> Utf16Bytes(const std::wstring& text) {
  std::vector<uint8_t> bytes;
  const auto unit = [&bytes](uint32_t u) {
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  };
  for (wchar_t c : text) {
    const uint32_t code = static_cast<uint32_t>(c);
    // Only a 32-bit wchar_t can exceed 0xFFFF. For example, U+1F600 gives 0x1F600-0x10000 =
    // 0xF600, so the units are D800+0x3D = D83D and DC00+0x200 = DE00.
    if (code > 0xFFFF) {
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      unit(code);
    }
  }
  // The closing NUL makes "A" into the bytes 41 00 00 00, and RegStringData stops at that NUL.
  unit(0);
  return bytes;
}

}  // namespace tuvora::test
