#pragma once
#include <functional>

// The address-parser add-in's answer (1 or more: working). The in-program stand-in answers 1;
// tests install another.
extern std::function<int()> AddrParserProbe;
