// The client's notifier as a request calls it: each method runs under the structured-exception
// guard (seh_guard.h), so that a fault in the client's code reaches the pipeline as a C++
// exception; the pipeline then makes its closing AfterScan or AfterDisinfect call and the entry
// point answers -11, as for any exception. One per request, holding the client's notifier.
#pragma once

#include "engine/api/counted.h"
#include "engine/api/seh_guard.h"
#include "engine/api/zarnkit.h"

namespace zarnkit {

class GuardedNotifier final : public Counted<IZarnNotifier> {
 public:
  // nullptr stays nullptr: a request without a notifier asks nothing.
  static Ref<IZarnNotifier> Wrap(IZarnNotifier* client) {
    return client ? Ref<IZarnNotifier>(MakeCounted<GuardedNotifier>(client)) : Ref<IZarnNotifier>();
  }
  explicit GuardedNotifier(IZarnNotifier* client) : client_(client) {}

  Bool8 STDMETHODCALLTYPE Terminated() override {
    return CallGuarded([c = client_.Get()] { return c->Terminated(); });
  }
  Bool8 STDMETHODCALLTYPE BeforeScan(IFileInfo* object) override {
    return CallGuarded([c = client_.Get(), object] { return c->BeforeScan(object); });
  }
  void STDMETHODCALLTYPE ContainerOpened(IFileInfo* object) override {
    CallGuarded([c = client_.Get(), object] { c->ContainerOpened(object); });
  }
  Bool8 STDMETHODCALLTYPE BeforeExtract(IFileInfo* object) override {
    return CallGuarded([c = client_.Get(), object] { return c->BeforeExtract(object); });
  }
  void STDMETHODCALLTYPE AfterExtract(IFileInfo* object) override {
    CallGuarded([c = client_.Get(), object] { c->AfterExtract(object); });
  }
  void STDMETHODCALLTYPE AfterScan(IFileInfo* object) override {
    CallGuarded([c = client_.Get(), object] { c->AfterScan(object); });
  }
  void STDMETHODCALLTYPE AfterDisinfect(IFileInfo* object) override {
    CallGuarded([c = client_.Get(), object] { c->AfterDisinfect(object); });
  }

 private:
  const Ref<IZarnNotifier> client_;
};

}  // namespace zarnkit
