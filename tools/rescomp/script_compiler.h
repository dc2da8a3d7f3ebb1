// Turns a script's tokens into compiled resources: each one a type, a name
// and the bytes the loader reads (layouts in docs/resources.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script_tokens.h"

struct CompiledResource {
  std::uint16_t typeId = 0;  // 0 when typeName is set
  std::string typeName;
  std::uint16_t id = 0;  // 0 when name is set
  std::string name;
  std::vector<std::uint8_t> bytes;
};

struct CompiledScript {
  std::vector<CompiledResource> resources;
  std::vector<std::string> dataFiles;  // files embedded, for the depfile
};

void CompileScript(const ScriptSource& source, CompiledScript& out);
