#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/events.h"

// Something with a name that an owner destroys with itself, in reverse order of creation.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return components_; }
  TComponent* FindComponent(const std::string& name) const;

  // While a design is applied, setters store and skip work that the end of loading redoes.
  bool Loading() const { return loading_; }
  void SetLoading(bool loading) { loading_ = loading; }
  virtual void Loaded() { loading_ = false; }

 protected:
  // A property setter does nothing when the value is unchanged: this stores a new value and
  // answers whether it was new, so that only a change has effects.
  template <typename T>
  static bool StoreIfChanged(T& field, const std::type_identity_t<T>& value) {
    if (field == value) return false;
    field = value;
    return true;
  }

 private:
  void RemoveComponent(TComponent* component);

  std::string name_;
  TComponent* owner_;
  std::vector<TComponent*> components_;
  bool loading_ = false;
};
