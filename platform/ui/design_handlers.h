#pragma once

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/ui/events.h"

// The handlers a form design binds to events by name: methods of the form, made handlers here so
// that a method of the wrong shape is a compile error rather than a design error at start-up.

using THandler = std::variant<TNotifyEvent, TMouseEvent, TMouseMoveEvent, TKeyEvent, TCloseEvent>;
using THandlerTable = std::map<std::string, THandler>;

// A form's method that the design binds by this name.
template <typename Method>
struct THandlerName {
  const char* name;
  Method method;
};
// Spelled out for compilers that do not deduce an aggregate's template arguments.
template <typename Method>
THandlerName(const char*, Method) -> THandlerName<Method>;

// Whether Event is one of the kinds of handler a design can bind.
template <typename Event, typename Handler = THandler>
struct TIsHandlerKind : std::false_type {};
template <typename Event, typename... Kinds>
struct TIsHandlerKind<Event, std::variant<Kinds...>>
    : std::bool_constant<(std::is_same_v<Event, Kinds> || ...)> {};
template <typename... Args>
concept EventParameters = TIsHandlerKind<std::function<void(Args...)>>::value;

// A method of a form as a handler: a method whose parameters fit no event does not compile.
template <typename C, typename... Args>
THandler Bind(C* form, void (C::*method)(Args...)) requires EventParameters<Args...> {
  return THandler(std::in_place_type<std::function<void(Args...)>>,
                  [form, method](Args... args) { (form->*method)(std::forward<Args>(args)...); });
}

// A handler of the same kind as the method that does nothing.
template <typename C, typename... Args>
THandler Idle(void (C::*)(Args...)) requires EventParameters<Args...> {
  return THandler(std::in_place_type<std::function<void(Args...)>>, [](Args...) {});
}

// The handler table for a tuple of THandlerName, each method made a handler by make(method).
template <typename Names, typename Make>
THandlerTable MakeHandlerTable(const Names& names, Make make) {
  THandlerTable table;
  std::apply([&](const auto&... entry) { (table.emplace(entry.name, make(entry.method)), ...); },
             names);
  return table;
}
