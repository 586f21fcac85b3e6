#pragma once

class TDesignRegistry;

// The classes of the user interface's own that a form design may name, bases first.
void RegisterUiClasses(TDesignRegistry& registry);
