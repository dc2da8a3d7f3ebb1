// The statements of a resource script: string tables, dialogs, menus,
// accelerators, pictures read from files and data, each compiled into the
// bytes the loader reads; an error stops with its file and line.
#include "script_compiler.h"

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "builtin_symbols.h"
#include "platform/resource.h"

namespace {

// Changes the 26 ASCII letters only, whatever the locale; other bytes pass through. Resource and
// type names go through here, so "Logo" and "LOGO" count as one name when duplicates are looked
// for.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Words that open a statement or a block; none of them names a resource
// or a custom type. (Flags such as HELP or SHIFT are words only where a
// flag may stand, so a resource may still be called HELP.)
const std::set<std::string> kKeywords = {
    "STRINGTABLE", "DIALOG", "MENU", "ACCELERATORS", "BITMAP", "CURSOR", "ICON", "FONT", "RCDATA",
    "BEGIN", "END", "STYLE", "EXSTYLE", "CAPTION", "CLASS", "CONTROL", "LTEXT", "RTEXT", "CTEXT",
    "PUSHBUTTON", "DEFPUSHBUTTON", "EDITTEXT", "LISTBOX", "COMBOBOX", "GROUPBOX", "CHECKBOX",
    "AUTOCHECKBOX", "RADIOBUTTON", "AUTORADIOBUTTON", "SCROLLBAR", "POPUP", "MENUITEM"};

// Words read and dropped by SkipLoadOptions; they leave no trace in the output. Statement also
// refuses them as a custom type.
const std::set<std::string> kLoadOptions = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE",
                                            "DISCARDABLE", "PURE", "IMPURE"};

constexpr std::uint32_t kChildVisible = Builtin("WS_CHILD") | Builtin("WS_VISIBLE");
// Holds for a dialog without a STYLE clause; a STYLE clause starts again from zero.
constexpr std::uint32_t kDefaultDialogStyle = Builtin("WS_POPUP") | Builtin("WS_BORDER") | Builtin("WS_SYSMENU");
constexpr std::uint32_t kCaptionStyle = Builtin("WS_CAPTION");
constexpr std::uint32_t kSetFontStyle = Builtin("DS_SETFONT");

// One control keyword with its window class and default style. The shape tells ParseControl which
// operands to expect: Text reads a text before the id, NoText starts at the id, and Icon reads a
// picture name first and may leave out the size.
struct ControlForm {
  const char* keyword;
  const char* className;
  std::uint32_t style;
  enum Shape { Text, NoText, Icon } shape;
};

constexpr std::uint32_t kGroup = Builtin("WS_GROUP");
constexpr std::uint32_t kTab = Builtin("WS_TABSTOP");
constexpr std::uint32_t kBorder = Builtin("WS_BORDER");

// The styles here lack the child and visible bits, which ParseControl adds to each entry. A new
// keyword must also go into kKeywords, or it could still be used as a resource name. CONTROL is
// absent because its operands come in another order.
constexpr ControlForm kControlForms[] = {
    {"LTEXT", "static", Builtin("SS_LEFT") | kGroup, ControlForm::Text},
    {"RTEXT", "static", Builtin("SS_RIGHT") | kGroup, ControlForm::Text},
    {"CTEXT", "static", Builtin("SS_CENTER") | kGroup, ControlForm::Text},
    {"PUSHBUTTON", "button", Builtin("BS_PUSHBUTTON") | kTab, ControlForm::Text},
    {"DEFPUSHBUTTON", "button", Builtin("BS_DEFPUSHBUTTON") | kTab, ControlForm::Text},
    {"GROUPBOX", "button", Builtin("BS_GROUPBOX"), ControlForm::Text},
    {"CHECKBOX", "button", Builtin("BS_CHECKBOX") | kTab, ControlForm::Text},
    {"AUTOCHECKBOX", "button", Builtin("BS_AUTOCHECKBOX") | kTab, ControlForm::Text},
    {"RADIOBUTTON", "button", Builtin("BS_RADIOBUTTON"), ControlForm::Text},
    {"AUTORADIOBUTTON", "button", Builtin("BS_AUTORADIOBUTTON"), ControlForm::Text},
    {"EDITTEXT", "edit", Builtin("ES_LEFT") | kBorder | kTab, ControlForm::NoText},
    {"LISTBOX", "listbox", Builtin("LBS_NOTIFY") | kBorder, ControlForm::NoText},
    {"COMBOBOX", "combobox", Builtin("CBS_SIMPLE") | kTab, ControlForm::NoText},
    {"SCROLLBAR", "scrollbar", Builtin("SBS_HORZ"), ControlForm::NoText},
    {"ICON", "static", Builtin("SS_ICON"), ControlForm::Icon},
};

// Spelt in lower case because lookups pass the name through Lower first.
const std::set<std::string> kSystemClasses = {"button", "edit", "static", "listbox", "scrollbar",
                                              "combobox"};

// A 64-bit number, so that both -1 and 0xFFFFFFFF keep their true value until a range check sees
// them. isLong is set by an L number and decides the width written by Data.
struct Value {
  std::int64_t v = 0;
  bool isLong = false;
};

class Bytes {
 public:
  // Low byte first: 0x1234 becomes 34 12. Bits above the sixteenth are dropped, so callers check
  // ranges beforehand.
  void Word(std::uint32_t w) {
    b_.push_back(static_cast<std::uint8_t>(w & 0xFF));
    b_.push_back(static_cast<std::uint8_t>((w >> 8) & 0xFF));
  }
  void Dword(std::uint32_t d) {
    Word(d & 0xFFFF);
    Word(d >> 16);
  }
  void Byte(std::uint32_t v) { b_.push_back(static_cast<std::uint8_t>(v)); }
  void Raw(const std::string& s) { b_.insert(b_.end(), s.begin(), s.end()); }
  // The zero byte marks the end, so text that holds one itself would be cut short and shift the
  // fields after it; parsed strings pass through NoZero first.
  void Sz(const std::string& s) {
    Raw(s);
    b_.push_back(0);
  }
  void Append(const std::vector<std::uint8_t>& v) { b_.insert(b_.end(), v.begin(), v.end()); }
  // Moves the buffer out, so a builder is finished once this has been called.
  std::vector<std::uint8_t> Take() { return std::move(b_); }

 private:
  std::vector<std::uint8_t> b_;
};

// A number or a name: an empty name means that id counts. NameOrId rejects empty strings to keep
// the two apart.
struct ResName {
  std::uint16_t id = 0;
  std::string name;
};

class Compiler {
 public:
  // Keeps references to both arguments, which must outlive the compiler.
  Compiler(const ScriptSource& src, CompiledScript& out) : toks_(src.tokens), out_(out) {}

  void Run() {
    while (Peek().kind != TokenKind::End) Statement();
  }

 private:
  // -- tokens -------------------------------------------------------------

  const Token& Peek(std::size_t k = 0) const {
    // Looking past the end yields the last token, so the list must not be empty and must finish
    // with an End token, on which Run stops.
    std::size_t i = pos_ + k;
    return i < toks_.size() ? toks_[i] : toks_.back();
  }
  // Stays on the last token instead of running off the list. The returned reference remains good
  // after later calls because the token list is not changed, and callers rely on that to report
  // the place of an earlier token.
  const Token& Next() {
    const Token& t = Peek();
    if (pos_ < toks_.size() - 1) ++pos_;
    return t;
  }
  static bool IsPunct(const Token& t, const char* p) { return t.kind == TokenKind::Punct && t.text == p; }
  static bool IsWord(const Token& t, const char* w) { return t.kind == TokenKind::Ident && t.text == w; }

  static std::string Describe(const Token& t) {
    switch (t.kind) {
      case TokenKind::End: return "end of file";
      case TokenKind::String: return "\"" + t.text + "\"";
      default: return t.text;
    }
  }
  [[noreturn]] void Unexpected(const Token& t, const std::string& wanted) {
    FailAt(t.loc, "expected " + wanted + ", found " + Describe(t));
  }

  void Expect(const char* p) {
    if (!IsPunct(Peek(), p)) Unexpected(Peek(), std::string("'") + p + "'");
    Next();
  }
  bool Accept(const char* p) {
    if (!IsPunct(Peek(), p)) return false;
    Next();
    return true;
  }
  void ExpectBegin() {
    if (IsWord(Peek(), "BEGIN") || IsPunct(Peek(), "{")) {
      Next();
      return;
    }
    Unexpected(Peek(), "BEGIN");
  }
  // Either closing form ends a block, whichever one opened it. End of file does not count as an
  // end, so each loop on this test has to reject the End token itself or it would spin there.
  bool AtEnd() const { return IsWord(Peek(), "END") || IsPunct(Peek(), "}"); }
  void SkipLoadOptions() {
    while (Peek().kind == TokenKind::Ident && kLoadOptions.count(Peek().text)) Next();
  }
  std::string ExpectString(const char* what) {
    if (Peek().kind != TokenKind::String) Unexpected(Peek(), what);
    return Next().text;
  }

  // -- expressions --------------------------------------------------------

  Value Primary() {
    // Signs apply to a single operand and may be stacked: "- -3" is 3, and "-1 + 2" is 1 rather
    // than -3.
    const Token& t = Next();
    if (t.kind == TokenKind::Number) return {t.value, t.isLong};
    if (IsPunct(t, "(")) {
      Value v = Expr();
      Expect(")");
      return v;
    }
    if (IsPunct(t, "-")) {
      Value v = Primary();
      return {-v.v, v.isLong};
    }
    if (IsPunct(t, "~")) {
      Value v = Primary();
      // The complement is taken in 32 bits and stays non-negative: ~0 is 4294967295, not -1.
      return {static_cast<std::int64_t>(~static_cast<std::uint32_t>(v.v)), v.isLong};
    }
    if (t.kind == TokenKind::Ident) {
      // Symbols count as word-sized, so in a data block one above 0xFFFF is refused unless an L
      // number takes part in the expression, as in "symbol | 0L".
      for (const BuiltinSymbol& s : kBuiltinSymbols)
        if (s.name == t.text) return {static_cast<std::int64_t>(s.value), false};
      FailAt(t.loc, "unknown symbol " + t.text);
    }
    Unexpected(t, "a number");
  }
  // Plus and minus bind tightest, then '&', then '|', the last two handled by And and Expr. Thus
  // "1 | 2 + 4 & 6" is 1 | ((2 + 4) & 6), which is 7. Equal operators group from the left: 10 - 3
  // - 2 is 5. One long operand makes the whole result long.
  Value Sum() {
    Value v = Primary();
    for (;;) {
      bool plus = IsPunct(Peek(), "+");
      if (!plus && !IsPunct(Peek(), "-")) return v;
      Next();
      Value r = Primary();
      v = {plus ? v.v + r.v : v.v - r.v, v.isLong || r.isLong};
    }
  }
  Value And() {
    Value v = Sum();
    while (Accept("&")) {
      Value r = Sum();
      v = {v.v & r.v, v.isLong || r.isLong};
    }
    return v;
  }
  Value Expr() {
    Value v = And();
    while (Accept("|")) {
      Value r = And();
      v = {v.v | r.v, v.isLong || r.isLong};
    }
    return v;
  }

  std::int64_t Ranged(std::int64_t lo, std::int64_t hi, const char* what) {
    // Taken before the expression is read, so an error points at its first token and not at
    // whatever follows it.
    const Token& at = Peek();
    std::int64_t v = Expr().v;
    if (v < lo || v > hi) FailAt(at.loc, std::string(what) + " out of range: " + std::to_string(v));
    return v;
  }
  // -1 is accepted and stored as 0xFFFF, the same id as 65535.
  std::uint16_t Id() { return static_cast<std::uint16_t>(Ranged(-1, 0xFFFF, "id")); }
  std::int16_t Coord() { return static_cast<std::int16_t>(Ranged(-32768, 32767, "coordinate")); }
  // Takes the signed and the unsigned 32-bit range together; -1 and 0xFFFFFFFF give the same bits.
  std::uint32_t Dword() { return static_cast<std::uint32_t>(Ranged(-2147483648LL, 0xFFFFFFFFLL, "number")); }

  // Styles: terms joined by '|', each OR-ed onto the default; "NOT x"
  // takes x's bits away.
  std::uint32_t Style(std::uint32_t value) {
    do {
      if (IsWord(Peek(), "NOT")) {
        Next();
        // NOT covers one operand. Terms act from left to right, so "NOT x | x" ends with x set.
        value &= ~static_cast<std::uint32_t>(Primary().v);
      } else {
        // Reads with And rather than Expr, which would swallow the '|' and then meet a following
        // NOT as an unknown symbol.
        value |= static_cast<std::uint32_t>(And().v);
      }
    } while (Accept("|"));
    return value;
  }

  // -- names --------------------------------------------------------------

  ResName NameOrId() {
    const Token& t = Peek();
    // A bare word is taken as a name even if it is also a built-in symbol. To use a symbol's value
    // as the id, put it in parentheses, which leads to the numeric branch below.
    if (t.kind == TokenKind::Ident) {
      if (kKeywords.count(t.text)) FailAt(t.loc, "unexpected keyword " + t.text);
      Next();
      return {0, Upper(t.text)};
    }
    if (t.kind == TokenKind::String) {
      Next();
      if (t.text.empty()) FailAt(t.loc, "empty resource name");
      return {0, Upper(t.text)};
    }
    if (t.kind == TokenKind::Number || IsPunct(t, "(")) {
      std::int64_t v = Ranged(0, 0xFFFF, "id");
      return {static_cast<std::uint16_t>(v), {}};
    }
    Unexpected(t, "a resource name or number");
  }
  // The text form of a reference inside a dialog: id 12 becomes "#12", while a name stays as it
  // is.
  static std::string AsText(const ResName& n) { return n.name.empty() ? "#" + std::to_string(n.id) : n.name; }

  void Add(CompiledResource r, const SourceLoc& loc, const char* kind) {
    // Type and name together identify a resource, so a bitmap 1 and an icon 1 can coexist. The key
    // copies the strings before r is moved into the output.
    auto key = std::make_tuple(r.typeId, r.typeName, r.id, r.name);
    if (!seen_.insert(key).second)
      FailAt(loc, std::string("duplicate ") + kind + " " + (r.name.empty() ? std::to_string(r.id) : r.name));
    out_.resources.push_back(std::move(r));
  }
  void AddNamed(std::uint16_t type, const ResName& n, std::vector<std::uint8_t> bytes, const SourceLoc& loc,
                const char* kind) {
    CompiledResource r;
    r.typeId = type;
    r.id = n.id;
    r.name = n.name;
    r.bytes = std::move(bytes);
    Add(std::move(r), loc, kind);
  }

  // Guards text that will be stored with a terminator. String table entries and data blocks skip
  // this check because their size is kept instead.
  static std::string NoZero(const Token& at, const std::string& s) {
    if (s.find('\0') != std::string::npos) FailAt(at.loc, "text holds a zero byte");
    return s;
  }

  // -- statements ---------------------------------------------------------

  void Statement() {
    const Token& first = Peek();
    if (IsWord(first, "STRINGTABLE")) {
      Next();
      StringTable();
      return;
    }
    if (first.kind == TokenKind::Ident && kKeywords.count(first.text)) FailAt(first.loc, "unexpected keyword " + first.text);
    ResName name = NameOrId();
    // The type follows the name, so what the statement is becomes known only at its second token.
    const Token& type = Next();
    if (type.kind == TokenKind::Ident) {
      const std::string& k = type.text;
      if (k == "DIALOG") return Dialog(name, type.loc);
      if (k == "MENU") return Menu(name, type.loc);
      if (k == "ACCELERATORS") return Accelerators(name, type.loc);
      if (k == "BITMAP") return FileResource(kResBitmap, name, type.loc, "bitmap");
      if (k == "CURSOR") return FileResource(kResCursor, name, type.loc, "cursor");
      if (k == "ICON") return FileResource(kResIcon, name, type.loc, "icon");
      if (k == "FONT") return FileResource(kResFont, name, type.loc, "font");
      if (k == "RCDATA") return Data(kResRcData, {}, name, type);
      // A keyword or load option where the type should be suggests that the first word was a
      // misspelt statement: "STRNGTABLE BEGIN" is reported as unknown keyword STRNGTABLE.
      if (kKeywords.count(k) || kLoadOptions.count(k)) FailAt(first.loc, "unknown keyword " + AsText(name));
      return Data(0, Upper(k), name, type);
    }
    if (type.kind == TokenKind::String && !type.text.empty()) return Data(0, Upper(type.text), name, type);
    if (type.kind == TokenKind::Number) {
      // Zero is refused because typeId 0 marks a type known by name. A numeric type goes to Data
      // even if it equals a built-in type's number, so FileResource's signature checks and hotspot
      // header do not apply.
      if (type.value < 1 || type.value > 0xFFFF) FailAt(type.loc, "type out of range: " + type.text);
      return Data(static_cast<std::uint16_t>(type.value), {}, name, type);
    }
    // After a numeric id the fault must lie in the type; after a word, the word itself is blamed
    // as an unknown keyword.
    if (name.name.empty()) Unexpected(type, "a resource type");
    FailAt(first.loc, "unknown keyword " + name.name);
  }

  // Each entry becomes a resource of its own, holding the text without a terminator. Ids are
  // therefore unique across all string tables of a script, not just within one block.
  void StringTable() {
    SkipLoadOptions();
    ExpectBegin();
    while (!AtEnd()) {
      const Token& at = Peek();
      if (at.kind == TokenKind::End) Unexpected(at, "END");
      ResName n{Id(), {}};
      // The comma between id and text is optional.
      Accept(",");
      std::string text = ExpectString("a string");
      AddNamed(kResString, n, std::vector<std::uint8_t>(text.begin(), text.end()), at.loc, "string");
    }
    Next();
  }

  // Bytes of a file named relative to the script that names it.
  std::vector<std::uint8_t> ReadDataFile(const Token& nameTok) {
    // Uses the directory of the file in which the name token stands, so an included script finds
    // its data next to itself rather than next to the main script.
    std::string path = JoinPath(DirectoryOf(*nameTok.loc.file), nameTok.text);
    std::ifstream in(path, std::ios::binary);
    if (!in) FailAt(nameTok.loc, "cannot open file " + nameTok.text);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators stop at a read error just as they do at the end of the file, so the stream has
    // to be asked afterwards.
    if (in.bad()) FailAt(nameTok.loc, "cannot read file " + nameTok.text);
    // Recorded for the dependency file, which lists these paths after the scripts.
    out_.dataFiles.push_back(path);
    return bytes;
  }

  // The size test keeps the comparison inside a short or empty file. Signature characters are
  // converted to unsigned bytes first, since 0x89 is negative where char is signed.
  static bool StartsWith(const std::vector<std::uint8_t>& b, std::string_view sig) {
    return b.size() >= sig.size() && std::equal(sig.begin(), sig.end(), b.begin(),
                                                [](char c, std::uint8_t x) { return std::uint8_t(c) == x; });
  }

  void FileResource(std::uint16_t type, const ResName& name, const SourceLoc& loc, const char* kind) {
    SkipLoadOptions();
    if (Peek().kind != TokenKind::String) Unexpected(Peek(), "a quoted file name");
    const Token& file = Next();
    std::vector<std::uint8_t> bytes = ReadDataFile(file);
    // Tested on the bytes as read, before the cursor header is put in front of them. Fonts are
    // stored without a signature check.
    bool bmp = StartsWith(bytes, "BM");
    bool png = StartsWith(bytes, "\x89PNG\r\n\x1a\n");
    if (type == kResBitmap && !bmp) FailAt(file.loc, file.text + " is not a BMP file");
    if ((type == kResCursor || type == kResIcon) && !bmp && !png)
      FailAt(file.loc, file.text + " is not a BMP or PNG file");
    // A cursor starts with its hotspot as two signed words: "HOTSPOT 3, 4" gives 03 00 04 00 and
    // then the file. Without HOTSPOT the four bytes are still there, as zeros, so the picture
    // starts at offset 4 either way.
    if (type == kResCursor) {
      Bytes b;
      std::int16_t x = 0, y = 0;
      if (IsWord(Peek(), "HOTSPOT")) {
        Next();
        x = Coord();
        Expect(",");
        y = Coord();
      }
      b.Word(static_cast<std::uint16_t>(x));
      b.Word(static_cast<std::uint16_t>(y));
      b.Append(bytes);
      bytes = b.Take();
    }
    AddNamed(type, name, std::move(bytes), loc, kind);
  }

  // Custom types and RCDATA: a file, or inline numbers (16-bit words, or
  // 32-bit with L) and strings (their bytes, no terminator).
  void Data(std::uint16_t typeId, std::string typeName, const ResName& name, const Token& typeTok) {
    SkipLoadOptions();
    std::vector<std::uint8_t> bytes;
    // A string straight after the type names a file; inside a block a string is content.
    if (Peek().kind == TokenKind::String) {
      bytes = ReadDataFile(Next());
    } else if (IsWord(Peek(), "BEGIN") || IsPunct(Peek(), "{")) {
      Next();
      Bytes b;
      while (!AtEnd()) {
        const Token& at = Peek();
        if (at.kind == TokenKind::End) Unexpected(at, "END");
        if (at.kind == TokenKind::String) {
          b.Raw(Next().text);
        } else {
          Value v = Expr();
          // The width follows the L mark, not the size of the value: 1 gives 01 00, 1L gives 01 00
          // 00 00, and -1 gives FF FF. Too large a number is an error and is not widened.
          if (v.isLong) {
            if (v.v < -2147483648LL || v.v > 0xFFFFFFFFLL) FailAt(at.loc, "number out of range");
            b.Dword(static_cast<std::uint32_t>(v.v));
          } else {
            if (v.v < -32768 || v.v > 0xFFFF) FailAt(at.loc, "number does not fit in a word (write it with L)");
            b.Word(static_cast<std::uint32_t>(v.v) & 0xFFFF);
          }
        }
        // Items need a comma between them, and one before the closing word is allowed. An empty
        // block makes a resource of zero bytes.
        if (!AtEnd()) Expect(",");
      }
      Next();
      bytes = b.Take();
    } else if (typeId == 0 && !typeName.empty() && typeTok.kind == TokenKind::Ident) {
      // "1 DIALG 0, 0, 10, 10": a misspelt keyword rather than a custom type.
      FailAt(typeTok.loc, "unknown keyword " + typeTok.text);
    } else {
      Unexpected(Peek(), "a quoted file name or BEGIN");
    }
    CompiledResource r;
    r.typeId = typeId;
    r.typeName = std::move(typeName);
    r.id = name.id;
    r.name = name.name;
    r.bytes = std::move(bytes);
    Add(std::move(r), typeTok.loc, "resource");
  }

  // -- dialogs ------------------------------------------------------------

  struct Control {
    // A parsed control before it is written out. Dialog also borrows the type for its own
    // rectangle.
    std::uint32_t style = 0, exStyle = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint16_t id = 0;
    std::string className, text;
  };

  void Rect(Control& c, bool withSize) {
    c.x = Coord();
    Expect(",");
    c.y = Coord();
    // ICON stops here because its size is optional and is read later by ParseControl.
    if (!withSize) return;
    Expect(",");
    c.cx = Coord();
    Expect(",");
    c.cy = Coord();
  }

  std::string ControlText() {
    const Token& t = Peek();
    if (t.kind == TokenKind::String) return NoZero(t, Next().text);
    // A number in place of the text is stored as "#" and its digits, the same form AsText gives to
    // an id.
    if (t.kind == TokenKind::Number) return "#" + std::to_string(Id());
    Unexpected(t, "the control's text");
  }

  Control ParseControl(const Token& kw) {
    Control c;
    // CONTROL names its class and must give a style before the rectangle; the short forms below
    // take an optional style after it.
    if (kw.text == "CONTROL") {
      c.text = ControlText();
      Expect(",");
      c.id = Id();
      Expect(",");
      const Token& cls = Next();
      if (cls.kind == TokenKind::String && !cls.text.empty()) {
        // A system class is stored in lower case however it was written, while another class name
        // keeps its spelling. Without quotes only system classes are accepted.
        c.className = kSystemClasses.count(Lower(cls.text)) ? Lower(cls.text) : NoZero(cls, cls.text);
      } else if (cls.kind == TokenKind::Ident && kSystemClasses.count(Lower(cls.text))) {
        c.className = Lower(cls.text);
      } else {
        Unexpected(cls, "a class name");
      }
      Expect(",");
      c.style = Style(kChildVisible);
      Expect(",");
      Rect(c, true);
      if (Accept(",")) c.exStyle = Dword();
      return c;
    }
    for (const ControlForm& f : kControlForms) {
      if (kw.text != f.keyword) continue;
      c.className = f.className;
      if (f.shape == ControlForm::Text) {
        c.text = ControlText();
        Expect(",");
      } else if (f.shape == ControlForm::Icon) {
        const Token& t = Peek();
        // A bare word here is a resource name, not a symbol to evaluate; it is put in upper case
        // to match the names NameOrId stores.
        if (t.kind == TokenKind::Ident && !kKeywords.count(t.text)) {
          c.text = Upper(Next().text);
        } else if (t.kind == TokenKind::String) {
          c.text = Upper(NoZero(t, Next().text));
        } else {
          c.text = "#" + std::to_string(Id());
        }
        Expect(",");
      }
      c.id = Id();
      Expect(",");
      bool sized = f.shape != ControlForm::Icon;
      Rect(c, sized);
      std::uint32_t style = f.style | kChildVisible;
      // For ICON the values after x and y are the size, so a style can be given only once cx and
      // cy are there.
      if (!sized && Accept(",")) {
        c.cx = Coord();
        Expect(",");
        c.cy = Coord();
      }
      if (Accept(",")) {
        // Terms are added to the form's defaults, so a default bit goes away only through NOT. The
        // extended style can follow only after a style.
        style = Style(style);
        if (Accept(",")) c.exStyle = Dword();
      }
      c.style = style;
      return c;
    }
    FailAt(kw.loc, "unknown keyword " + kw.text);
  }

  void Dialog(const ResName& name, const SourceLoc& loc) {
    SkipLoadOptions();
    Control box;
    Rect(box, true);
    std::uint32_t style = kDefaultDialogStyle, exStyle = 0;
    std::uint16_t fontSize = 0;
    std::string caption, font, menu, cls;
    bool hasCaption = false;
    while (!(IsWord(Peek(), "BEGIN") || IsPunct(Peek(), "{"))) {
      const Token& kw = Next();
      if (IsWord(kw, "STYLE")) {
        // Replaces the default and any earlier STYLE clause instead of adding to them.
        style = Style(0);
      } else if (IsWord(kw, "EXSTYLE")) {
        exStyle = Dword();
      } else if (IsWord(kw, "CAPTION")) {
        caption = NoZero(Peek(), ExpectString("the caption"));
        hasCaption = true;
      } else if (IsWord(kw, "FONT")) {
        fontSize = static_cast<std::uint16_t>(Ranged(1, 0xFFFF, "font size"));
        Expect(",");
        font = NoZero(Peek(), ExpectString("the font's face name"));
      } else if (IsWord(kw, "MENU")) {
        menu = AsText(NameOrId());
      } else if (IsWord(kw, "CLASS")) {
        cls = NoZero(Peek(), ExpectString("the class name"));
      } else if (kw.kind == TokenKind::Ident) {
        FailAt(kw.loc, "unknown keyword " + kw.text);
      } else {
        Unexpected(kw, "BEGIN");
      }
    }
    Next();
    // Done after all clauses have been read, so that a STYLE clause standing after CAPTION or FONT
    // cannot wipe these bits.
    if (hasCaption) style |= kCaptionStyle;
    if (!font.empty()) style |= kSetFontStyle;
    std::vector<Control> controls;
    while (!AtEnd()) {
      const Token& kw = Next();
      // The End token is not a word, so a dialog without END stops here with an error.
      if (kw.kind != TokenKind::Ident) Unexpected(kw, "a control or END");
      controls.push_back(ParseControl(kw));
    }
    Next();
    if (controls.size() > 255) FailAt(loc, "more than 255 controls in one dialog");

    // The field order and widths are the format the loader reads, so both sides must change
    // together. The header is 18 bytes (two dwords, four words of rectangle and the font size)
    // followed by four terminated strings and the control count. With all strings empty and no
    // controls that makes 18 + 4 + 2 = 24 bytes.
    Bytes b;
    b.Dword(style);
    b.Dword(exStyle);
    for (std::int16_t v : {box.x, box.y, box.cx, box.cy}) b.Word(static_cast<std::uint16_t>(v));
    b.Word(fontSize);
    b.Sz(caption);
    b.Sz(font);
    b.Sz(menu);
    b.Sz(cls);
    // The count stands before the controls, which is why they are collected first. Each control
    // takes 18 bytes and two terminated strings.
    b.Word(static_cast<std::uint32_t>(controls.size()));
    for (const Control& c : controls) {
      b.Dword(c.style);
      b.Dword(c.exStyle);
      for (std::int16_t v : {c.x, c.y, c.cx, c.cy}) b.Word(static_cast<std::uint16_t>(v));
      b.Word(c.id);
      b.Sz(c.className);
      b.Sz(c.text);
    }
    AddNamed(kResDialog, name, b.Take(), loc, "dialog");
  }

  // -- menus --------------------------------------------------------------

  std::uint16_t MenuFlags() {
    // Flags may be separated by commas or just by spaces. The list ends at the first token that is
    // no flag, which is left for the caller; after a comma, a flag must follow.
    std::uint16_t flags = 0;
    for (;;) {
      std::size_t save = pos_;
      bool comma = Accept(",");
      const Token& t = Peek();
      std::uint16_t f = 0;
      if (IsWord(t, "GRAYED")) f = kMenuGrayed;
      else if (IsWord(t, "INACTIVE")) f = kMenuInactive;
      else if (IsWord(t, "CHECKED")) f = kMenuChecked;
      else if (IsWord(t, "MENUBARBREAK")) f = kMenuBarBreak;
      else if (IsWord(t, "MENUBREAK")) f = kMenuBreak;
      else if (IsWord(t, "HELP")) f = kMenuHelp;
      // Zero means that no flag word matched, so each flag constant has to be nonzero.
      if (f == 0) {
        if (comma && t.kind == TokenKind::Ident) FailAt(t.loc, "unknown keyword " + t.text);
        if (comma) Unexpected(t, "a menu item flag");
        pos_ = save;
        return flags;
      }
      Next();
      flags |= f;
    }
  }

  void MenuItems(Bytes& b, int depth) {
    // Bounds the recursion. The menu itself is depth 0, so sixteen popups may be nested and the
    // seventeenth is refused.
    if (depth > 16) FailAt(Peek().loc, "menu nested too deeply");
    ExpectBegin();
    // Items are built apart because their count is written before them.
    std::vector<std::vector<std::uint8_t>> items;
    while (!AtEnd()) {
      const Token& kw = Next();
      Bytes item;
      if (IsWord(kw, "MENUITEM")) {
        if (IsWord(Peek(), "SEPARATOR")) {
          Next();
          // A separator has the same shape as an item, with id 0 and empty text, so a reader can
          // step over it in the same way.
          item.Word(kMenuSeparator);
          item.Word(0);
          item.Sz("");
        } else {
          std::string text = NoZero(Peek(), ExpectString("the item's text"));
          Expect(",");
          std::uint16_t id = Id();
          std::uint16_t flags = MenuFlags();
          item.Word(flags);
          item.Word(id);
          item.Sz(text);
        }
      } else if (IsWord(kw, "POPUP")) {
        std::string text = NoZero(Peek(), ExpectString("the popup's text"));
        std::uint16_t flags = MenuFlags() | kMenuPopup;
        item.Word(flags);
        item.Word(0);
        item.Sz(text);
        // A popup's own count and items follow directly after its text. A menu with one popup "F"
        // that holds one item "Q" takes 2 + 6 + 2 + 6 = 16 bytes.
        MenuItems(item, depth + 1);
      } else if (kw.kind == TokenKind::Ident) {
        FailAt(kw.loc, "unknown keyword " + kw.text);
      } else {
        Unexpected(kw, "MENUITEM, POPUP or END");
      }
      items.push_back(item.Take());
    }
    Next();
    b.Word(static_cast<std::uint32_t>(items.size()));
    for (const auto& i : items) b.Append(i);
  }

  void Menu(const ResName& name, const SourceLoc& loc) {
    SkipLoadOptions();
    Bytes b;
    MenuItems(b, 0);
    AddNamed(kResMenu, name, b.Take(), loc, "menu");
  }

  // -- accelerators -------------------------------------------------------

  void Accelerators(const ResName& name, const SourceLoc& loc) {
    SkipLoadOptions();
    ExpectBegin();
    Bytes entries;
    // Counted along the way and written in front of the entries once the block has ended.
    std::uint32_t count = 0;
    while (!AtEnd()) {
      const Token& ev = Peek();
      if (ev.kind == TokenKind::End) Unexpected(ev, "END");
      std::uint32_t key = 0;
      bool control = false;
      if (ev.kind == TokenKind::String) {
        Next();
        const std::string& s = ev.text;
        // "^C" stands for a control character: 'C' is 67 and '@' is 64, so the key is 3, and "^c"
        // gives the same. The range '@' to '_' yields 0 to 31. A lone "^" has length 1 and is an
        // ordinary key.
        if (s.size() == 2 && s[0] == '^') {
          char c = static_cast<char>(Upper(std::string(1, s[1]))[0]);
          if (c < '@' || c > '_') FailAt(ev.loc, "bad accelerator key \"" + s + "\"");
          key = static_cast<std::uint32_t>(c - '@');
          control = true;
        } else if (s.size() == 1) {
          key = static_cast<unsigned char>(s[0]);
        } else {
          FailAt(ev.loc, "bad accelerator key \"" + s + "\"");
        }
      } else {
        key = static_cast<std::uint32_t>(Ranged(0, 0xFFFF, "key"));
      }
      Expect(",");
      std::uint16_t cmd = Id();
      std::uint8_t flags = 0;
      // ASCII is the default and sets no bit; it is remembered just to catch a clash with VIRTKEY.
      bool ascii = false;
      while (Accept(",")) {
        const Token& opt = Next();
        if (IsWord(opt, "VIRTKEY")) flags |= kAccelVirtKey;
        else if (IsWord(opt, "ASCII")) ascii = true;
        else if (IsWord(opt, "NOINVERT")) flags |= kAccelNoInvert;
        else if (IsWord(opt, "SHIFT")) flags |= kAccelShift;
        else if (IsWord(opt, "CONTROL")) flags |= kAccelControl;
        else if (IsWord(opt, "ALT")) flags |= kAccelAlt;
        else if (opt.kind == TokenKind::Ident) FailAt(opt.loc, "unknown keyword " + opt.text);
        else Unexpected(opt, "an accelerator option");
      }
      // Checked after the loop because the options may come in any order.
      if (ascii && (flags & kAccelVirtKey)) FailAt(ev.loc, "an accelerator cannot be both ASCII and VIRTKEY");
      if (flags & kAccelVirtKey) {
        if (control) FailAt(ev.loc, "\"^x\" keys are ASCII, not VIRTKEY");
        // Virtual keys for letters are the capitals, so "a" is stored as 65; without VIRTKEY it
        // stays 97. The text is one character long here, since the "^x" form was refused just
        // above.
        if (ev.kind == TokenKind::String) key = static_cast<unsigned char>(Upper(ev.text)[0]);
      } else if (flags & (kAccelShift | kAccelControl)) {
        // ALT and NOINVERT remain allowed for a character key.
        FailAt(ev.loc, "SHIFT and CONTROL need VIRTKEY");
      }
      // Five bytes without padding: flags, key, command. With the leading count, three entries
      // make 2 + 15 = 17 bytes.
      entries.Byte(flags);
      entries.Word(key);
      entries.Word(cmd);
      ++count;
    }
    Next();
    Bytes b;
    b.Word(count);
    b.Append(entries.Take());
    AddNamed(kResAccelerator, name, b.Take(), loc, "accelerator table");
  }

  const std::vector<Token>& toks_;
  CompiledScript& out_;
  std::size_t pos_ = 0;
  // Spans the whole script, so a duplicate is found even when the two statements lie far apart.
  std::set<std::tuple<std::uint16_t, std::string, std::uint16_t, std::string>> seen_;
};

}  // namespace

// Appends to out in script order and does not clear it first. An error ends the run inside FailAt,
// before main has written any output.
void CompileScript(const ScriptSource& source, CompiledScript& out) { Compiler(source, out).Run(); }
