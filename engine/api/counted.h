// Reference counting, written once: the counted base every engine object derives from,
// and the smart pointer every holder of an interface uses.
//
//   class TFileInfo final : public Counted<IFileInfoInternal, IFileInfo> { ... };
//   Ref<IFileInfo> info = MakeCounted<TFileInfo>();   // count 1, owned by info
//   engine->GetBases(bases.Put());                     // "result variable" calls
//
// Counted answers QueryInterface for IUnknown and for every listed interface (IUnknown
// names the first one), counts with AddRef/Release and deletes itself at zero. The engine
// is single-threaded, but the count is atomic so a client holding references on another
// thread cannot corrupt it.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <utility>

namespace zarnkit {

template <typename First, typename... Rest>
class Counted : public First, public Rest... {
 public:
  Counted() = default;
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    bool found = false;
    if (IsEqualGUID(iid, IID_IUnknown)) {
      *out = static_cast<IUnknown*>(static_cast<First*>(this));
      found = true;
    } else {
      found = Offer<First>(iid, out) || (false || ... || Offer<Rest>(iid, out));
    }
    if (!found) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~Counted() = default;

 private:
  template <typename Interface>
  bool Offer(REFIID iid, void** out) {
    if (!IsEqualGUID(iid, Interface::kIid)) return false;
    *out = static_cast<Interface*>(this);
    return true;
  }

  std::atomic<ULONG> count_{0};
};

// Owning interface pointer. Copies AddRef, destruction Releases.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // Adds a reference to a borrowed pointer.
  explicit Ref(T* borrowed) : p_(borrowed) {
    if (p_) p_->AddRef();
  }
  Ref(const Ref& other) : Ref(other.p_) {}
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  // From a Ref of a derived class (an implementation to one of its interfaces).
  template <typename U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}
  ~Ref() { Reset(); }
  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }

  // Takes over a reference the caller already owns.
  static Ref Adopt(T* owned) {
    Ref r;
    r.p_ = owned;
    return r;
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void Reset() {
    if (T* old = std::exchange(p_, nullptr)) old->Release();
  }
  // Hands the reference to the caller (for "result variable" returns).
  T* Detach() { return std::exchange(p_, nullptr); }
  // For result-variable calls: the callee releases what the variable held and stores its
  // own reference, so the variable is passed as it is.
  T** Put() { return &p_; }

  // QueryInterface; empty when the object does not offer U.
  template <typename U>
  Ref<U> As() const {
    Ref<U> result;
    if (p_) p_->QueryInterface(U::kIid, reinterpret_cast<void**>(result.Put()));
    return result;
  }

 private:
  T* p_ = nullptr;
};

// Result-variable store: release what *variable held, store value with a reference added.
template <typename T>
void StoreResult(T** variable, T* value) {
  if (variable == nullptr) return;
  if (value) value->AddRef();
  T* old = *variable;
  *variable = value;
  if (old) old->Release();
}

template <typename T, typename... Args>
Ref<T> MakeCounted(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace zarnkit
