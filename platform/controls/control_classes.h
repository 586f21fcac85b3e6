#pragma once

class TDesignRegistry;

// The classes of this library that a form design may name.
void RegisterControlClasses(TDesignRegistry& registry);
