#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/ui/design_handlers.h"
#include "platform/ui/events.h"

class TComponent;
class TForm;

// A value in a form design: a whole number, a string (cp1250), a name (an enumeration value, a
// colour, a boolean or a handler), or a list of such values.
struct TDesignValue {
  enum Kind { Integer, String, Identifier, List };
  Kind kind = Integer;
  long long integer = 0;
  std::string text;
  std::vector<TDesignValue> items;
  int line = 0;

  int Int() const;
  const std::string& Str() const;
  const std::string& Ident() const;
  bool Bool() const;
  std::vector<std::string> Strings() const;
};

struct TDesignProperty {
  std::string name;
  TDesignValue value;
  int line = 0;
};

struct TDesignObject {
  std::string className;
  std::string name;
  int line = 0;
  std::vector<TDesignProperty> properties;
  std::vector<TDesignObject> children;
};

// Parses the design text; "EDesignError" with the line for malformed input.
TDesignObject ParseDesign(const std::string& text, const std::string& source);

// Builds a form's controls from its design: objects are created through the class registry,
// properties applied through the registered setters in file order, handlers bound by name, and
// then every component's Loaded runs.
void LoadDesign(TForm& form, const TDesignObject& root, const THandlerTable& handlers,
                const std::string& source);

// The registry of the classes a design may name and of their properties. A property belongs to
// the class that registered it and to every class below it; a class's own setter for a name
// takes the place of its ancestors' one.
class TDesignRegistry {
 public:
  using Setter = std::function<void(TComponent& target, const TDesignValue& value,
                                    const THandlerTable& handlers)>;

  static TDesignRegistry& Instance();

  // A class a design may create. Base is the nearest registered class it derives from (void for
  // none); its properties apply to T too. Registering a name again replaces it.
  template <typename T, typename Base>
  void RegisterClass(const std::string& name) {
    AddClass<T, Base>(name, [](TComponent* owner) -> TComponent* { return new T(owner); });
  }
  // A class whose properties its descendants share but that a design cannot create.
  template <typename T, typename Base>
  void RegisterBase(const std::string& name) {
    AddClass<T, Base>(name, nullptr);
  }

  // A property of T (registered before), set by apply(T&, value).
  template <typename T, typename F>
  void RegisterProperty(const std::string& name, F apply) {
    AddProperty(typeid(T), name,
                [apply](TComponent& c, const TDesignValue& v, const THandlerTable&) {
                  apply(static_cast<T&>(c), v);
                });
  }
  // An event of T, bound to the handler the design names; the handler must be an Event.
  template <typename T, typename Event, typename F>
  void RegisterEvent(const std::string& name, F assign);

  // nullptr for a name no class registered, or one only a base has.
  TComponent* Create(const std::string& className, TComponent* owner) const;
  // The setter className's objects take for a property; nullptr when neither the class nor any
  // class above it has one.
  const Setter* FindSetter(const std::string& className, const std::string& property) const;

 private:
  using Factory = TComponent* (*)(TComponent* owner);
  struct TClassEntry {
    std::type_index type;
    const TClassEntry* base;
    Factory factory;
    std::map<std::string, Setter> setters;
  };

  TDesignRegistry();
  template <typename T, typename Base>
  void AddClass(const std::string& name, Factory factory) {
    static_assert(std::is_base_of_v<TComponent, T>);
    static_assert(std::is_void_v<Base> || std::is_base_of_v<Base, T>,
                  "a class's base must be one of its ancestors");
    const TClassEntry* base = nullptr;
    if constexpr (!std::is_void_v<Base>) base = &Entry(typeid(Base));
    AddClass(typeid(T), base, name, factory);
  }
  void AddClass(std::type_index type, const TClassEntry* base, const std::string& name,
                Factory factory);
  void AddProperty(std::type_index type, const std::string& name, Setter setter);
  TClassEntry& Entry(std::type_index type);

  // Entries never move once made: the map's nodes stay where they are.
  std::map<std::type_index, TClassEntry> byType_;
  std::map<std::string, TClassEntry*> byName_;
};

template <typename T, typename Event, typename F>
void TDesignRegistry::RegisterEvent(const std::string& name, F assign) {
  AddProperty(typeid(T), name,
              [assign](TComponent& c, const TDesignValue& v, const THandlerTable& handlers) {
                const auto it = handlers.find(v.Ident());
                if (it == handlers.end()) throw EDesignError("no handler " + v.Ident());
                const Event* handler = std::get_if<Event>(&it->second);
                if (handler == nullptr)
                  throw EDesignError("handler " + v.Ident() + " does not fit the event");
                assign(static_cast<T&>(c), *handler);
              });
}
