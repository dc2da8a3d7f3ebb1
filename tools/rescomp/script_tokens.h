// The preprocessed token stream of a resource script: comments removed,
// #include files read in place, #define names replaced.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SourceLoc {
  const std::string* file = nullptr;  // owned by ScriptSource
  int line = 0;
};

// Prints "file:line: message" on stderr and ends the compiler with status 1.
[[noreturn]] void FailAt(const SourceLoc& loc, const std::string& message);
// The same for errors that belong to no line.
[[noreturn]] void Fail(const std::string& message);

enum class TokenKind { Ident, Number, String, Punct, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;        // identifier, cp1252 string bytes, or the punctuation
  std::int64_t value = 0;  // numbers
  bool isLong = false;     // a number with the L suffix
  bool glued = false;      // no blank before it (tells "#define F(x)" from "#define F (x)")
  SourceLoc loc;
};

struct ScriptSource {
  std::vector<Token> tokens;                       // ends with one End token
  std::vector<std::string> dependencies;           // every file read, the script first
  std::vector<std::unique_ptr<std::string>> files; // names that SourceLoc points at
};

// Reads a script and the files it includes. includeDirs are searched after
// the including file's own directory.
void ReadScript(const std::string& path, const std::vector<std::string>& includeDirs,
                ScriptSource& out);

// The directory part of a path ("" for a bare name) and a path relative to it.
std::string DirectoryOf(const std::string& path);
std::string JoinPath(const std::string& dir, const std::string& name);
