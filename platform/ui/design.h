#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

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

using THandler = std::variant<TNotifyEvent, TMouseEvent, TMouseMoveEvent, TKeyEvent, TCloseEvent>;
using THandlerTable = std::map<std::string, THandler>;

// Builds a form's controls from its design: objects are created through the class registry,
// properties applied through the registered setters in file order, handlers bound by name, and
// then every component's Loaded runs.
void LoadDesign(TForm& form, const TDesignObject& root, const THandlerTable& handlers,
                const std::string& source);

// The registry of the classes and properties a design may name.
class TDesignRegistry {
 public:
  using Factory = std::function<TComponent*(TComponent* owner)>;
  using Setter = std::function<bool(TComponent& target, const TDesignValue& value,
                                    const THandlerTable& handlers)>;

  static TDesignRegistry& Instance();
  void RegisterClass(const std::string& name, Factory factory);
  // A setter returns false when it does not apply to the target's class.
  void RegisterProperty(const std::string& name, Setter setter);
  TComponent* Create(const std::string& className, TComponent* owner) const;
  const std::vector<Setter>* Setters(const std::string& property) const;

 private:
  TDesignRegistry();
  std::map<std::string, Factory> classes_;
  std::map<std::string, std::vector<Setter>> properties_;
};
