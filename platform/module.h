#pragma once
// The module that this code is linked into: the DLL when it is part of the library, the program
// otherwise.

#include <string>

namespace platform {

// Full path of the module's own file (not the host program's when the module is a DLL).
std::string OwnModulePath();

// The "FileVersion" entry of the string table of the module's own version resource, unchanged;
// empty when the module has no such entry. Read from the file once per load of the module (at the
// first call that finds it). The native build has no resource and answers with the product's
// version text.
std::string OwnFileVersion();

}  // namespace platform
