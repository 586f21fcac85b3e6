#pragma once

// Every class the program's form designs name, from each library that has some: called once at
// start-up, before the first form is made (again changes nothing).
void RegisterFormClasses();
