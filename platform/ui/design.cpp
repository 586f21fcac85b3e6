/*
 * Builds the components of a form from a textual design in two passes. ParseDesign cuts the text
 * into tokens and makes a tree of objects, properties and values, checking the syntax but knowing
 * nothing of classes. LoadDesign walks that tree, creates each component through the registry and
 * applies its properties with setters looked up by class and then by base class. The registry must
 * therefore be filled before a design is loaded. Mistakes surface as EDesignError, and those tied
 * to the text carry the source name and line.
 */
#include "platform/ui/design.h"

#include <cctype>
#include <limits>

#include "platform/core/cp1250.h"
#include "platform/core/exceptions.h"
#include "platform/ui/design_values.h"
#include "platform/ui/form.h"

namespace {

// Gives messages such as "source:12: malformed number". As it never returns, functions that end in
// it need no return value.
[[noreturn]] void Fail(const std::string& source, int line, const std::string& what) {
  throw EDesignError(source + ":" + std::to_string(line) + ": " + what);
}

// The default kind is End, so a token handed back untouched marks the end of the text. For a
// string, text holds the content without quotes and escapes.
struct Token {
  enum Kind { End, Name, Integer, String, Symbol };
  Kind kind = End;
  std::string text;
  long long integer = 0;
  int line = 1;
};

// Keeps references to the text and the source name, so both must outlive it.
class Lexer {
 public:
  Lexer(const std::string& text, const std::string& source) : text_(text), source_(source) {}

  Token Next() {
    SkipBlanks();
    Token token;
    // Taken after the blanks are skipped, so the token carries the line it starts on. At the end
    // of the text each further call gives End again.
    token.line = line_;
    if (pos_ >= text_.size()) return token;
    const char c = text_[pos_];
    // Bytes above 127 may be negative as char, and the ctype functions are undefined for such
    // values; hence the casts throughout.
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') return NameToken(token);
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') return NumberToken(token);
    if (c == '"') return StringToken(token);
    if (c == '{' || c == '}' || c == '=' || c == '[' || c == ']' || c == ',') {
      token.kind = Token::Symbol;
      token.text = std::string(1, c);
      ++pos_;
      return token;
    }
    Fail(source_, line_, std::string("unexpected character '") + c + "'");
  }

 private:
  // A comment is skipped up to its newline but not past it, so that the next turn of the loop
  // counts the line.
  void SkipBlanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else {
        break;
      }
    }
  }

  // Dots belong to a name, which makes "Font.Height" a single token and so a single property name.
  Token NameToken(Token& token) {
    const size_t start = pos_;
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
                                   text_[pos_] == '_' || text_[pos_] == '.')) {
      ++pos_;
    }
    token.kind = Token::Name;
    token.text = text_.substr(start, pos_ - start);
    return token;
  }

  // The sign and the 0x prefix are stepped over and only the digits converted: "-0x1F" leaves
  // "1F", read in base 16 as 31 and then negated to -31.
  Token NumberToken(Token& token) {
    const size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    int base = 10;
    if (text_.compare(pos_, 2, "0x") == 0) {
      base = 16;
      pos_ += 2;
    }
    // Hex digits are taken even for a decimal number, so "12ab" is read whole and refused below
    // instead of falling apart into a number and a name.
    const size_t digits = pos_;
    while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    const std::string number = text_.substr(digits, pos_ - digits);
    const bool glued =
        pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
                                text_[pos_] == '_' || text_[pos_] == '.');
    // An empty number is a lone "-" or "0x"; a glued one is "12px" or "1.5". Twelve digits, even
    // hexadecimal ones, fit in 48 bits, so stoll cannot overflow.
    if (number.empty() || number.size() > 12 || glued) Fail(source_, line_, "malformed number");
    for (char d : number) {
      if (base == 10 && !std::isdigit(static_cast<unsigned char>(d))) {
        Fail(source_, line_, "malformed number");
      }
    }
    token.kind = Token::Integer;
    token.integer = std::stoll(number, nullptr, base) * (text_[start] == '-' ? -1 : 1);
    return token;
  }

  Token StringToken(Token& token) {
    ++pos_;
    std::string utf8;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      if (text_[pos_] == '\n') Fail(source_, line_, "string not closed");
      if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ++pos_;
      utf8 += text_[pos_++];
    }
    if (pos_ >= text_.size()) Fail(source_, line_, "string not closed");
    ++pos_;
    token.kind = Token::String;
    // Converted only once complete, since a character may take several bytes in UTF-8.
    token.text = Utf8ToCp1250(utf8);
    return token;
  }

  const std::string& text_;
  const std::string& source_;
  size_t pos_ = 0;
  int line_ = 1;
};

// Works by recursive descent with one token of lookahead. Each parsing method starts with the
// first token of its construct in current_ and leaves there the first token after it.
class Parser {
 public:
  Parser(const std::string& text, const std::string& source)
      : lexer_(text, source), source_(source) {
    Advance();
  }

  TDesignObject Root() {
    TDesignObject root = Object();
    if (current_.kind != Token::End) Fail(source_, current_.line, "text after the form's end");
    return root;
  }

 private:
  void Advance() { current_ = lexer_.Next(); }

  bool IsSymbol(const char* s) const {
    // The kind is compared too, so a quoted "}" is not taken for a closing brace.
    return current_.kind == Token::Symbol && current_.text == s;
  }

  void Expect(const char* symbol) {
    if (!IsSymbol(symbol)) Fail(source_, current_.line, std::string("expected '") + symbol + "'");
    Advance();
  }

  std::string ExpectName(const char* what) {
    if (current_.kind != Token::Name) Fail(source_, current_.line, std::string("expected ") + what);
    std::string name = current_.text;
    Advance();
    return name;
  }

  // Used for the root only: inside a body the first name may be a property or a class, which shows
  // only at the token after it.
  TDesignObject Object() {
    TDesignObject object;
    object.line = current_.line;
    object.className = ExpectName("a class name");
    object.name = ExpectName("an object name");
    Expect("{");
    Body(object);
    return object;
  }

  // Each nested object or list costs stack; a design nested this deep is a mistake, not a form.
  void Enter(int line) {
    // Objects and lists share the count, and the 101st level fails. A failure leaves the count
    // raised, which does not matter because the exception ends the parse.
    if (++depth_ > kMaxNesting)
      Fail(source_, line, "nested deeper than " + std::to_string(kMaxNesting) + " levels");
  }

  void Body(TDesignObject& object) {
    Enter(object.line);
    while (!IsSymbol("}")) {
      if (current_.kind == Token::End)
        Fail(source_, object.line, "object '" + object.name + "' not closed");
      // Kept because ExpectName moves on, while the property or child must record the line its
      // name stood on.
      const Token first = current_;
      const std::string name = ExpectName("a property or an object");
      if (IsSymbol("=")) {
        Advance();
        // Properties and children go into separate lists, so their order relative to each other is
        // lost; the order within each list is kept.
        object.properties.push_back({name, Value(), first.line});
      } else {
        // A nested object: the name read was its class.
        TDesignObject child;
        child.line = first.line;
        child.className = name;
        child.name = ExpectName("an object name");
        Expect("{");
        Body(child);
        object.children.push_back(std::move(child));
      }
    }
    Advance();
    --depth_;
  }

  // Only the form of the value is settled here. A bare name stays an unresolved identifier, and
  // the setter decides later whether it is a colour, a boolean or something else.
  TDesignValue Value() {
    TDesignValue value;
    value.line = current_.line;
    switch (current_.kind) {
      case Token::Integer:
        value.kind = TDesignValue::Integer;
        value.integer = current_.integer;
        Advance();
        return value;
      case Token::String:
        value.kind = TDesignValue::String;
        value.text = current_.text;
        Advance();
        return value;
      case Token::Name:
        value.kind = TDesignValue::Identifier;
        value.text = current_.text;
        Advance();
        return value;
      default:
        break;
    }
    if (!IsSymbol("[")) Fail(source_, current_.line, "expected a value");
    Enter(current_.line);
    Advance();
    value.kind = TDesignValue::List;
    while (!IsSymbol("]")) {
      value.items.push_back(Value());
      // For text that ends after an item, as in "[1", the message points at the line where the
      // list began.
      if (current_.kind == Token::End) Fail(source_, value.line, "list not closed");
      // Commas between items are optional, so a list of lines reads like the lines themselves.
      if (IsSymbol(",")) Advance();
    }
    Advance();
    --depth_;
    return value;
  }

  static constexpr int kMaxNesting = 100;

  Lexer lexer_;
  const std::string& source_;
  Token current_;
  int depth_ = 0;
};

// registeredClass is the class the target was made as: the form's own class is not registered,
// the form is a TForm.
void ApplyProperties(TComponent& target, const std::string& registeredClass,
                     const TDesignObject& object, const THandlerTable& handlers,
                     const std::string& source) {
  // Applied in the order written, so a property given twice is set twice and the later value is
  // the one left.
  for (const TDesignProperty& property : object.properties) {
    const auto* setter = TDesignRegistry::Instance().FindSetter(registeredClass, property.name);
    if (setter == nullptr) {
      Fail(source, property.line,
           "unknown property '" + property.name + "' of " + object.className);
    }
    // Setters and value conversions throw without knowing where they are in the text; the line and
    // the names of property and object are added here. Other exceptions pass through unchanged.
    try {
      (*setter)(target, property.value, handlers);
    } catch (const EDesignError& e) {
      Fail(source, property.line,
           "property '" + property.name + "' of '" + object.name + "': " + e.what());
    }
  }
}

// The form is passed as owner at every depth, while the parent is the enclosing container.
// Components are collected in `created` with each container ahead of its contents.
void CreateChildren(TForm& form, TWinControl* parent, const TDesignObject& object,
                    const THandlerTable& handlers, const std::string& source,
                    std::vector<TComponent*>& created) {
  for (const TDesignObject& child : object.children) {
    TComponent* component = TDesignRegistry::Instance().Create(child.className, &form);
    if (component == nullptr) Fail(source, child.line, "unknown class " + child.className);
    component->SetName(child.name);
    // Set before the parent and the properties, so that setters already see Loading().
    component->SetLoading(true);
    created.push_back(component);
    if (auto* control = dynamic_cast<TControl*>(component)) {
      if (parent == nullptr) Fail(source, child.line, child.name + " needs a parent control");
      // Placed before its own properties are applied: the parent's font is copied in first, and
      // the design's Font properties then override it.
      control->SetParent(parent);
    }
    ApplyProperties(*component, child.className, child, handlers, source);
    if (!child.children.empty()) {
      auto* container = dynamic_cast<TWinControl*>(component);
      if (container == nullptr) Fail(source, child.line, child.name + " cannot hold controls");
      // The container's properties are already applied, so its children copy the font it was given
      // in the design.
      CreateChildren(form, container, child, handlers, source, created);
    }
  }
}

}  // namespace

int TDesignValue::Int() const {
  if (kind != Integer) throw EDesignError("a whole number is expected");
  // A number the property cannot hold is a mistake in the design, not a value to wrap round.
  if (integer < std::numeric_limits<int>::min() || integer > std::numeric_limits<int>::max()) {
    throw EDesignError(std::to_string(integer) + " is out of range");
  }
  return static_cast<int>(integer);
}

const std::string& TDesignValue::Str() const {
  if (kind != String) throw EDesignError("a string is expected");
  return text;
}

const std::string& TDesignValue::Ident() const {
  if (kind != Identifier) throw EDesignError("a name is expected");
  return text;
}

// Only the bare lower-case words count; 1, "true" in quotes and True are all refused.
bool TDesignValue::Bool() const {
  if (kind == Identifier && text == "true") return true;
  if (kind == Identifier && text == "false") return false;
  throw EDesignError("true or false is expected");
}

// An empty list gives an empty vector, and a single item that is not a string fails the whole
// list.
std::vector<std::string> TDesignValue::Strings() const {
  if (kind != List) throw EDesignError("a list of strings is expected");
  std::vector<std::string> strings;
  for (const auto& item : items) strings.push_back(item.Str());
  return strings;
}

TDesignObject ParseDesign(const std::string& text, const std::string& source) {
  return Parser(text, source).Root();
}

// The caller has already made the form, so the root's class name serves only in messages and its
// properties are looked up as those of TForm.
void LoadDesign(TForm& form, const TDesignObject& root, const THandlerTable& handlers,
                const std::string& source) {
  form.SetName(root.name);
  form.SetLoading(true);
  std::vector<TComponent*> created;
  ApplyProperties(form, "TForm", root, handlers, source);
  CreateChildren(form, &form, root, handlers, source, created);
  // Loaded waits until the whole tree exists and has its properties, and the form comes last. If
  // anything throws earlier, none of these calls is made.
  for (TComponent* component : created) component->Loaded();
  form.Loaded();
}

TDesignRegistry& TDesignRegistry::Instance() {
  // Built on the first call, so code that registers classes during static initialisation finds it
  // ready whatever the order.
  static TDesignRegistry registry;
  return registry;
}

TDesignRegistry::TDesignRegistry() = default;

void TDesignRegistry::AddClass(std::type_index type, const TClassEntry* base,
                               const std::string& name, Factory factory) {
  // Registering a type again keeps its entry and the setters in it, and replaces just the base and
  // the factory. Names and derived entries point at these entries, so the map must keep its
  // elements in place, as the standard maps do.
  auto [it, added] = byType_.try_emplace(type, TClassEntry{type, base, factory, {}});
  if (!added) {
    it->second.base = base;
    it->second.factory = factory;
  }
  byName_[name] = &it->second;
}

void TDesignRegistry::AddProperty(std::type_index type, const std::string& name, Setter setter) {
  Entry(type).setters[name] = std::move(setter);
}

TDesignRegistry::TClassEntry& TDesignRegistry::Entry(std::type_index type) {
  const auto it = byType_.find(type);
  // A property or a base named before its class: a mistake in our own registration code.
  if (it == byType_.end()) throw EDesignError(std::string("class not registered: ") + type.name());
  return it->second;
}

TComponent* TDesignRegistry::Create(const std::string& className, TComponent* owner) const {
  const auto it = byName_.find(className);
  // A class known only as a base has no factory, and to a design it is as unknown as a name never
  // registered.
  if (it == byName_.end() || it->second->factory == nullptr) return nullptr;
  return it->second->factory(owner);
}

const TDesignRegistry::Setter* TDesignRegistry::FindSetter(const std::string& className,
                                                           const std::string& property) const {
  const auto it = byName_.find(className);
  if (it == byName_.end()) return nullptr;
  // The nearest class wins, so a derived class can replace a base's setter. "Left" on a
  // TWinControl is not among its own setters and is found one step up, in TControl.
  for (const TClassEntry* entry = it->second; entry != nullptr; entry = entry->base) {
    const auto setter = entry->setters.find(property);
    if (setter != entry->setters.end()) return &setter->second;
  }
  return nullptr;
}

TColor DesignColor(const TDesignValue& value) {
  if (value.kind == TDesignValue::Integer) {
    // A number has to fit 24 bits: 0xFFFFFF is accepted, 0x1000000 and negative numbers are not.
    if (value.integer < 0 || value.integer > 0xFFFFFF) {
      throw EDesignError("colour " + std::to_string(value.integer) + " is out of range");
    }
    return static_cast<TColor>(value.integer);
  }
  static const std::map<std::string, TColor> names = {{"clBlack", clBlack},
                                                      {"clWhite", clWhite},
                                                      {"clGray", clGray},
                                                      {"clGreen", clGreen},
                                                      {"clRed", clRed},
                                                      {"clBtnFace", clBtnFace},
                                                      {"clWindow", clWindow},
                                                      {"clWindowText", clWindowText},
                                                      {"clHighlight", clHighlight},
                                                      {"clHighlightText", clHighlightText}};
  // Whatever is not a number must be a bare name; for a quoted string or a list Ident throws
  // before the lookup.
  const auto it = names.find(value.Ident());
  if (it == names.end()) throw EDesignError("unknown colour " + value.Ident());
  return it->second;
}
