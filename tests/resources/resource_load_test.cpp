// The test program's compiled resources (fixtures/restest.rc) load back
// through the loader, kind by kind.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/resource.h"
#include "restest_ids.h"

namespace {

constexpr HINSTANCE kInst = 0x1234;  // any instance: the default resolver maps it to the program

// Reads a fixture in binary, byte for byte, to compare with what was embedded. The expected bytes
// come from the file itself, so a fixture can be replaced without editing the tests that use it.
std::vector<BYTE> FixtureBytes(const char* name) {
  std::ifstream in(std::string(VLM_RESOURCE_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// std::span has no equality operator, so the bytes are copied into a vector for EXPECT_EQ.
std::vector<BYTE> AsVector(std::span<const BYTE> s) { return {s.begin(), s.end()}; }

// Loads a string into a buffer told to be cb bytes long and checks that the returned length equals
// the text's. The '@' filling makes a missing terminator show up as extra characters in the text
// and its length.
std::string Load(UINT id, int cb = 256) {
  std::vector<char> buf(static_cast<std::size_t>(cb) + 1, '@');
  int n = LoadString(kInst, id, buf.data(), cb);
  EXPECT_EQ(n, int(std::strlen(buf.data())));
  return buf.data();
}

TEST(ResourceStrings, TextsComeBackAsCp1252WithEscapesResolved) {
  EXPECT_EQ(ResourceModuleKey(kInst), std::string("RESTEST.EXE"));
  EXPECT_EQ(Load(IDS_TITLE), "Velmora");
  EXPECT_EQ(Load(IDS_PAGE), "Pg %3d  ");
  EXPECT_EQ(Load(IDS_QUOTES), "Say \"hi\" \"twice\"");
  EXPECT_EQ(Load(IDS_ESCAPES), "a\tb\nc\\dAB\033");
  // In cp1252 0xE9 is e with an acute accent, 0x96 the en dash and 0x80 the euro sign. One byte
  // for each shows that the script's UTF-8 was converted.
  EXPECT_EQ(Load(IDS_LATIN), "Caf\xE9 \x96 5 \x80");
  EXPECT_EQ(Load(44), "forty-four");
  // Number 0 is an ordinary string id, not a sign for "none".
  EXPECT_EQ(Load(0), "zero");
  // Named by constants the C++ code shares.
  EXPECT_EQ(Load(kIdsConstant), "constant");
  EXPECT_EQ(Load(kIdsConstantNext), "next");
}

TEST(ResourceStrings, CutToTheBufferAndMissingGiveZero) {
  // The size includes the terminator: 4 leaves room for "Vel", 8 just holds the seven letters of
  // "Velmora", and 1 holds nothing but the NUL.
  EXPECT_EQ(Load(IDS_TITLE, 4), "Vel");
  EXPECT_EQ(Load(IDS_TITLE, 8), "Velmora");
  EXPECT_EQ(Load(IDS_TITLE, 1), "");
  char buf[8] = "xxxxxxx";
  // A missing string also empties the buffer, so a caller that ignores the result does not show
  // old text.
  EXPECT_EQ(LoadString(kInst, 9999, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  // An empty string gives 0 like a missing one; the result cannot tell them apart.
  EXPECT_EQ(LoadString(kInst, IDS_EMPTY, buf, sizeof buf), 0);
  EXPECT_EQ(LoadString(kInst, IDS_TITLE, buf, 0), 0);
}

TEST(ResourceRaw, CustomTypesByNameAndNumber) {
  HRSRC bar = FindResource(kInst, "VLMSBAR", "PIT");
  ASSERT_NE(bar, 0);
  EXPECT_EQ(HandleKindOf(bar), HandleKind::Resource);
  EXPECT_EQ(FindResource(kInst, "vlmsbar", "pit"), bar);  // names are compared without case
  std::vector<BYTE> file = FixtureBytes("vlmsbar.txt");
  ASSERT_EQ(SizeofResource(kInst, bar), file.size());
  HGLOBAL data = LoadResource(kInst, bar);
  ASSERT_NE(data, 0);
  // Finding and loading give handles of two kinds, and the next test checks that they cannot be
  // exchanged.
  EXPECT_NE(data, bar);
  const auto* p = static_cast<const BYTE*>(LockResource(data));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<BYTE>(p, p + file.size()), file);
  EXPECT_EQ(p[file.size()], 0);  // a zero follows, for readers that stop at one

  // Inline data: 16-bit words, 32-bit with L, string bytes without terminator.
  HRSRC tab = FindResource(kInst, "VLMSTAB", "PSORTTAB");
  // Inline data loads through the same calls as an embedded file.
  HGLOBAL tabData = LoadResource(kInst, tab);
  const std::vector<BYTE> expected = {0x01, 0x02, 0x30, 0x40, 0x00, 0x00, 'x', 'y', 0xFF, 0xFF};
  ASSERT_EQ(SizeofResource(kInst, tab), expected.size());
  p = static_cast<const BYTE*>(LockResource(tabData));
  EXPECT_EQ(std::vector<BYTE>(p, p + expected.size()), expected);

  // The words 1 and 2 are stored low byte first. The line below asks for the same resource with
  // its number spelled "#7".
  EXPECT_EQ(AsVector(GetResourceBytes(kInst, MAKEINTRESOURCE(7), RT_RCDATA)), (std::vector<BYTE>{1, 0, 2, 0}));
  EXPECT_EQ(AsVector(GetResourceBytes(kInst, "#7", RT_RCDATA)), (std::vector<BYTE>{1, 0, 2, 0}));
  EXPECT_EQ(AsVector(GetResourceBytes(kInst, "mixed case", MAKEINTRESOURCE(300))), (std::vector<BYTE>{'z'}));

  // VLMSBAR exists, but under PIT: name and type have to match together.
  EXPECT_EQ(FindResource(kInst, "VLMSBAR", "PSORTTAB"), 0);
  EXPECT_EQ(FindResource(kInst, "NOSUCH", "PIT"), 0);
  // After '#' a decimal number is required; "#x7" finds nothing.
  EXPECT_EQ(FindResource(kInst, "#x7", RT_RCDATA), 0);
  // These calls bring the use counts back to zero. The next test loads VLMSBAR again and expects
  // its second FreeResource to unload it, which a load left over from here would prevent.
  FreeResource(data);
  FreeResource(tabData);
}

TEST(ResourceRaw, LoadCountsUseAndRefusesWrongHandles) {
  HRSRC bar = FindResource(kInst, "VLMSBAR", "PIT");
  HGLOBAL a = LoadResource(kInst, bar);
  // A second load gives the same handle and raises its count to 2, so two calls of FreeResource
  // are needed before the data goes.
  HGLOBAL b = LoadResource(kInst, bar);
  ASSERT_NE(a, 0);
  EXPECT_EQ(a, b);
  // FreeResource returns FALSE for success. The third call below finds nothing loaded and returns
  // TRUE.
  EXPECT_EQ(FreeResource(a), FALSE);
  EXPECT_NE(LockResource(a), nullptr);  // still loaded once
  EXPECT_EQ(FreeResource(a), FALSE);
  EXPECT_EQ(LockResource(a), nullptr);
  EXPECT_EQ(FreeResource(a), TRUE);

  // An HRSRC is not loaded data, and loaded data is not an HRSRC.
  EXPECT_EQ(LockResource(bar), nullptr);
  EXPECT_EQ(FreeResource(bar), TRUE);
  HGLOBAL c = LoadResource(kInst, bar);
  // Here c is loaded data passed where an HRSRC belongs; LoadResource and SizeofResource both
  // answer with 0.
  EXPECT_EQ(LoadResource(kInst, c), 0);
  EXPECT_EQ(SizeofResource(kInst, c), 0u);
  FreeResource(c);
  EXPECT_EQ(LoadResource(kInst, 0), 0);
  // A number that names no handle gives a null pointer.
  EXPECT_EQ(LockResource(0xFFFF), nullptr);
}

TEST(ResourceDialogs, TemplateDecodesEveryControlForm) {
  const DialogTemplate* d = GetDialogTemplate(kInst, MAKEINTRESOURCE(IDD_ABOUT));
  ASSERT_NE(d, nullptr);
  // The same pointer comes back, so a template is decoded once and kept. The test relies on it
  // further down, where d is read again after another dialog was fetched.
  EXPECT_EQ(GetDialogTemplate(kInst, MAKEINTRESOURCE(IDD_ABOUT)), d);
  // DS_MODALFRAME | WS_POPUP | WS_SYSMENU, plus WS_CAPTION and DS_SETFONT.
  EXPECT_EQ(d->style, 0x80000000u | 0x00080000u | 0x80u | 0x00C00000u | 0x40u);
  EXPECT_EQ(d->x, 22);
  EXPECT_EQ(d->y, 17);
  EXPECT_EQ(d->cx, 160);
  EXPECT_EQ(d->cy, 90);
  EXPECT_EQ(d->caption, "About Velmora");
  EXPECT_EQ(d->fontName, "Helv");
  EXPECT_EQ(d->fontSize, 8);

  // These are the window styles the rows share: WS_CHILD with WS_VISIBLE, WS_TABSTOP, WS_GROUP and
  // WS_BORDER.
  constexpr DWORD kChild = 0x40000000 | 0x10000000, kTab = 0x00010000, kGroup = 0x00020000,
                  kBorder = 0x00800000;
  // What one control should decode to. The extended style is not among the fields; the one control
  // that has one is checked after the loop.
  struct Expected {
    const char* cls;
    const char* text;
    WORD id;
    DWORD style;
    short x, y, cx, cy;
  };
  // The order is that of the decoded controls. Low style bits mean different things in different
  // classes, so they are written as numbers: 0x1 centres a static text but makes a button the
  // default one. Id 0xFFFF is -1 in a word, an icon given by number has the text "#1000", and the
  // ruler's -4 and -2 show that positions are signed.
  const Expected rows[] = {
      {"static", "Velmora", 0xFFFF, kChild | kGroup | 0x1, 0, 5, 160, 8},
      {"static", "Left", 10, kChild | kGroup, 1, 2, 3, 4},
      {"static", "Right", 11, kChild | kGroup | 0x2 | 0x80, 1, 2, 3, 4},
      {"static", "#1000", 12, kChild | 0x3, 5, 5, 0, 0},
      {"static", "MAILBOX", 13, kChild | 0x3, 5, 5, 20, 20},
      {"button", "OK", 1, kChild | kTab | kGroup | 0x1, 64, 70, 32, 14},
      {"button", "&Cancel", 2, kChild, 100, 70, 32, 14},
      {"edit", "", 20, kChild | kBorder | kTab | 0x80, 10, 30, 50, 12},
      {"listbox", "", 21, kChild | kBorder | 0x1 | 0x2 | 0x00200000, 10, 44, 50, 30},
      {"combobox", "", 22, kChild | kTab | 0x3, 70, 30, 50, 40},
      {"button", "Group", 23, kChild | 0x7, 1, 1, 2, 2},
      {"button", "Check", 24, kChild | kTab | 0x2, 1, 1, 2, 2},
      {"button", "Auto", 25, kChild | kTab | 0x3, 1, 1, 2, 2},
      {"button", "Radio", 26, kChild | 0x4, 1, 1, 2, 2},
      {"scrollbar", "", 27, kChild | 0x1, 1, 1, 2, 2},
      {"clicker", "", 25600, kChild | kTab, 120, 30, 10, 12},
      {"VlmRulerA", "ruler", 25700, kChild, -4, -2, 100, 10},
      {"button", "btn", 28, kChild | 0xB, 1, 1, 2, 2},
  };
  // Stops the test on a different count, since the loop would otherwise index past the end of
  // controls.
  ASSERT_EQ(d->controls.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const DialogControlTemplate& c = d->controls[i];
    const Expected& e = rows[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(c.className, e.cls);
    EXPECT_EQ(c.text, e.text);
    EXPECT_EQ(c.id, e.id);
    EXPECT_EQ(c.style, e.style);
    EXPECT_EQ(c.x, e.x);
    EXPECT_EQ(c.y, e.y);
    EXPECT_EQ(c.cx, e.cx);
    EXPECT_EQ(c.cy, e.cy);
  }
  // Index 16 is the VlmRulerA row.
  EXPECT_EQ(d->controls[16].exStyle, 0x20u);

  // A dialog with no caption, font or controls: the parts left out must come back empty. It does
  // have a menu, a class and an extended style, which the first dialog lacks or leaves at 0.
  const DialogTemplate* small = GetDialogTemplate(kInst, "AboutSmall");
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->style, 0x80000000u | 0x00800000u | 0x00080000u);  // the default style
  EXPECT_TRUE(small->caption.empty());
  EXPECT_TRUE(small->fontName.empty());
  EXPECT_TRUE(small->controls.empty());
  // A menu given by number is kept as text in the "#" form that FindResource accepts as well.
  EXPECT_EQ(small->menuName, "#1082");
  EXPECT_EQ(small->className, "VlmDlgA");
  EXPECT_EQ(small->exStyle, 0x1u);
  EXPECT_EQ(d->exStyle, 0u);
  // The number belongs to a menu, so asking for a dialog under it must find nothing.
  EXPECT_EQ(GetDialogTemplate(kInst, MAKEINTRESOURCE(IDM_MAIN)), nullptr);
}

// Walks the decoded tree: two popups at the top, the first with five entries of which one is a
// popup itself. Flags are compared whole, so an extra bit fails the test as much as a missing one.
TEST(ResourceMenus, TemplateKeepsTreeFlagsAndTextColumns) {
  const MenuTemplate* m = GetMenuTemplate(kInst, MAKEINTRESOURCE(IDM_MAIN));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->items.size(), 2u);
  const MenuItemTemplate& file = m->items[0];
  EXPECT_EQ(file.text, "&File");
  EXPECT_EQ(file.flags, kMenuPopup);
  ASSERT_EQ(file.items.size(), 5u);
  EXPECT_EQ(file.items[0].text, "&New");
  EXPECT_EQ(file.items[0].id, IDM_NEW);
  EXPECT_EQ(file.items[0].flags, 0);
  // The tab stays in the text; it divides the label from the column with the shortcut.
  EXPECT_EQ(file.items[1].text, "&Open...\tCtrl+F12");
  EXPECT_EQ(file.items[1].flags, kMenuChecked);
  EXPECT_EQ(file.items[2].flags, kMenuSeparator);
  EXPECT_EQ(file.items[3].flags, kMenuPopup | kMenuGrayed);
  // Stops here if the nested popup came back empty, because the next lines read its first item.
  ASSERT_EQ(file.items[3].items.size(), 1u);
  EXPECT_EQ(file.items[3].items[0].id, 150);
  EXPECT_EQ(file.items[3].items[0].flags, kMenuInactive);
  EXPECT_EQ(file.items[4].id, IDM_EXIT);
  // Several options on one item are combined into one flags value.
  EXPECT_EQ(file.items[4].flags, kMenuGrayed | kMenuBreak);
  const MenuItemTemplate& help = m->items[1];
  // The leading backspace character is kept in the text, and the item carries kMenuHelp besides.
  EXPECT_EQ(help.text, "\b&Help");
  EXPECT_EQ(help.flags, kMenuPopup | kMenuHelp);
  ASSERT_EQ(help.items.size(), 1u);
  EXPECT_EQ(help.items[0].flags, kMenuBarBreak);
  EXPECT_EQ(GetMenuTemplate(kInst, MAKEINTRESOURCE(9)), nullptr);
}

TEST(ResourceAccelerators, TableLoadsOnceWithItsEntries) {
  HACCEL h = LoadAccelerators(kInst, MAKEINTRESOURCE(IDA_MAIN));
  ASSERT_NE(h, 0);
  EXPECT_EQ(HandleKindOf(h), HandleKind::Accelerators);
  // Loading the table again gives the same handle, not a second copy.
  EXPECT_EQ(LoadAccelerators(kInst, MAKEINTRESOURCE(IDA_MAIN)), h);
  auto e = GetAcceleratorEntries(h);
  struct Row {
    BYTE flags;
    WORD key, cmd;
  };
  // Without kAccelVirtKey the key is a character code, such as 'a' or 65; with it, the key is a
  // virtual key, where 0x70 is F1 and 0x7B is F12. The F12 row carries IDM_OPEN, the command whose
  // menu text ends in Ctrl+F12.
  const Row rows[] = {
      {0, 1, 101},
      {kAccelAlt, 'a', 102},
      {kAccelVirtKey, 'B', 103},
      {kAccelVirtKey | kAccelNoInvert, 0x70, 104},
      {kAccelVirtKey | kAccelControl | kAccelShift | kAccelAlt, 0x7B, IDM_OPEN},
      {0, 65, 106},
  };
  // The loop runs over e and indexes rows, so the sizes must agree before it starts.
  ASSERT_EQ(e.size(), std::size(rows));
  for (std::size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e[i].flags, rows[i].flags);
    EXPECT_EQ(e[i].key, rows[i].key);
    EXPECT_EQ(e[i].cmd, rows[i].cmd);
  }
  EXPECT_EQ(LoadAccelerators(kInst, "NOSUCH"), 0);
  // A handle that names no table gives an empty list, so callers can loop over it without a check.
  EXPECT_TRUE(GetAcceleratorEntries(0x7777).empty());
}

TEST(ResourcePictures, FileBytesAndHotSpot) {
  // Pictures come back as the whole file, header included, so they are compared with the fixtures
  // byte for byte.
  EXPECT_EQ(AsVector(GetBitmapResource(kInst, MAKEINTRESOURCE(IDB_NEWMAIL))), FixtureBytes("new_mail.bmp"));
  EXPECT_EQ(AsVector(GetIconResource(kInst, MAKEINTRESOURCE(IDI_PROGRAM))), FixtureBytes("program.png"));
  EXPECT_EQ(AsVector(GetFontResource(kInst, "VLMSYM")), FixtureBytes("vlmsym.fon"));

  CursorResource c{};
  ASSERT_TRUE(GetCursorResource(kInst, MAKEINTRESOURCE(IDC_HELP), c));
  EXPECT_EQ(c.hotSpot.x, 7);
  EXPECT_EQ(c.hotSpot.y, 3);
  // The image is the file alone; the hot spot is delivered apart from it.
  EXPECT_EQ(AsVector(c.image), FixtureBytes("arrow.bmp"));
  // The same c is used again on purpose: a cursor without a hot spot has to overwrite the 7 and 3
  // of the first with zeros.
  ASSERT_TRUE(GetCursorResource(kInst, "help", c));
  EXPECT_EQ(c.hotSpot.x, 0);
  EXPECT_EQ(c.hotSpot.y, 0);
  EXPECT_EQ(AsVector(c.image), FixtureBytes("program.png"));
  // Lookups go by type as well as number, so a bitmap's number is no cursor, and an icon's number
  // is no bitmap.
  EXPECT_FALSE(GetCursorResource(kInst, MAKEINTRESOURCE(IDB_NEWMAIL), c));
  EXPECT_TRUE(GetBitmapResource(kInst, MAKEINTRESOURCE(IDI_PROGRAM)).empty());
}

// A library's resources, as its generated code would register them.
const BYTE kLibString[] = {'l', 'i', 'b'};
// Three bytes under the name and type the program uses for its own VLMSBAR, so the size tells
// which module answered.
const BYTE kLibData[] = {9, 8, 7};
// A word with the number of entries comes first, then five bytes for an entry: the flags, a word
// for the key and a word for the command.
const BYTE kLibAccel[] = {1, 0, kAccelVirtKey, 0x2E, 0, 153, 0};  // Del: 153
// A type or a resource is identified by number when its name pointer is null, otherwise by that
// name. The string and the accelerator table reuse ids of the program, so a lookup in the wrong
// module would succeed with the wrong data.
const ResourceRecord kLibRecords[] = {
    {kResString, nullptr, IDS_TITLE, nullptr, kLibString, sizeof kLibString},
    {0, "PIT", 0, "VLMSBAR", kLibData, sizeof kLibData},
    {kResAccelerator, nullptr, IDA_MAIN, nullptr, kLibAccel, sizeof kLibAccel},
};
const ResourceModuleImage kLibImage = {"VLMPAINT.DLL", kLibRecords, std::size(kLibRecords)};

// Gives instances 1 and 2 a module each and the rest none. The library's key is in lower case
// while the image registers it in capitals, so the lookup must ignore case.
const char* TwoModules(HINSTANCE h) {
  if (h == 1) return "RESTEST.EXE";
  if (h == 2) return "vlmpaint.dll";
  return nullptr;
}

TEST(ResourceModules, EachInstanceFindsItsOwnModule) {
  RegisterResourceModule(kLibImage);
  // The one UnregisterResourceModule below has to remove the library completely in spite of this
  // second call.
  RegisterResourceModule(kLibImage);  // counts once
  // The default still means the program, registered first.
  EXPECT_EQ(Load(IDS_TITLE), "Velmora");

  // The resolver is shared by the whole process. It is reset at the end of the test, since kInst
  // means nothing to TwoModules and later tests would find no resources.
  SetResourceModuleResolver(TwoModules);
  char buf[16];
  // The lengths tell the modules apart: 7 for "Velmora" and 3 for "lib".
  EXPECT_EQ(LoadString(1, IDS_TITLE, buf, sizeof buf), 7);
  EXPECT_EQ(LoadString(2, IDS_TITLE, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "lib");
  // An instance without a module finds nothing; it does not fall back to the program.
  EXPECT_EQ(LoadString(3, IDS_TITLE, buf, sizeof buf), 0);
  EXPECT_EQ(FindResource(3, "VLMSBAR", "PIT"), 0);
  HRSRC lib = FindResource(2, "VLMSBAR", "PIT");
  HRSRC prog = FindResource(1, "VLMSBAR", "PIT");
  ASSERT_NE(lib, 0);
  EXPECT_NE(lib, prog);
  EXPECT_EQ(SizeofResource(2, lib), 3u);
  HGLOBAL data = LoadResource(2, lib);
  ASSERT_NE(data, 0);
  HACCEL accel = LoadAccelerators(2, MAKEINTRESOURCE(IDA_MAIN));
  ASSERT_EQ(GetAcceleratorEntries(accel).size(), 1u);
  EXPECT_EQ(GetAcceleratorEntries(accel)[0].cmd, 153);
  EXPECT_NE(accel, LoadAccelerators(1, MAKEINTRESOURCE(IDA_MAIN)));

  // Unloading the library takes its handles with it.
  UnregisterResourceModule(kLibImage);
  // Handles that are still held become invalid with the module, even the data that was loaded and
  // not freed, because the bytes behind them belong to the library.
  EXPECT_EQ(HandleKindOf(lib), HandleKind::None);
  EXPECT_EQ(HandleKindOf(data), HandleKind::None);
  EXPECT_EQ(HandleKindOf(accel), HandleKind::None);
  EXPECT_EQ(LockResource(data), nullptr);
  EXPECT_EQ(LoadString(2, IDS_TITLE, buf, sizeof buf), 0);
  // The program's table is untouched by the removal.
  EXPECT_EQ(LoadString(1, IDS_TITLE, buf, sizeof buf), 7);
  SetResourceModuleResolver(nullptr);
  EXPECT_EQ(Load(IDS_TITLE), "Velmora");
}

TEST(ResourceModules, ModuleBoundFromTwoScriptsFindsBoth) {
  static const BYTE kMore[] = {'m', 'o', 'r', 'e'};
  static const BYTE kTitle[] = {'x'};
  static const ResourceRecord records[] = {
      {kResString, nullptr, 50, nullptr, kMore, sizeof kMore},
      {kResString, nullptr, IDS_TITLE, nullptr, kTitle, sizeof kTitle},
  };
  // The key names the program's own module again, in lower case, so these records are searched in
  // addition to the ones already there.
  static const ResourceModuleImage second = {"restest.exe", records, std::size(records)};
  RegisterResourceModule(second);
  EXPECT_EQ(Load(50), "more");
  EXPECT_EQ(Load(IDS_TITLE), "Velmora");  // the script registered first wins
  UnregisterResourceModule(second);
  // String 50 came from the second script alone and disappears with it.
  EXPECT_EQ(Load(50), "");
}

// Compiled templates cut short are refused, never read past their end.
TEST(ResourceModules, TruncatedTemplatesAreRefused) {
  static const BYTE kDialog[] = {0, 0, 0, 0x80, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 8, 0, 'A', 0, 0, 0, 0,
                                 1, 0};  // says one control, holds none
  static const BYTE kMenu[] = {2, 0, 0x10, 0, 0, 0, 'F', 0, 1, 0};  // a popup whose item is missing
  static const BYTE kAccel[] = {2, 0, 0, 'A', 0, 1, 0};               // two entries, one given
  static const BYTE kCursor[] = {1, 0, 2};
  static const ResourceRecord records[] = {
      {kResDialog, nullptr, 1, nullptr, kDialog, sizeof kDialog},
      {kResMenu, nullptr, 1, nullptr, kMenu, sizeof kMenu},
      {kResAccelerator, nullptr, 1, nullptr, kAccel, sizeof kAccel},
      {kResCursor, nullptr, 1, nullptr, kCursor, sizeof kCursor},
      {kResDialog, nullptr, 2, nullptr, kDialog, sizeof kDialog - 2},  // whole but for its count
  };
  static const ResourceModuleImage image = {"BROKEN.DLL", records, std::size(records)};
  RegisterResourceModule(image);
  // The default resolver would lead to the program's resources, so every instance is sent to the
  // broken module for the length of the test.
  SetResourceModuleResolver([](HINSTANCE) -> const char* { return "BROKEN.DLL"; });
  EXPECT_EQ(GetDialogTemplate(kInst, MAKEINTRESOURCE(1)), nullptr);
  EXPECT_EQ(GetMenuTemplate(kInst, MAKEINTRESOURCE(1)), nullptr);
  EXPECT_EQ(LoadAccelerators(kInst, MAKEINTRESOURCE(1)), 0);
  CursorResource c{};
  EXPECT_FALSE(GetCursorResource(kInst, MAKEINTRESOURCE(1), c));
  // Record 2 is the same dialog without its last two bytes, the number of controls; a missing
  // count is refused, not read as zero.
  EXPECT_EQ(GetDialogTemplate(kInst, MAKEINTRESOURCE(2)), nullptr);
  // Restores the default, so that the tests after this one see the program again.
  SetResourceModuleResolver(nullptr);
  UnregisterResourceModule(image);
}

}  // namespace

#include "platform/module.h"

TEST(ResourceModules, ALoadedLibraryFindsItsOwnStringsThroughItsInstance) {
  SetProgramDirectory(VLM_PROGRAM_DIR);
  HINSTANCE lib = LoadLibrary("VLMTRES.DLL");
  // Values below 32 are error codes of LoadLibrary, not instances.
  ASSERT_GE(lib, 32);
  char buf[64];
  ASSERT_GT(LoadString(lib, 1, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "string of the library");
  // The program's own table is still what an unknown handle means.
  EXPECT_STREQ(ResourceModuleKey(0), "RESTEST.EXE");
  FreeLibrary(lib);
  // The result is ignored because the freed instance may now mean the program, with a string 1 of
  // its own or none. What matters is that the library's text is no longer delivered.
  LoadString(lib, 1, buf, sizeof buf);
  EXPECT_STRNE(buf, "string of the library") << "the library's table goes with it";
}
