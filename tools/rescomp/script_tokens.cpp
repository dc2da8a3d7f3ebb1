// Reading a resource script: the lexer (numbers, and strings turned from
// UTF-8 into ANSI) and the preprocessor's #include and #define.
#include "script_tokens.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/charset.h"

// Reads a resource script and its includes into one flat token list, and ends the process at the
// first error. ReadScript hands the script to a Preprocessor, which lexes each file whole with its
// own Lexer, then walks the raw tokens: directives change the macros and the stack of conditions,
// and other tokens in active branches pass through Emit, which expands names, into ScriptSource.
// An #include calls ReadFile again in mid-walk, so nested files share macros and conditions.
// Tokens point at file names owned by ScriptSource, which must outlive them.
void FailAt(const SourceLoc& loc, const std::string& message) {
  std::fprintf(stderr, "%s:%d: %s\n", loc.file ? loc.file->c_str() : "?", loc.line, message.c_str());
  std::exit(1);
}

void Fail(const std::string& message) {
  std::fprintf(stderr, "rescomp: %s\n", message.c_str());
  std::exit(1);
}

std::string DirectoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || (!name.empty() && name[0] == '/')) return name;
  return dir + "/" + name;
}

namespace {

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

bool IsHeaderName(const std::string& path) {
  for (const char* ext : {".h", ".hpp", ".hh"}) {
    std::string e(ext);
    if (path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // 99 is above every base used here, so the one test "value < base" rejects both a foreign
  // character and a digit too large for the base.
  return 99;
}

// Numbers as C writes them: decimal, 0x hex, leading-zero octal, with
// optional U and L suffixes. Values are 32-bit.
void ParseNumber(const std::string& word, const SourceLoc& loc, Token& tok) {
  std::size_t i = 0;
  int base = 10;
  if (word.size() > 1 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    i = 2;
  } else if (word.size() > 1 && word[0] == '0' && DigitValue(word[1]) < 10) {
    // A lone "0" or "0L" stays decimal, with the same value. In "08" the 8 is no octal digit, so
    // no digit is taken and the number is refused.
    base = 8;
    i = 1;
  }
  std::size_t digitsStart = i;
  std::uint64_t v = 0;
  for (; i < word.size() && DigitValue(word[i]) < base; ++i) {
    v = v * base + DigitValue(word[i]);
    // Checked after each digit: v is at most 0xFFFFFFFF before a step, so v * 16 + 15 still fits
    // 64 bits and cannot wrap past the test.
    if (v > 0xFFFFFFFFull) FailAt(loc, "number too large: " + word);
  }
  if (i == digitsStart) FailAt(loc, "bad number: " + word);
  bool isLong = false;
  // What follows the digits may be only U and L, in either case and in any number and order.
  // "0x1FL" gives 31 with isLong set; "12ab" stops at the a and fails.
  for (; i < word.size(); ++i) {
    char c = word[i];
    if (c == 'l' || c == 'L') {
      isLong = true;
    } else if (c != 'u' && c != 'U') {
      FailAt(loc, "bad number: " + word);
    }
  }
  tok.kind = TokenKind::Number;
  tok.value = static_cast<std::int64_t>(v);
  tok.isLong = isLong;
  tok.text = word;
}

// Appends one literal UTF-8 character of a string as cp1252.
void AppendUtf8Char(const std::string& src, std::size_t& i, const SourceLoc& loc, std::string& out) {
  auto b = static_cast<unsigned char>(src[i]);
  // The lead byte gives the length; a continuation byte in front (0x80 to 0xBF) gives 0, which is
  // refused.
  std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  bool valid = len != 0 && b < 0xF8 && i + len <= src.size();
  for (std::size_t k = 1; valid && k < len; ++k) valid = (static_cast<unsigned char>(src[i + k]) & 0xC0) == 0x80;
  if (!valid) FailAt(loc, "string is not valid UTF-8");
  std::string_view one(src.data() + i, len);
  std::string converted;
  if (!Utf8ToSingleByte(one, CharSet::Ansi, converted) || converted.size() != 1) {
    // Decoded only for the message. The mask drops the length bits of the lead byte: for E2 86 92
    // it is 0x7F >> 3 = 0x0F, which leaves 2, and the two steps of the loop give 0x86 and then
    // 0x2192.
    std::uint32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(src[i + k]) & 0x3F);
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
    FailAt(loc, std::string("character ") + hex + " has no cp1252 code");
  }
  out += converted;
  i += len;
}

// Starts a directive line; a '#' anywhere else is an ordinary token.
constexpr const char* kDirectiveMark = "#directive";

// Turns the text of one file into raw tokens without acting on directives. Script text in a branch
// that #ifdef turns off is lexed too, so a bad number or an unterminated string there still stops
// the run.
class Lexer {
 public:
  Lexer(const std::string& text, const std::string* file, bool header)
      : src_(text), file_(file), header_(header) {
    // Steps over a UTF-8 byte order mark, which would otherwise stand before a '#' in the first
    // line and keep it from being seen as a directive.
    if (src_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
  }

  // Tokens of the file; each line that holds a directive ends with a
  // Punct "\n" token so that the preprocessor knows where it stops.
  void Run(std::vector<Token>& out) {
    bool lineStart = true;
    bool inDirective = false;
    bool blankBefore = true;
    while (pos_ < src_.size()) {
      char c = src_[pos_];
      if (c == '\n') {
        if (inDirective) out.push_back(Punct("\n"));
        inDirective = false;
        lineStart = true;
        blankBefore = true;
        ++line_;
        ++pos_;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
        blankBefore = true;
        continue;
      }
      if (c == '/' && Peek(1) == '/') {
        while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
        continue;
      }
      if (c == '/' && Peek(1) == '*') {
        SkipBlockComment();
        blankBefore = true;
        continue;
      }
      if (lineStart && c == '#') {
        inDirective = true;
        lineStart = false;
        out.push_back(Punct(kDirectiveMark));
        ++pos_;
        continue;
      }
      if (lineStart && header_) {
        // A header is read for its directives and its named constants
        // only; the rest of its C++ is skipped.
        TakeHeaderConstant(out);
        // Runs whether or not a constant was found. lineStart stays true, so a '#' after a skipped
        // line is still recognized, and a header gives no tokens outside directive lines.
        SkipHeaderLine();
        continue;
      }
      lineStart = false;
      Token tok;
      tok.loc = {file_, line_};
      tok.glued = !blankBefore;
      blankBefore = false;
      if (IsIdentStart(c)) {
        std::size_t start = pos_;
        while (pos_ < src_.size() && IsIdentChar(src_[pos_])) ++pos_;
        tok.kind = TokenKind::Ident;
        tok.text = src_.substr(start, pos_ - start);
      } else if (c >= '0' && c <= '9') {
        // Takes letters along with the digits, so that "0x1F" and "10L" arrive whole in
        // ParseNumber and "12ab" is an error and not two tokens.
        std::size_t start = pos_;
        while (pos_ < src_.size() && IsIdentChar(src_[pos_])) ++pos_;
        ParseNumber(src_.substr(start, pos_ - start), tok.loc, tok);
      } else if (c == '"') {
        LexString(tok);
      } else {
        tok.kind = TokenKind::Punct;
        tok.text = std::string(1, c);
        ++pos_;
      }
      out.push_back(std::move(tok));
    }
    // A directive on a last line without a newline gets its end mark too; ReadFile searches for
    // that mark without a bounds check.
    if (inDirective) out.push_back(Punct("\n"));
  }

 private:
  char Peek(std::size_t k) const { return pos_ + k < src_.size() ? src_[pos_ + k] : '\0'; }

  Token Punct(const char* text) const {
    Token t;
    t.kind = TokenKind::Punct;
    t.text = text;
    t.loc = {file_, line_};
    return t;
  }

  void SkipBlockComment() {
    SourceLoc start{file_, line_};
    pos_ += 2;
    while (pos_ < src_.size() && !(src_[pos_] == '*' && Peek(1) == '/')) {
      if (src_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ >= src_.size()) FailAt(start, "unterminated comment");
    pos_ += 2;
  }

  // "constexpr WORD kName = expression;" on one line of a header reads as
  // "#define kName expression", so that the program's constants can be
  // the script's names. A line whose value is more than names, numbers and
  // the operators of an expression is left to C++.
  void TakeHeaderConstant(std::vector<Token>& out) {
    // For "constexpr std::uint16_t kWidth = 0x40;" m[1] is kWidth and m[2] is 0x40. At least one
    // type word must stand before the name, and the line must begin with constexpr, so "static
    // constexpr" is not taken. '<' is not in the value's set, so "1 << 4" is not taken either.
    static const std::regex kConstant(
        R"(^[ \t]*constexpr[ \t]+(?:[A-Za-z_][A-Za-z0-9_:]*[ \t]+)+([A-Za-z_][A-Za-z0-9_]*)[ \t]*=[ \t]*)"
        R"(([A-Za-z0-9_ \t()+\-|&~]*[A-Za-z0-9_)])[ \t]*;)");
    std::size_t end = src_.find('\n', pos_);
    std::string line = src_.substr(pos_, end == std::string::npos ? std::string::npos : end - pos_);
    std::smatch m;
    if (!std::regex_search(line, m, kConstant)) return;
    std::string definition = "#define " + m[1].str() + " " + m[2].str() + "\n";
    std::vector<Token> tokens;
    Lexer(definition, file_, false).Run(tokens);
    for (Token& t : tokens) {
      t.loc.line = line_;
      out.push_back(std::move(t));
    }
    pos_ += static_cast<std::size_t>(m.length(0));
  }

  void SkipHeaderLine() {
    while (pos_ < src_.size() && src_[pos_] != '\n') {
      if (src_[pos_] == '/' && Peek(1) == '/') {
        while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
        break;
      }
      if (src_[pos_] == '/' && Peek(1) == '*') {
        SkipBlockComment();
        continue;
      }
      if (src_[pos_] == '"' || src_[pos_] == '\'') {
        char q = src_[pos_++];
        while (pos_ < src_.size() && src_[pos_] != q && src_[pos_] != '\n') {
          if (src_[pos_] == '\\') ++pos_;
          ++pos_;
        }
        if (pos_ < src_.size() && src_[pos_] == q) ++pos_;
        continue;
      }
      ++pos_;
    }
  }

  // "text" with the C escapes \n \t \r \b \" \\ \ooo \xHH, and "" for a
  // quote. Literal characters are UTF-8 and become cp1252.
  void LexString(Token& tok) {
    tok.kind = TokenKind::String;
    ++pos_;
    for (;;) {
      if (pos_ >= src_.size() || src_[pos_] == '\n') FailAt(tok.loc, "unterminated string");
      char c = src_[pos_];
      if (c == '"') {
        if (Peek(1) == '"') {
          tok.text += '"';
          pos_ += 2;
          continue;
        }
        ++pos_;
        return;
      }
      if (c != '\\') {
        AppendUtf8Char(src_, pos_, tok.loc, tok.text);
        continue;
      }
      // Peek gives '\0' when the backslash is the last character of the file; the default case
      // then reports an unterminated string. Both characters are passed here, so the \x and octal
      // cases go on from the third.
      char e = Peek(1);
      pos_ += 2;
      switch (e) {
        case 'n': tok.text += '\n'; break;
        case 't': tok.text += '\t'; break;
        case 'r': tok.text += '\r'; break;
        case 'b': tok.text += '\b'; break;
        case '"': tok.text += '"'; break;
        case '\\': tok.text += '\\'; break;
        case 'x': case 'X': {
          int v = 0, n = 0;
          while (n < 2 && DigitValue(Peek(0)) < 16) v = v * 16 + DigitValue(src_[pos_++]), ++n;
          if (n == 0) FailAt(tok.loc, "\\x needs hex digits");
          tok.text += static_cast<char>(v);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            int v = e - '0', n = 1;
            while (n < 3 && Peek(0) >= '0' && Peek(0) <= '7') v = v * 8 + (src_[pos_++] - '0'), ++n;
            if (v > 255) FailAt(tok.loc, "octal escape above \\377");
            tok.text += static_cast<char>(v);
            break;
          }
          if (e == '\n' || e == '\0') FailAt(tok.loc, "unterminated string");
          FailAt(tok.loc, std::string("unknown escape \\") + e);
      }
    }
  }

  const std::string& src_;
  const std::string* file_;
  bool header_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

struct Macro {
  std::vector<Token> body;
};

// Compares kind and spelling, not value: redefining 16 as 0x10 is an error. Strings are compared
// by their converted bytes.
bool SameBody(const std::vector<Token>& a, const std::vector<Token>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].text != b[i].text) return false;
  return true;
}

class Preprocessor {
 public:
  Preprocessor(const std::vector<std::string>& includeDirs, ScriptSource& out)
      : includeDirs_(includeDirs), out_(out) {}

  void ReadFile(const std::string& path, const SourceLoc* includedFrom) {
    // Stops a file that includes itself without a guard. includeDepth_ is 0 for the script, the
    // one call with a null includedFrom, so the pointer is set when this fails.
    if (includeDepth_ > 32) FailAt(*includedFrom, "#include nested too deeply");
    std::string text;
    if (!ReadWholeFile(path, text)) {
      if (includedFrom) FailAt(*includedFrom, "cannot open include file " + path);
      Fail("cannot open " + path);
    }
    out_.dependencies.push_back(path);
    // Each name has its own heap string, so the pointers in the tokens stay valid when files
    // grows.
    out_.files.push_back(std::make_unique<std::string>(path));
    const std::string* name = out_.files.back().get();
    std::vector<Token> raw;
    bool header = IsHeaderName(path);
    Lexer(text, name, header).Run(raw);

    ++includeDepth_;
    std::size_t condDepth = conds_.size();
    for (std::size_t i = 0; i < raw.size();) {
      if (raw[i].kind == TokenKind::Punct && raw[i].text == kDirectiveMark) {
        std::size_t end = i + 1;
        while (!(raw[end].kind == TokenKind::Punct && raw[end].text == "\n")) ++end;
        Directive(raw, i + 1, end, path, header);
        i = end + 1;
        continue;
      }
      if (Active()) Emit(raw[i], raw[i].loc, 0);
      ++i;
    }
    if (conds_.size() != condDepth) FailAt(conds_.back().loc, "#if without #endif");
    --includeDepth_;
  }

 private:
  struct Cond {
    bool active;    // this branch is read
    bool parentOn;  // the enclosing branch is read
    bool seenElse;
    SourceLoc loc;
  };

  bool Active() const { return conds_.empty() || conds_.back().active; }

  void Emit(const Token& tok, const SourceLoc& at, int depth) {
    if (tok.kind == TokenKind::Ident) {
      auto it = macros_.find(tok.text);
      // A name that is being expanded is emitted as it stands, which ends cycles: with A defined
      // as B and B as A, a use of A gives the token A.
      if (it != macros_.end() && !expanding_.count(tok.text)) {
        if (depth > 64) FailAt(at, "#define nested too deeply");
        expanding_.insert(tok.text);
        // Bodies are stored unexpanded, so names in them take the definitions in force at the
        // point of use. Each token gets the location of that use, not of the #define.
        for (const Token& t : it->second.body) Emit(t, at, depth + 1);
        expanding_.erase(tok.text);
        return;
      }
    }
    Token copy = tok;
    copy.loc = at;
    out_.tokens.push_back(std::move(copy));
  }

  // In a C++ header, what a script cannot use is passed over: macros with
  // parameters and <system> includes. In a script they are errors.
  void Directive(const std::vector<Token>& raw, std::size_t b, std::size_t e, const std::string& path,
                 bool header) {
    const SourceLoc loc = raw[b - 1].loc;
    if (b == e) return;  // a lone '#'
    if (raw[b].kind != TokenKind::Ident) FailAt(loc, "bad directive");
    const std::string& name = raw[b].text;
    auto needName = [&]() -> const std::string& {
      if (b + 1 >= e || raw[b + 1].kind != TokenKind::Ident) FailAt(loc, "#" + name + " needs a name");
      return raw[b + 1].text;
    };
    if (name == "ifdef" || name == "ifndef") {
      bool defined = macros_.count(needName()) != 0;
      bool on = Active() && (name == "ifdef" ? defined : !defined);
      // parentOn is kept so that an #else inside a skipped branch stays off: on is false there,
      // and a plain negation would turn it on.
      conds_.push_back({on, Active(), false, loc});
      return;
    }
    if (name == "else") {
      if (conds_.empty() || conds_.back().seenElse) FailAt(loc, "#else without #if");
      conds_.back().active = conds_.back().parentOn && !conds_.back().active;
      conds_.back().seenElse = true;
      return;
    }
    if (name == "endif") {
      if (conds_.empty()) FailAt(loc, "#endif without #if");
      conds_.pop_back();
      return;
    }
    // Tested before the Active() check, so #if fails even in a skipped branch. Otherwise its
    // #endif would close the wrong condition.
    if (name == "if" || name == "elif") FailAt(loc, "#" + name + " is not supported (use #ifdef)");
    if (!Active()) return;
    if (name == "define") {
      const std::string& macro = needName();
      if (b + 2 < e && raw[b + 2].glued && raw[b + 2].kind == TokenKind::Punct && raw[b + 2].text == "(") {
        if (header) return;
        FailAt(loc, "#define with parameters is not supported");
      }
      Macro m;
      m.body.assign(raw.begin() + static_cast<long>(b) + 2, raw.begin() + static_cast<long>(e));
      auto it = macros_.find(macro);
      if (it != macros_.end() && !SameBody(it->second.body, m.body)) FailAt(loc, macro + " redefined");
      macros_[macro] = std::move(m);
    } else if (name == "undef") {
      macros_.erase(needName());
    } else if (name == "include") {
      if (header && b + 1 < e && raw[b + 1].kind == TokenKind::Punct && raw[b + 1].text == "<") return;
      if (b + 1 >= e || raw[b + 1].kind != TokenKind::String) FailAt(loc, "#include needs a quoted file name");
      Include(raw[b + 1].text, loc, path);
    } else if (name == "pragma") {
      // "#pragma once" and the like: a file of #defines may be read twice
      // harmlessly, since an equal redefinition is allowed.
    } else {
      FailAt(loc, "unknown directive #" + name);
    }
  }

  void Include(const std::string& name, const SourceLoc& loc, const std::string& from) {
    std::vector<std::string> candidates{JoinPath(DirectoryOf(from), name)};
    for (const std::string& dir : includeDirs_) candidates.push_back(JoinPath(dir, name));
    for (const std::string& c : candidates) {
      std::ifstream probe(c, std::ios::binary);
      if (probe) {
        ReadFile(c, &loc);
        return;
      }
    }
    FailAt(loc, "cannot open include file " + name);
  }

  const std::vector<std::string>& includeDirs_;
  ScriptSource& out_;
  std::map<std::string, Macro> macros_;
  std::set<std::string> expanding_;
  std::vector<Cond> conds_;
  int includeDepth_ = 0;
};

}  // namespace

void ReadScript(const std::string& path, const std::vector<std::string>& includeDirs, ScriptSource& out) {
  Preprocessor pp(includeDirs, out);
  pp.ReadFile(path, nullptr);
  Token end;
  end.kind = TokenKind::End;
  end.loc = out.tokens.empty() ? SourceLoc{out.files.front().get(), 1} : out.tokens.back().loc;
  out.tokens.push_back(end);
}
