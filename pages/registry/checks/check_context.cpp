/*
 * Turns a Finding into .reg script lines. The result is either a key deletion, or one key block
 * whose delete, string and DWORD lines keep the finding's value order, handed to the script in one
 * Add.
 */
#include "pages/registry/checks/check_context.h"

namespace tuvora::registry {

bool AddFixLines(const Finding& finding, RegScript& script) {
  // A deletion finding ignores its value list.
  if (finding.deleteKey) return script.DeleteKey(finding.root, finding.keyPath);
  RegBlock block(finding.root, finding.keyPath);
  for (const ValueFix& value : finding.values) {
    switch (value.kind) {
      case ValueFix::Kind::Delete:
        block.DeleteValue(value.name);
        break;
      case ValueFix::Kind::SetString:
        block.SetString(value.name, value.data);
        break;
      case ValueFix::Kind::SetDword:
        block.SetDword(value.name, value.number);
        break;
    }
  }
  return script.Add(block);
}

}  // namespace tuvora::registry
