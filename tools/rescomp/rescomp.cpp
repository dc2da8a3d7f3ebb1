// rescomp: compiles a resource script into a C++ source that holds the
// compiled resources and registers them under the module's key when the
// program or library that links it is loaded.
//
//   rescomp --key VELMORA.EXE [-I dir]... [--depfile out.d] -o out.cpp script.rc

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "script_compiler.h"
#include "script_tokens.h"

namespace {

// A C string literal that stands for any bytes.
std::string CString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\%03o", c);
      out += esc;
    }
  }
  return out + "\"";
}

std::string GenerateSource(const CompiledScript& script, const std::string& key, const std::string& scriptPath) {
  std::ostringstream o;
  o << "// Compiled by rescomp from " << scriptPath << ". Do not edit.\n"
    << "#include \"platform/resource.h\"\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < script.resources.size(); ++i) {
    const auto& bytes = script.resources[i].bytes;
    o << "const BYTE kData" << i << "[] = {";
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      if (k % 16 == 0) o << "\n ";
      o << ' ' << static_cast<unsigned>(bytes[k]) << ',';
    }
    // One zero byte past the end, not counted in the size: a text resource
    // read up to its terminator stops there even when the file has none.
    o << " 0\n};\n";
  }
  if (!script.resources.empty()) {
    o << "\nconst ResourceRecord kRecords[] = {\n";
    for (std::size_t i = 0; i < script.resources.size(); ++i) {
      const CompiledResource& r = script.resources[i];
      o << "  {" << r.typeId << ", " << (r.typeName.empty() ? "nullptr" : CString(r.typeName)) << ", " << r.id
        << ", " << (r.name.empty() ? "nullptr" : CString(r.name)) << ", kData" << i << ", " << r.bytes.size()
        << "u},\n";
    }
    o << "};\n";
  }
  o << "\nconst ResourceModuleImage kImage = {" << CString(key) << ", "
    << (script.resources.empty() ? "nullptr" : "kRecords") << ", " << script.resources.size() << "};\n\n"
    << "struct ResourceBinding {\n"
    << "  ResourceBinding() { RegisterResourceModule(kImage); }\n"
    << "  ~ResourceBinding() { UnregisterResourceModule(kImage); }\n"
    << "} binding;\n\n}  // namespace\n";
  return o.str();
}

std::string DepfileEscape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

// Written beside the target and renamed over it, so that a failed run
// never leaves half a file behind.
void WriteFileAtomically(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::remove(tmp.c_str());
      Fail("cannot write " + path);
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    Fail("cannot write " + path);
  }
}

[[noreturn]] void Usage() {
  Fail("usage: rescomp --key MODULE.EXT [-I dir]... [--depfile file] -o out.cpp script");
}

}  // namespace

int main(int argc, char** argv) {
  std::string key, output, depfile, script;
  std::vector<std::string> includeDirs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (a == "--key") key = value();
    else if (a == "-o") output = value();
    else if (a == "--depfile") depfile = value();
    else if (a == "-I") includeDirs.push_back(value());
    else if (!a.empty() && a[0] == '-') Usage();
    else if (script.empty()) script = a;
    else Usage();
  }
  if (key.empty() || output.empty() || script.empty()) Usage();
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');

  ScriptSource source;
  ReadScript(script, includeDirs, source);
  CompiledScript compiled;
  CompileScript(source, compiled);

  WriteFileAtomically(output, GenerateSource(compiled, key, script));
  if (!depfile.empty()) {
    std::string d = DepfileEscape(output) + ":";
    for (const auto& dep : source.dependencies) d += " \\\n  " + DepfileEscape(dep);
    for (const auto& dep : compiled.dataFiles) d += " \\\n  " + DepfileEscape(dep);
    WriteFileAtomically(depfile, d + "\n");
  }
  return 0;
}
